/*
 * Tests the memo's layout arithmetic without any widgets. One test checks the formatting rectangle
 * kept inside the gaps; a table checks the sizes FitToTextSize returns for the asked columns and
 * lines, the held line widths, the gaps and the sides to fit.
 */
#include <gtest/gtest.h>

#include "app/controls/AutoMemoLayout.h"

namespace orvane {
namespace {

TEST(MemoFormattingRect, KeepsTheGapsFree) {
  // With no gaps the rectangle ends at width − 1 and at height + 1. With gaps {4, 3, 6, 8} the
  // right edge is 200 − 1 − 6 = 193 and the bottom is 100 + 1 − 8 = 93.
  EXPECT_EQ(MemoFormattingRect(200, 100, {}), (FormattingRect{0, 0, 199, 101}));
  EXPECT_EQ(MemoFormattingRect(200, 100, {4, 3, 6, 8}), (FormattingRect{4, 3, 193, 93}));
}

struct FitCase {
  const char* name;
  int columns;
  int lines;
  std::vector<int> lineWidths;
  MemoGaps gaps;
  bool fitHeight;
  bool fitWidth;
  std::optional<int> height;
  std::optional<int> width;
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

// Line height 15, character width 8 throughout.
TEST_P(FitTable, SizesToTheText) {
  const FitCase& c = GetParam();
  const TextFit fit = FitToTextSize(c.columns, c.lines, c.lineWidths, 15, 8, c.gaps, c.fitHeight, c.fitWidth);
  EXPECT_EQ(fit.height, c.height);
  EXPECT_EQ(fit.width, c.width);
}

// Heights add a third of a line, 15 / 3 = 5, and the top and bottom gaps. A width is the larger of
// columns × 8 and the longest line plus 8, as in 300 + 8 = 308. With no lines and no columns the
// width is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTable,
    ::testing::Values(
        // Three lines held, ten asked: the height of ten lines and a third of one.
        FitCase{"moreLinesAsked", 0, 10, {40, 50, 30}, {}, true, false, 10 * 15 + 5, std::nullopt},
        FitCase{"moreLinesHeld", 0, 2, {1, 1, 1, 1}, {}, true, false, 4 * 15 + 5, std::nullopt},
        FitCase{"gapsAddToHeight", 0, 37, {}, {3, 7, 2, 11}, true, false, 37 * 15 + 5 + 7 + 11, std::nullopt},
        FitCase{"columnsWin", 65, 0, {100, 300}, {}, false, true, std::nullopt, 65 * 8},
        FitCase{"longestLineWins", 10, 0, {100, 300, 200}, {}, false, true, std::nullopt, 308},
        FitCase{"noText", 0, 0, {}, {}, true, true, 15 / 3, 0},
        FitCase{"neither", 65, 37, {900}, {}, false, false, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
