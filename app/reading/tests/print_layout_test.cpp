// The printed lines of a text, measured with every character one unit wide: the left
// margin ("O") is 1, so a line L stays open while 1 + |L| + 1 <= the page width, and the
// character that breaks that rule is the last one of its line.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/reading/PrintLayout.h"

namespace orvane {

void PrintTo(const PrintedLine& l, std::ostream* os) { *os << "{" << l.page << ", " << l.y << ", \"" << l.text << "\"}"; }

namespace {

int Characters(std::string_view s) { return static_cast<int>(s.size()); }

struct LayoutCase {
  const char* what;
  std::string text;
  int width;
  int height;
  std::vector<PrintedLine> lines;  // line height 10
};

TEST(PrintLayout, BreaksLinesAndPagesAsTheyFit) {
  const LayoutCase cases[] = {
      {"a last line without a line break is printed", "uno\r\ndue", 40, 100, {{0, 10, "uno"}, {0, 20, "due"}}},
      {"a word longer than the line is broken at the width", "abcdefghijklmnop", 8, 100,
       {{0, 10, "abcdefg"}, {0, 20, "hijklmn"}, {0, 30, "op"}}},
      {"a word that would overflow begins the next line, the blank stays behind",
       "uno due tre quattro", 10, 100, {{0, 10, "uno due "}, {0, 20, "tre "}, {0, 30, "quattro"}}},
      {"a blank that overflows stays at the line's end", "abcdefghi jk", 11, 100,
       {{0, 10, "abcdefghi "}, {0, 20, "jk"}}},
      {"a line broken before a blank is not cut back; that blank is dropped", "ab cdefgh ij", 10, 100,
       {{0, 10, "ab cdefgh"}, {0, 20, "ij"}}},
      {"two blanks before a word stay", "ab cdefgh  ij", 10, 100, {{0, 10, "ab cdefgh"}, {0, 20, "  ij"}}},
      {"blank lines take their room; CR LF is one break", "a\r\n\r\nb", 40, 100, {{0, 10, "a"}, {0, 30, "b"}}},
      {"lone LF and CR break lines too", "a\nb\rc", 40, 100, {{0, 10, "a"}, {0, 20, "b"}, {0, 30, "c"}}},
      {"a page holds the lines whose bottom is on it", "1\r\n2\r\n3\r\n4\r\n5", 40, 35,
       {{0, 10, "1"}, {0, 20, "2"}, {1, 10, "3"}, {1, 20, "4"}, {2, 10, "5"}}},
      {"an empty text prints nothing", "", 40, 100, {}},
  };
  for (const LayoutCase& c : cases) {
    PrintPage page;
    page.width = c.width;
    page.height = c.height;
    page.lineHeight = 10;
    page.leftMargin = 1;
    EXPECT_EQ(LayOutPrintedLines(c.text, page, Characters), c.lines) << c.what;
  }
}

TEST(PrintLayout, EveryCharacterOfALongTextIsPrintedOnce) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += (i % 7 == 0 ? "parolalunghissimaepiulungadellariga " : "una riga ");
  PrintPage page{20, 200, 10, 1};
  std::string printed;
  for (const PrintedLine& line : LayOutPrintedLines(text, page, Characters)) {
    EXPECT_LE(Characters(line.text), 19) << line.text;
    printed += line.text;
  }
  // Blanks may be dropped at the starts of lines; nothing else is lost or repeated.
  auto squeeze = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  EXPECT_EQ(squeeze(printed), squeeze(text));
}

}  // namespace
}  // namespace orvane
