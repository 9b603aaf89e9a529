// The converted text as a book of pages: page bounds, paragraphs, the way back and the
// search, on small files written by the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/reading/TxtPaging.h"

namespace orvane::txt {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test a private temporary folder and a way to open a book on bytes
// written there.
class TxtPagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test's name, so the tests of one run do
    // not share a folder. Anything already there is removed before the folder is made again.
    folder_ = fs::temp_directory_path() /
              ("txt_paging_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes bytes to a fresh file and opens the book on it.
  TxtPaging& Book(const std::string& bytes) {
    const std::string name = (folder_ / ("t" + std::to_string(files_++) + ".vtm")).string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before Open reads it.
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Replacing paging_ destroys the book opened before, so a reference returned by an earlier
    // call must not be used after the next call.
    paging_ = std::make_unique<TxtPaging>();
    EXPECT_TRUE(paging_->Open(name));
    return *paging_;
  }

  fs::path folder_;
  int files_ = 0;
  std::unique_ptr<TxtPaging> paging_;
};

// Words of 1 to 12 letters, separated by blanks and punctuation, with a line break now and
// then; runs without any separator when longRuns; a 0 byte now and then when zeros.
std::string Prose(std::size_t size, unsigned seed, bool longRuns = false, bool zeros = false) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    // With longRuns about one word in seven is 1500 to 3999 letters. That is longer than the 1535
    // bytes a page may hand to the next, so some blocks hold no separator past index 2048.
    const int length = longRuns && random() % 7 == 0 ? 1500 + static_cast<int>(random() % 2500)
                                                      : 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    const unsigned pick = random() % 20;
    // One separator in twenty is a CR LF pair. When zeros is set, one in twenty is a 0 byte
    // instead of a blank.
    text += pick == 0 ? "\r\n" : pick == 1 ? ", " : pick == 2 ? "." : pick == 3 && zeros ? std::string(1, '\0') : " ";
  }
  // The cut to size may fall inside a word or between the CR and the LF of a pair.
  text.resize(size);
  return text;
}

TEST_F(TxtPagingTest, PageCountIsTheSizeInBlocksRoundedUp) {
  const struct {
    std::size_t size;
    std::int64_t pages;
  } cases[] = {{0, 0}, {1, 1}, {3583, 1}, {3584, 1}, {3585, 2}, {7168, 2}, {7169, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TxtPaging& book = Book(std::string(c.size, 'x'));
    EXPECT_EQ(book.Size(), static_cast<std::int64_t>(c.size));
    EXPECT_EQ(book.PageCount(), c.pages);
    // For the empty file this asks for page 0, which must not exist either.
    EXPECT_EQ(book.ReadPage(c.pages).first, -1) << "no page after the last";
  }
}

TEST_F(TxtPagingTest, PagesJoinedAreTheFileAndEachPageKeepsTheStartOfItsBlock) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"one full block of one word", std::string(3584, 'w')},
      {"one block and a byte", std::string(3585, 'w')},
      {"two full blocks without separators", std::string(7168, 'w')},
      {"prose", Prose(50000, 1)},
      {"prose with runs longer than the movable part", Prose(60000, 2, true)},
      {"prose with zero bytes", Prose(40000, 3, false, true)},
      {"prose ending on a full block", Prose(3584 * 9, 4, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TxtPaging& book = Book(c.text);
    std::string joined;
    std::int64_t expectedFirst = 0;
    for (std::int64_t p = 0; p < book.PageCount(); ++p) {
      SCOPED_TRACE(p);
      const Page page = book.ReadPage(p);
      // Each page must start at the byte after the previous page's last, so the joined pages
      // rebuild the file exactly.
      ASSERT_EQ(page.first, expectedFirst) << "pages follow each other without gap or overlap";
      ASSERT_EQ(page.last - page.first + 1, static_cast<std::int64_t>(page.text.size()));
      EXPECT_EQ(book.PageFirst(p), page.first);
      // For page 1 this allows a first byte from 2049 to 3584, since block 0 keeps indices 0 to
      // 2048 on its own page.
      EXPECT_GE(page.first, p * kPageBytes - 1535) << "at most 1535 bytes move to the next page";
      EXPECT_LE(page.first, p * kPageBytes);
      // The minimum covers a short last block, whose page can only end at the file's last byte.
      EXPECT_GE(page.last, std::min<std::int64_t>(p * kPageBytes + kKeptIndex, book.Size() - 1))
          << "bytes 0 to 2048 of the block stay on its page";
      // PageOf is checked at both ends of the page and in its middle, where an off-by-one in the
      // borders would show.
      for (std::int64_t offset : {page.first, (page.first + page.last) / 2, page.last})
        EXPECT_EQ(book.PageOf(offset), p) << offset;
      joined += page.text;
      expectedFirst = page.last + 1;
    }
    EXPECT_EQ(joined, c.text);
    // Offsets outside 0 to Size()-1 belong to no page.
    EXPECT_EQ(book.PageOf(book.Size()), -1);
    EXPECT_EQ(book.PageOf(-1), -1);
  }
}

