// The reader protocol's text steps, on memo texts with CR LF line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reading/ReaderProtocol.h"

namespace orvane::reader {
namespace {

// start and end are the 1-based positions NextMemoParagraph hands back; the defaulted == lets
// whole vectors be compared with EXPECT_EQ.
struct Paragraph {
  int start;
  int end;
  std::string text;
  bool operator==(const Paragraph&) const = default;
};

void PrintTo(const Paragraph& p, std::ostream* os) {
  *os << "{" << p.start << ", " << p.end << ", \"";
  // CR and LF are written escaped so a failure message shows where each paragraph's line ends
  // fall.
  for (char c : p.text) *os << (c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c));
  *os << "\"}";
}

// Every paragraph NextMemoParagraph finds from 1-based position after (the ParagraphEnd a
// reading starts with) to the end of the text.
std::vector<Paragraph> ParagraphsAfter(const std::string& text, int after) {
  std::vector<Paragraph> found;
  // start and end are in-out arguments: each call goes on from the end the previous call left,
  // beginning with after.
  int start = 0;
  int end = after;
  std::string paragraph;
  // The loop ends when NextMemoParagraph returns false; each true result is one paragraph, e.g.
  // "uno due\r" from 1 to 8 and then "\ntre" from 9 to 12.
  while (NextMemoParagraph(text, start, end, paragraph)) {
    found.push_back({start, end, paragraph});
    if (found.size() > text.size() + 1) break;  // a search that never ends
  }
  // The failing call is expected to clear paragraph, so a caller cannot mistake the last text for
  // a new one.
  EXPECT_TRUE(paragraph.empty());
  return found;
}

TEST(NextMemoParagraph, SplitsAtLineBreaksAndSkipsBlankLines) {
  struct Case {
    const char* name;
    std::string text;
    int after;
    std::vector<Paragraph> expected;
  };
  // A paragraph stops at its CR and the next one takes the LF: in "uno due\r\ntre" the CR is
  // position 8 and "\ntre" runs from 9 to 12.
  const Case cases[] = {
      {"two lines", "uno due\r\ntre", 0, {{1, 8, "uno due\r"}, {9, 12, "\ntre"}}},
      {"from the middle of a line", "uno due\r\ntre", 4, {{5, 8, "due\r"}, {9, 12, "\ntre"}}},
      {"blank lines are skipped, the line keeps its own line feed",
       "a\r\n\r\n  \r\n\tb\r\n",
       0,
       {{1, 2, "a\r"}, {9, 12, "\n\tb\r"}}},
      {"only blank lines", "\r\n  \r\n\t\r\n", 0, {}},
      {"empty", "", 0, {}},
      {"after the end", "uno", 3, {}},
      {"beyond the end", "uno", 40, {}},
      {"last character alone", "uno\r\nx", 0, {{1, 4, "uno\r"}, {5, 6, "\nx"}}},
      {"lone line feeds", "a\nb", 0, {{1, 2, "a\n"}, {3, 3, "b"}}},
  };
  // Each case starts a fresh search from its own after value, so positions past the text give no
  // paragraphs.
  for (const Case& c : cases) {
    EXPECT_EQ(ParagraphsAfter(c.text, c.after), c.expected) << c.name;
  }
}

TEST(PreviousMemoParagraphStart, GoesToTheLineBeforeTheInterruptedOne) {
  // 25 characters on the first line, so that the second starts beyond position 20.
  const std::string text = "aaaaaaaaaaaaaaaaaaaaaaaaa\r\nbbbb\r\n\r\n   \r\ncccc\r\ndddd";
  // a: 1-25, CR LF: 26-27, bbbb: 28-31, CR LF: 32-33 and 34-35, blanks: 36-38, CR LF: 39-40,
  // cccc: 41-44, CR LF: 45-46, dddd: 47-50.
  struct Case {
    const char* name;
    int paragraphStart;
    int expected;
  };
  // Expected values are 1-based first letters: 1 for the top, 28 for "bbbb", 41 for "cccc"; blank
  // lines between are never a target.
  const Case cases[] = {
      {"start of the text", 1, 1},
      {"within the first 20 characters", 20, 1},
      {"second line, from its line feed", 27, 1},
      {"second line, from its first letter", 28, 1},
      {"third line, blank lines between", 40, 28},
      {"the blank lines before the third line", 34, 28},
      {"fourth line: back over its own start", 46, 41},
      {"middle of a line goes to the line before", 43, 28},
      {"beyond the text", 500, 41},
  };
  // Any start up to 20, and any start on the second line here, gives 1; from 43 in "cccc" the
  // result is 28, while from 46 (cccc's line break) it is 41.
  for (const Case& c : cases) {
    EXPECT_EQ(PreviousMemoParagraphStart(text, c.paragraphStart), c.expected) << c.name;
  }
  // An empty text, or one with no line break at all, gives position 1 whatever start is asked.
  EXPECT_EQ(PreviousMemoParagraphStart("", 30), 1);
  EXPECT_EQ(PreviousMemoParagraphStart(std::string(30, 'x'), 25), 1);
}

TEST(ReadingStartEnd, ReadsFromTheCaretExceptAtTheVeryStartOrEnd) {
  struct Case {
    int selStart;
    int length;
    int expected;
  };
  // The caret is kept unless it is on the last character or past it: 9 of 10 and 10 of 10 give 0,
  // as do 0 of 0 and 3 of 2.
  const Case cases[] = {{0, 10, 0}, {1, 10, 1}, {5, 10, 5}, {8, 10, 8}, {9, 10, 0}, {10, 10, 0}, {0, 0, 0}, {3, 2, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadingStartEnd(c.selStart, c.length), c.expected) << c.selStart << " of " << c.length;
  }
}

TEST(WordSelectionLength, CoversTheWordWithTheBlanksBeforeItButNotAfter) {
  const std::string paragraph = "  uno  due\r";
  struct Case {
    int offset;
    int expected;
  };
  // Blanks before a word count with it: from 0 the length is 2 blanks plus "uno" = 5, from 5 it is
  // 2 blanks plus "due" = 5.
  const Case cases[] = {
      {0, 5},   // leading blanks and "uno"
      {2, 3},   // "uno"
      {3, 2},   // the rest of "uno"
      {5, 5},   // "  due"
      {7, 3},   // "due"
      {10, 0},  // the paragraph's end
      {11, 0},  // outside
      {-1, 0},
  };
  // The CR at offset 10 and any offset outside the paragraph give 0.
  for (const Case& c : cases) EXPECT_EQ(WordSelectionLength(paragraph, c.offset), c.expected) << c.offset;
  EXPECT_EQ(WordSelectionLength("fine", 0), 4) << "a paragraph without a line break";
  EXPECT_EQ(WordSelectionLength("", 0), 0);
}

TEST(LastWordReported, JudgesWhatIsLeftAfterTheLastWord) {
  struct Case {
    const char* name;
    std::string paragraph;
    int offset;
    bool expected;
  };
  // True when only blanks, tabs or punctuation follow the word at offset, false when another word
  // or a number is left; a negative offset is false, an offset at or past the end true.
  const Case cases[] = {
      {"last word", "uno due tre\r", 8, true},
      {"a word left", "uno due tre\r", 4, false},
      {"first of three", "uno due tre\r", 0, false},
      {"trailing blanks", "uno due tre    \r", 8, true},
      {"trailing tab and blanks", "uno due tre \t \r", 8, true},
      {"punctuation alone at the end", "uno due tre .\r", 8, true},
      {"dash and quotes at the end", "uno due tre - \xBB \r", 8, true},
      {"a number left", "uno due 42\r", 4, false},
      {"an accented word left", "uno \xE8 tre\r", 0, false},
      {"offset at the blank before the last word", "uno due tre\r", 7, true},
      {"paragraph end", "uno due tre\r", 11, true},
      {"offset beyond the paragraph", "uno\r", 40, true},
      {"negative offset", "uno due\r", -3, false},
      {"leading line breaks", "\r\n\nuno\r", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(LastWordReported(c.paragraph, c.offset), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane::reader
