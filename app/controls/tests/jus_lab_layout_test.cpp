#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "app/controls/JusLabLayout.h"

namespace orvane {
namespace {

// Every character 10 pixels wide.
int Fixed(std::string_view s) { return static_cast<int>(s.size()) * 10; }

// Widths that differ by character, so that lines do not break at round counts.
int Varied(std::string_view s) {
  int w = 0;
  for (unsigned char c : s) w += c == ' ' ? 4 : 5 + c % 7;
  return w;
}

struct LayoutCase {
  const char* name;
  std::string caption;
  int width;
  std::vector<TLineObj> lines;
};

class JusLabLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JusLabLayoutTable, BreaksAndJustifies) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayoutJustifiedLines(c.caption, c.width, Fixed), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JusLabLayoutTable,
    ::testing::Values(
        // A line that grows too wide ends before its last blank and is widened to the
        // width over the blanks it keeps; the rest is the last line, left as it is.
        LayoutCase{"wrapsAtLastBlank", "aa bb cc dd", 75, {{"aa bb", 1, 25}, {"cc dd", 0, 0}}},
        LayoutCase{"threeLines", "aa bb cc dd ee", 55, {{"aa bb", 1, 5}, {"cc dd", 1, 5}, {"ee", 0, 0}}},
        // The blank that breaks the line is not one of its gaps.
        LayoutCase{"breakingBlankAtWidth", "aaa bbb", 35, {{"aaa", 0, 5}, {"bbb", 0, 0}}},
        // Without a blank a line is cut where it grows too wide, never justified.
        LayoutCase{"noBlankIsCut", "abcdefghij", 35, {{"abc", 0, 0}, {"def", 0, 0}, {"ghi", 0, 0}, {"j", 0, 0}}},
        // Each paragraph's last line is not justified; the LF after a CR is skipped.
        LayoutCase{"twoParagraphs",
                   "aa bb cc\r\ndd ee ff",
                   55,
                   {{"aa bb", 1, 5}, {"cc", 0, 0}, {"dd ee", 1, 5}, {"ff", 0, 0}}},
        LayoutCase{"loneCrEndsLine", "ab\rcd", 100, {{"ab", 0, 0}, {"cd", 0, 0}}},
        LayoutCase{"blankParagraph", "ab\r\n\r\ncd", 100, {{"ab", 0, 0}, {"", 0, 0}, {"cd", 0, 0}}},
        LayoutCase{"tabsAreBlanks", "a\tb c\td", 55, {{"a b c", 2, 5}, {"d", 0, 0}}},
        LayoutCase{"twoBlanksInARow", "aa  bb cc", 65, {{"aa  bb", 2, 5}, {"cc", 0, 0}}},
        LayoutCase{"fitsWhole", "aa bb", 50, {{"aa bb", 0, 0}}},
        LayoutCase{"empty", "", 50, {}},
        LayoutCase{"onlyBreak", "\r\n", 50, {{"", 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JusLabLayout, LabelNarrowerThanOneCharacterStillFinishes) {
  for (int width : {-5, 0, 1, 9}) {
    const auto lines = LayoutJustifiedLines("abc de", width, Fixed);
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "", "d", "e"})) << "width " << width;
  }
}

// Any caption at any width: the layout ends, no line of more than one character is wider
// than the label, and no character but the breaking blanks and line ends is lost.
TEST(JusLabLayout, RandomCaptionsKeepEveryCharacterWithinTheWidth) {
  std::mt19937 random(7);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz     \t\r\n";
  for (int round = 0; round < 400; ++round) {
    std::string caption;
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) caption += alphabet[random() % alphabet.size()];
    const int width = static_cast<int>(random() % 90) - 5;

    const auto lines = LayoutJustifiedLines(caption, width, Varied);
    std::string kept;
    for (const auto& line : lines) {
      if (line.text.size() > 1) {
        EXPECT_LE(Varied(line.text), width) << '"' << caption << "\" width " << width;
      }
      EXPECT_EQ(line.text.find_first_of("\r\t"), std::string::npos);
      EXPECT_GE(line.extraPixels, 0);
      if (line.gaps > 0) {
        EXPECT_EQ(line.gaps, static_cast<int>(std::count(line.text.begin(), line.text.end(), ' ')));
      }
      kept += line.text;
    }
    auto letters = [](std::string s) {
      s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }), s.end());
      return s;
    };
    // A LF survives only where it does not follow a CR.
    std::string expected;
    for (std::size_t i = 0; i < caption.size(); ++i)
      if (!(caption[i] == '\n' && i > 0 && caption[i - 1] == '\r')) expected += caption[i];
    EXPECT_EQ(letters(kept), letters(expected)) << '"' << caption << "\" width " << width;
  }
}

struct WideningCase {
  int extra;
  int gaps;
  std::vector<int> widening;  // leftmost gap first
};

class GapWideningTable : public ::testing::TestWithParam<WideningCase> {};

TEST_P(GapWideningTable, SharesFromTheRight) {
  const WideningCase& c = GetParam();
  EXPECT_EQ(GapWidening(c.extra, c.gaps), c.widening);
}

INSTANTIATE_TEST_SUITE_P(Cases, GapWideningTable,
                         ::testing::Values(WideningCase{5, 1, {5}}, WideningCase{6, 3, {2, 2, 2}},
                                           // Remainders go to gaps where the running share
                                           // crosses a whole pixel, counted from the right.
                                           WideningCase{5, 3, {2, 1, 1}}, WideningCase{7, 4, {2, 2, 1, 1}},
                                           WideningCase{10, 4, {2, 3, 2, 2}}, WideningCase{6, 4, {1, 2, 1, 1}},
                                           WideningCase{14, 6, {2, 2, 3, 2, 2, 2}}, WideningCase{0, 3, {0, 0, 0}},
                                           WideningCase{-4, 2, {0, 0}}, WideningCase{9, 0, {}}));

TEST(JustifiedAdvances, WidenBlanksOnly) {
  const TLineObj line{"ab c d", 2, 7};
  const std::vector<int> extents{10, 20, 30, 40, 50, 60};
  // 7 over 2 gaps: 3 each; the odd pixel is not dealt, as floor(1 x 0.5) = floor(0).
  EXPECT_EQ(JustifiedAdvances(line, extents), (std::vector<int>{10, 10, 13, 10, 13, 10}));
}

TEST(JustifiedAdvances, ProportionalExtentsAndPartialFit) {
  const TLineObj line{"a bb c", 2, 4};
  // Only the first four characters fit: advances for those, the visible gap still counted
  // from the right over the whole line (it is the left one, k = 1).
  const std::vector<int> extents{7, 11, 19, 27};
  EXPECT_EQ(JustifiedAdvances(line, extents), (std::vector<int>{7, 4 + 2, 8, 8}));
}

TEST(JustifiedAdvances, UnjustifiedLineKeepsItsExtents) {
  const TLineObj line{"a b", 0, 0};
  EXPECT_EQ(JustifiedAdvances(line, {6, 10, 17}), (std::vector<int>{6, 4, 7}));
}

}  // namespace
}  // namespace orvane