TEST_F(TxtPagingTest, APageEndsAtTheLastSeparatorBeyondIndex2048OrAtIndex2048) {
  // Block 0: a separator at index 3000, then letters; block 1: no separator at all.
  std::string text(3584 * 3, 'b');
  // Page 0 ends at this separator, so bytes 3001 to 3583 open page 1.
  text[3000] = ';';
  TxtPaging& book = Book(text);
  const Page first = book.ReadPage(0);
  EXPECT_EQ(first.last, 3000);
  EXPECT_EQ(first.text.back(), ';');
  const Page second = book.ReadPage(1);
  EXPECT_EQ(second.first, 3001);
  EXPECT_EQ(second.last, 3584 + 2048) << "no separator: the page ends at index 2048";
  const Page third = book.ReadPage(2);
  EXPECT_EQ(third.first, 3584 + 2049);
  // Page 2 starts at 5633. The 1535 bytes from 5633 to 7167 plus the 3584 bytes of block 2 make
  // 5119 bytes.
  EXPECT_EQ(third.text.size(), 1535u + 3584u) << "the 1535 cut bytes open the page, which keeps its whole block";
}

TEST_F(TxtPagingTest, ParagraphsAreLinesReadFromTheFileUpToItsRealEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> paragraphs;
  };
  // A CR LF pair is split: the CR ends one paragraph and the LF opens the next. Lines made only of
  // blanks and tabs give no paragraph.
  const Case cases[] = {
      {"lines", "uno due\r\ntre\r\n", {"uno due\r", "\ntre\r"}},
      {"blank lines are skipped", "uno\r\n\r\n  \r\n\tdue\r\n\r\n", {"uno\r", "\n\tdue\r"}},
      {"last line without a line break", "uno\r\nfine", {"uno\r", "\nfine"}},
      {"line feeds alone", "uno\ndue\n", {"uno\n", "due\n"}},
      {"only blank lines", "\r\n \r\n\r\n", {}},
      {"one byte", "x", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TxtPaging& book = Book(c.text);
    std::vector<std::string> got;
    // start 0 and end -1 ask for the paragraph at the file's start. Each call then moves on from
    // the previous end.
    std::int64_t start = 0, end = -1;
    std::string text;
    while (book.NextParagraph(start, end, text)) {
      ASSERT_EQ(c.text.substr(static_cast<std::size_t>(start), text.size()), text);
      ASSERT_EQ(end, start + static_cast<std::int64_t>(text.size()) - 1);
      got.push_back(text);
      // Stops a reading that never ends instead of looping forever.
      ASSERT_LE(got.size(), 20u);
    }
    // When no paragraph is left, the out text is emptied.
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(got, c.paragraphs);
  }
}

TEST_F(TxtPagingTest, TheLastParagraphOfAPartBlockHoldsNoPadding) {
  // 3585 bytes: the last paragraph runs from the last line break to the file's end.
  std::string text = Prose(3500, 5);
  text += "\r\nultima riga";
  // Pads the file to 3585 bytes, so block 1 holds a single byte of the file and the rest of that
  // block lies beyond the file's end.
  text += std::string(3585 - text.size(), 'z');
  TxtPaging& book = Book(text);
  std::int64_t start = 0, end = -1;
  std::string paragraph, last;
  std::int64_t lastEnd = -1;
  while (book.NextParagraph(start, end, paragraph)) {
    last = paragraph;
    lastEnd = end;
  }
  EXPECT_EQ(lastEnd, 3584) << "the file's last byte";
  EXPECT_EQ(last.find('\0'), std::string::npos);
  EXPECT_EQ(last.substr(last.size() - 4), "zzzz");
}

TEST_F(TxtPagingTest, ALineLongerThanAParagraphIsCutAfterABlankAndNothingIsLost) {
  std::string line;
  while (line.size() < 9000) line += "parola ";
  const std::string text = line + "\r\nfine\r\n";
  TxtPaging& book = Book(text);
  std::string joined;
  std::int64_t start = 0, end = -1;
  std::string paragraph;
  std::vector<std::string> parts;
  while (book.NextParagraph(start, end, paragraph)) {
    EXPECT_LE(paragraph.size(), static_cast<std::size_t>(kParagraphBytes));
    joined += paragraph;
    parts.push_back(paragraph);
  }
  // All but the last LF, which alone is a blank paragraph.
  EXPECT_TRUE(joined + "\n" == text) << "lost or repeated bytes";
  ASSERT_GE(parts.size(), 4u);
  EXPECT_EQ(parts[0].back(), ' ') << "cut after a blank, not inside a word";
  EXPECT_EQ(parts[1].substr(0, 6), "parola");

  // Without any blank the line is cut at 3584 bytes.
  TxtPaging& solid = Book(std::string(8000, 'q'));
  start = 0;
  end = -1;
  // With no blank to cut after, the paragraph takes 3584 bytes and the next starts right after
  // them.
  ASSERT_TRUE(solid.NextParagraph(start, end, paragraph));
  EXPECT_EQ(paragraph.size(), 3584u);
  ASSERT_TRUE(solid.NextParagraph(start, end, paragraph));
  EXPECT_EQ(start, 3584);
}

