/*
 * Plain pixel arithmetic for the self-sizing memo: the text rectangle for a client size, and the
 * size a given text needs.
 */
#include "app/controls/AutoMemoLayout.h"

#include <algorithm>

namespace orvane {

FormattingRect MemoFormattingRect(int clientWidth, int clientHeight, const MemoGaps& gaps) {
  return {gaps.left, gaps.top, clientWidth - gaps.right - 1, clientHeight - gaps.bottom + 1};
}

TextFit FitToTextSize(int columns, int lines, const std::vector<int>& lineWidths, int lineHeight, int charWidth,
                      const MemoGaps& gaps, bool fitHeight, bool fitWidth) {
  TextFit fit;
  if (fitHeight) {
    const int count = std::max(lines, static_cast<int>(lineWidths.size()));
    // E.g. 3 lines of 15 px with gaps top 2 and bottom 2: 45 + 5 + 4 = 54.
    fit.height = count * lineHeight + lineHeight / 3 + gaps.top + gaps.bottom;
  }
  if (fitWidth) {
    int width = columns * charWidth;
    // The widest line plus one character wins, but the width never falls below columns characters.
    for (int w : lineWidths) width = std::max(width, w + charWidth);
    fit.width = width;
  }
  return fit;
}

}  // namespace orvane
