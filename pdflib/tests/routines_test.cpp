/*
 * Tests the base routines under the PDF library. They cover the string lists' sorting, duplicate
 * and line-end rules, the integer lists, and the text search, copy, trim and replace helpers. They
 * also cover inserting bytes into a stream, opening files, file streams, PDF date strings and
 * random ids. The file tests share a fixture that makes one folder per process in the temp folder
 * and deletes it afterwards. As the expected values show, the text helpers count positions from 1
 * and answer 0 for not found.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/DateTimeRoutines.h"
#include "pdflib/base/FileRoutines.h"
#include "pdflib/base/IntegerLists.h"
#include "pdflib/base/OndaraStringList.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/base/UniqueId.h"

using namespace orvane::pdf;

namespace {

// Copies the strings in index order, so a whole list can be compared with one EXPECT_EQ.
std::vector<std::string> Items(const TOndaraStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
  return out;
}

TEST(StringList, SortedCaseInsensitiveListKeepsOneItemPerString) {
  TOndaraStringList list;
  list.SetSorted(true);
  int font = list.Add("Font");
  list.Add("Annot");
  // In a sorted case-insensitive list, adding a string already present by case-blind comparison
  // answers the existing index. It stores neither the new string nor its object.
  EXPECT_EQ(list.AddObject("FONT", &list), list.IndexOf("font"));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(list.IndexOf("FoNt")), "Font");
  EXPECT_EQ(list.GetObject(list.IndexOf("Font")), nullptr);  // the second AddObject added nothing
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Annot", "Font"}));
  (void)font;
}

TEST(StringList, CaseSensitiveListKeepsBothAndFindsExactly) {
  TOndaraCaseSensitiveStringList list;
  list.SetSorted(true);
  list.Add("Font");
  list.Add("FONT");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.IndexOf("font"), -1);
  EXPECT_GE(list.IndexOf("FONT"), 0);
}

TEST(StringList, DuplicatesFindTheLowestEqualItem) {
  TOndaraStringList list;
  // Duplicates is set before sorting so equal strings are kept. Find answers the lowest of the
  // three "b"s, index 1, on a hit. On a miss it answers the insertion place, 4, after the last "b"
  // and before "c".
  list.Duplicates = 1;
  list.SetSorted(true);
  for (const char* s : {"b", "a", "b", "c", "b"}) list.Add(s);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "b", "b", "c"}));
  int index = -1;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 4);
}

TEST(StringList, SortMovesObjectsWithTheirStrings) {
  TOndaraStringList list;
  int x = 0, y = 0, z = 0;
  list.AddObject("zeta", &z);
  list.AddObject("Alpha", &x);
  list.AddObject("beta", &y);
  // Turning sorting on sorts the items already present, ignoring case, and each object moves with
  // its string.
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_EQ(list.GetObject(0), &x);
  EXPECT_EQ(list.GetObject(2), &z);
  EXPECT_EQ(list.IndexOfObject(&y), 1);
  list.SetSorted(false);
  EXPECT_EQ(list.Add("aaa"), 3);  // unsorted again: appended
}

TEST(StringList, SetTextSplitsEveryKindOfLineEnd) {
  const struct {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"A\r\nB", {"A", "B"}},
      {"", {""}},
      {"A\r\rB", {"A", "", "B"}},
      {"A\nB\n", {"A", "B"}},
      {std::string("A\nB\0C", 5), {"A", "B"}},
      {"\n", {""}},
  };
  // CR LF, CR and LF each end a line. A final line end adds no empty item, empty text still yields
  // one empty item, and a NUL byte ends the text.
  for (const auto& c : cases) {
    TOndaraStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.items);
  }
  TOndaraStringList list;
  list.SetText("x\ny");
  // GetText and SaveToStream end every item with CR LF, the last one too, whatever line ends the
  // input used.
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
  MemoryStream stream;
  list.SaveToStream(stream);
  EXPECT_EQ(stream.Data(), "x\r\ny\r\n");
}

TEST(StringList, NameValuePairs) {
  TOndaraStringList list;
  list.Add("Width=12");
  list.Add("Height=5");
  list.Add("NoValue");
  // GetValue and IndexOfName match the part before = without regard to case. An item without =
  // gives an empty value.
  EXPECT_EQ(list.GetValue("Width"), "12");
  EXPECT_EQ(list.GetValue("height"), "5");
  EXPECT_EQ(list.GetValue("NoValue"), "");
  EXPECT_EQ(list.IndexOfName("Height"), 1);
}

TEST(StringList, OutOfRangeIndexesAreIgnored) {
  TOndaraStringList list;
  list.Add("a");
  list.Delete(5);
  list.Delete(-1);
  list.Put(3, "x");
  list.PutObject(-2, &list);
  // Indexes outside 0..count are ignored, while Insert at count appends, as Insert(1, "b") shows
  // next.
  list.Insert(2, "x");
  EXPECT_EQ(list.GetObject(9), nullptr);
  EXPECT_EQ(Items(list), std::vector<std::string>{"a"});
  list.Insert(1, "b");
  list.Insert(0, "c");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(StringList, CapacityGrowsInTheListsSteps) {
  TOndaraStringList list;
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(std::to_string(i));
    if (capacities.empty() || capacities.back() != list.GetCapacity()) capacities.push_back(list.GetCapacity());
  }
  // The capacity grows by 4 while it is at most 8, then by 16 while it is at most 64, then by a
  // quarter: 76 + 19 = 95 and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(IntegerLists, SortedNumberListNextAbove) {
  TSortedNumberList list;
  // NextAbove answers the smallest value above its argument. When none is above it answers the
  // largest value (35 gives 30), and 0 for an empty list. Values are 64-bit.
  EXPECT_EQ(list.NextAbove(3), 0);
  for (int v : {30, 10, 20}) list.Add(v);
  EXPECT_EQ(list.NextAbove(10), 20);
  EXPECT_EQ(list.NextAbove(5), 10);
  EXPECT_EQ(list.NextAbove(35), 30);
  list.Add(5'000'000'000LL);  // offsets beyond 4 GB
  EXPECT_EQ(list.NextAbove(30), 5'000'000'000LL);
}

TEST(IntegerLists, IntegerListAndUniqueSet) {
  TOndaraIntegerList list;
  // Add answers the new item's index. Sort orders ascending, and IndexOf answers -1 for a missing
  // value.
  EXPECT_EQ(list.Add(7), 0);
  EXPECT_EQ(list.Add(-3), 1);
  list.Add(5);
  list.Sort();
  EXPECT_EQ(list.Get(0), -3);
  EXPECT_EQ(list.IndexOf(7), 2);
  EXPECT_EQ(list.IndexOf(8), -1);

  // Add answers false for a value already held and for -1. Contains must answer false for 1 << 30,
  // far above every stored value.
  TODRSortedUniqueIntegerList set;
  EXPECT_TRUE(set.Add(70000));
  EXPECT_FALSE(set.Add(70000));
  EXPECT_TRUE(set.Add(0));
  EXPECT_TRUE(set.Contains(70000));
  EXPECT_FALSE(set.Contains(70001));
  EXPECT_FALSE(set.Contains(1 << 30));
  EXPECT_FALSE(set.Add(-1));
}

TEST(TextRoutines, PositionsCopiesAndTrims) {
  // ODRPos and ODRCopy count from 1: "lo" starts at 4 in "hello", and copying from 2 for 3 gives
  // "ell". A count past the end is cut short, and a start past the end gives empty.
  EXPECT_EQ(ODRPos("lo", "hello"), 4u);
  EXPECT_EQ(ODRPos("x", "hello"), 0u);
  EXPECT_EQ(ODRPosW(u"lo", u"hello"), 4u);
  EXPECT_EQ(ODRCopy("hello", 2, 3), "ell");
  EXPECT_EQ(ODRCopy("hello", 6, 1), "");
  EXPECT_EQ(ODRCopy("hello", 4, 100), "lo");
  // ODRTrim also removes tabs and line ends. ODRTrimSpacesW removes only spaces, so a tab at
  // either end keeps the string whole. ODRUpperCase leaves the byte 0xE9 unchanged.
  EXPECT_EQ(ODRTrim("\t a b \r\n"), "a b");
  EXPECT_EQ(ODRTrimSpacesW(u"\t a \t"), u"\t a \t");
  EXPECT_EQ(ODRTrimSpacesW(u"  a b  "), u"a b");
  EXPECT_EQ(ODRUpperCase("abz\xE9"), "ABZ\xE9");
  EXPECT_LT(ODRCompareText("abc", "ABD"), 0);
  EXPECT_EQ(ODRCompareText("abc", "ABC"), 0);
  EXPECT_NE(ODRCompareStr("abc", "ABC"), 0);
}

TEST(TextRoutines, Replace) {
  // Flags 0 replaces only the first match and kReplaceAll replaces every one. kIgnoreCase matches
  // regardless of case, and an empty pattern leaves the text unchanged.
  EXPECT_EQ(ODRStringReplace("a-b-c", "-", "+", 0), "a+b-c");
  EXPECT_EQ(ODRStringReplace("a-b-c", "-", "+", kReplaceAll), "a+b+c");
  EXPECT_EQ(ODRStringReplace("xAbxaB", "ab", "_", kReplaceAll | kIgnoreCase), "x_x_");
  EXPECT_EQ(ODRStringReplace("abc", "", "_", kReplaceAll), "abc");
  EXPECT_EQ(ODRWideStringReplace(u"Foo foo", u"FOO", u"bar", kReplaceAll | kIgnoreCase), u"bar bar");
  EXPECT_EQ(ODRWideStringReplace(u"Foo foo", u"foo", u"bar", kReplaceAll), u"Foo bar");
}

TEST(TextRoutines, UnwrapWideString) {
  std::u16string wrapped{char16_t(0xE703), char16_t(0xF800), u'a', u'b', u'c', u'd'};
  // The two leading code units are dropped and the result is "abc", not "abcd". With the second
  // pair only "a" remains, and text without such a prefix comes back unchanged.
  EXPECT_EQ(UnwrapWideString(wrapped), u"abc");
  std::u16string tooLong{char16_t(0xE7FF), char16_t(0xF8FF), u'a'};
  EXPECT_EQ(UnwrapWideString(tooLong), u"a");
  EXPECT_EQ(UnwrapWideString(u"plain"), u"plain");
}

TEST(ByteStreams, InsertIntoStreamMovesTheTailAndThePosition) {
  std::string data(100000, '\0');
  // Bytes cycle through 0..250, so a block moved to the wrong place shows up as wrong content.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  MemoryStream stream(data);
  stream.SetPosition(50);
  // Inserting at offset 0, before position 50, moves the position on by the 3 inserted bytes, to
  // 53.
  InsertIntoStream(stream, "xyz", 0);
  EXPECT_EQ(stream.GetSize(), 100003);
  EXPECT_EQ(stream.GetPosition(), 53);
  EXPECT_EQ(stream.Data(), "xyz" + data);

  // Inserting behind the position leaves it; a tail longer than one 64 KB block moves intact.
  MemoryStream second(data);
  second.SetPosition(10);
  InsertIntoStream(second, "ab", 20);
  EXPECT_EQ(second.GetPosition(), 10);
  EXPECT_EQ(second.Data(), data.substr(0, 20) + "ab" + data.substr(20));

  MemoryStream third(data);
  // An empty insert, and one at 100001 (past the 100000-byte end), both leave the data unchanged.
  InsertIntoStream(third, "", 5);
  InsertIntoStream(third, "q", 100001);
  EXPECT_EQ(third.Data(), data);
}

class FileRoutinesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so test programs running at once use separate
    // folders. TearDown removes the folder with its files.
    folder_ = std::filesystem::temp_directory_path() / ("pdflib_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string PathOf(const std::string& name) { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

TEST_F(FileRoutinesTest, OpenCreateExistsAndDelete) {
  // The name holds the UTF-8 bytes of é, so a non-ASCII path is exercised.
  const std::string name = PathOf("caf\xC3\xA9.pdf");
  EXPECT_FALSE(ODRFileExists(name));
  // Mode 0 opens only an existing file, so the missing file gives -1. ODRCanOpenFile with -1 then
  // creates it, as the next check shows.
  EXPECT_EQ(ODRFileOpen(name, 0), -1);
  EXPECT_TRUE(ODRCanOpenFile(name, -1));
  EXPECT_TRUE(ODRFileExists(name));
  EXPECT_NE(ODRFileAge(name), -1);
  EXPECT_FALSE(ODRFileExists(folder_.string()));  // a folder is no file
  EXPECT_TRUE(ODRCanOpenFile(name, 0x42));        // read and write, sharing read
  EXPECT_EQ(ODRFileOpen(name, 3), -1);            // access 3 does not exist
  EXPECT_EQ(ODRFileOpen(name, 0x50), -1);         // sharing 5 does not exist
  EXPECT_TRUE(ODRDeleteFile(name));
  // The second delete answers false because the file is already gone.
  EXPECT_FALSE(ODRDeleteFile(name));
}

TEST_F(FileRoutinesTest, FileStreamWritesSeeksAndResizes) {
  const std::string name = PathOf("stream.bin");
  {
    auto stream = ODRCreateFileStream(name, TOndaraWideFileStream::kCreate);
    EXPECT_EQ(stream->Write("hello world", 11), 11u);
    stream->SetSize(5);
    EXPECT_EQ(stream->GetSize(), 5);
  }
  TOndaraWideFileStream reader(name, 0);
  char buf[16] = {};
  // Seek answers the new position. A read from 1 gets only the 4 bytes left, "ello".
  EXPECT_EQ(reader.Seek(1, SeekOrigin::Beginning), 1);
  EXPECT_EQ(reader.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf), "ello");
  EXPECT_EQ(reader.Write("x", 1), 0u);  // opened for reading only
  // Opening a missing file for reading throws EFCreateError instead of giving an empty stream.
  EXPECT_THROW(TOndaraWideFileStream(PathOf("missing"), 0), EFCreateError);
}

// Positional reads of the memory and the file stream: clipped to the end, nothing before 0,
// and the position left where it was.
TEST_F(FileRoutinesTest, ReadAtReadsWithoutMovingThePosition) {
  const std::string name = PathOf("positional.bin");
  ODRCreateFileStream(name, TOndaraWideFileStream::kCreate)->Write("0123456789", 10);
  MemoryStream memory(std::string("0123456789"));
  TOndaraWideFileStream file(name, 0);
  const struct {
    std::int64_t offset;
    std::size_t count;
    std::string expected;
  } cases[] = {{3, 4, "3456"}, {0, 10, "0123456789"}, {8, 100, "89"}, {10, 1, ""}, {-1, 3, ""}, {4, 0, ""}};
  for (ByteStream* stream : std::initializer_list<ByteStream*>{&memory, &file}) {
    // Both stream kinds start at position 2 and every ReadAt must leave it there. Reads are cut at
    // the end, and offsets of -1 or at the end read nothing.
    stream->SetPosition(2);
    for (const auto& c : cases) {
      char buffer[128] = {};
      const std::size_t got = stream->ReadAt(c.offset, buffer, c.count);
      EXPECT_EQ(std::string(buffer, got), c.expected) << c.offset << " " << c.count;
      EXPECT_EQ(stream->GetPosition(), 2) << c.offset << " " << c.count;
    }
  }
}

TEST(FileNames, ExtractNameAndPath) {
  EXPECT_EQ(ODRExtractFileName("/tmp/a/b.pdf"), "b.pdf");
  EXPECT_EQ(ODRExtractFilePath("/tmp/a/b.pdf"), "/tmp/a/");
  EXPECT_EQ(ODRExtractFileName("C:\\docs\\x.pdf"), "x.pdf");
  EXPECT_EQ(ODRExtractFileName("plain"), "plain");
  EXPECT_EQ(ODRExtractFilePath("plain"), "");
}

TEST(Dates, PDFDateZones) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so tm_mon 2 is written as month 03.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(PDFDateOf(t, 0), "D:20240307090503Z");
  // The offset is in seconds east of UTC: 0 gives Z, -3600 gives -01'00', and 19800 (5.5 hours)
  // gives +05'30'.
  EXPECT_EQ(PDFDateOf(t, -3600), "D:20240307090503-01'00'");
  EXPECT_EQ(PDFDateOf(t, 19800), "D:20240307090503+05'30'");
  // In the format, mm after dd is the month and nn the minute. h is an hour without a leading
  // zero, and quoted text is copied as it stands.
  EXPECT_EQ(ODRFormatDateTime("dd/mm/yy 'at' h:nn", t), "07/03/24 at 9:05");
}

TEST(Dates, PDFDateNowFollowsTheZone) {
  // TZ is saved and restored, with tzset applying the restored value, so later tests see the zone
  // they started with.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "XYZ1", 1);  // one hour west of UTC
  std::string west = PDFDateNow();
  setenv("TZ", "UTC0", 1);
  std::string utc = PDFDateNow();
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_TRUE(std::regex_match(west, std::regex(R"(D:\d{14}-01'00')"))) << west;
  EXPECT_TRUE(std::regex_match(utc, std::regex(R"(D:\d{14}Z)"))) << utc;
}

TEST(UniqueIds, EightLowerCaseHexDigitsAndDistinct) {
  std::set<std::string> seen;
  // All 200 ids must match eight lower-case hex digits, and all must differ.
  for (int i = 0; i < 200; ++i) {
    std::string id = NewUniqueHexId();
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}"))) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