TEST_F(TxtPagingTest, PreviousParagraphGoesToTheStartOfTheLineBefore) {
  // The first line is 20 bytes long, so any offset up to 20 lies in it and has no line before.
  const std::string text = "prima riga del testo\r\nseconda riga\r\n\r\n   \r\nterza riga\r\nquarta";
  const std::int64_t second = static_cast<std::int64_t>(text.find("seconda"));
  const std::int64_t third = static_cast<std::int64_t>(text.find("terza"));
  const std::int64_t fourth = static_cast<std::int64_t>(text.find("quarta"));
  TxtPaging& book = Book(text);
  const struct {
    const char* name;
    std::int64_t from;
    std::int64_t expected;
  } cases[] = {
      {"20 or less: the file's start", 20, 0},
      {"from the fourth line", fourth, third},
      {"blank lines are passed over", third, second},
      {"from the second line: the first", second, 0},
      {"from inside a line: the line before it", third + 3, second},
  };
  // The start returned is the line's first byte after its LF, not the LF itself.
  for (const auto& c : cases) EXPECT_EQ(book.PreviousParagraphStart(c.from), c.expected) << c.name;

  // Far into a file only the 3584 bytes before are looked at, and offsets are the file's.
  std::string big(10000, 'x');
  big += "\r\nriga A\r\nriga B";
  TxtPaging& far = Book(big);
  EXPECT_EQ(far.PreviousParagraphStart(static_cast<std::int64_t>(big.find("riga B"))),
            static_cast<std::int64_t>(big.find("riga A")));
  // With line feeds alone too.
  TxtPaging& lf = Book("una riga di testo qui\ndue\ntre\n");
  // "due" starts at 22 and "tre" at 26, so from "tre" the start of "due" is found.
  EXPECT_EQ(lf.PreviousParagraphStart(26), 22);
}

TEST_F(TxtPagingTest, SearchFindsTextAcrossTheSeamOfTwoBlocksIgnoringCase) {
  std::string text(100000, '.');
  const std::string needle = "Citt\xC0 Eterna";  // "CittÀ Eterna"
  text.replace(32760, needle.size(), needle);      // across the seam of the first block
  text.replace(70000, needle.size(), "citt\xE0 eterna");
  text.replace(text.size() - needle.size(), needle.size(), needle);  // the very end
  TxtPaging& book = Book(text);
  // Find returns the match's first offset, and matching ignores case for code page 1252 letters,
  // so an upper-case accented letter in the file matches its lower-case form in the pattern.
  EXPECT_EQ(book.Find("citt\xE0 ETERNA", 0), 32760);
  EXPECT_EQ(book.Find("citt\xE0 ETERNA", 32761), 70000);
  EXPECT_EQ(book.Find("citt\xE0 ETERNA", 70001), static_cast<std::int64_t>(text.size() - needle.size()));
  // Only matches that start at or after the given offset count, so one byte past the last match
  // finds nothing.
  EXPECT_EQ(book.Find("citt\xE0 ETERNA", static_cast<std::int64_t>(text.size()) - needle.size() + 1), std::nullopt);
  EXPECT_EQ(book.Find("assente", 0), std::nullopt);
  // An empty pattern finds nothing.
  EXPECT_EQ(book.Find("", 0), std::nullopt);
}

TEST(TxtPagingCase, LowerCaseCoversTheLettersOfCodePage1252) {
  EXPECT_EQ(LowerCp1252('A'), 'a');
  EXPECT_EQ(LowerCp1252('\xC8'), '\xE8');  // È
  EXPECT_EQ(LowerCp1252('\x8A'), '\x9A');  // Š
  EXPECT_EQ(LowerCp1252('\x9F'), '\xFF');  // Ÿ
  // Bytes without a case, and ß, come back unchanged.
  EXPECT_EQ(LowerCp1252('\xD7'), '\xD7');  // the multiplication sign has no case
  EXPECT_EQ(LowerCp1252('\xDF'), '\xDF');  // ß
  EXPECT_EQ(LowerCp1252('1'), '1');
}

TEST(TxtPagingSheet, ACrLfPairTakesOnePlaceOnTheSheet) {
  const std::string text = "ab\r\ncd\ne\rf";
  const struct {
    std::size_t index;
    int position;
  } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {99, 9}};
  for (const auto& c : cases) EXPECT_EQ(SheetPosition(text, c.index), c.position) << c.index;
  EXPECT_EQ(SheetPosition("\nx", 1), 1) << "a page may begin with the LF of a pair split between pages";
}

}  // namespace
}  // namespace orvane::txt
