#pragma once
// Sizes of the self-sizing memo, kept apart from the widget: where its text may go inside
// its client area, and how big it must be to show a given text.
#include <optional>
#include <vector>

namespace orvane {

struct MemoGaps {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Right and bottom are exclusive.
struct FormattingRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const FormattingRect&) const = default;
};

// The rectangle the memo's text is laid out in for a client area of the given size.
FormattingRect MemoFormattingRect(int clientWidth, int clientHeight, const MemoGaps& gaps);

struct TextFit {
  std::optional<int> height;  // set when the height follows the text
  std::optional<int> width;   // set when the width follows the text
};

// The memo's size for at least `columns` characters and `lines` lines of text, given the
// pixel widths of the lines it holds, its line height and character width. fitHeight and
// fitWidth say which of the two follow the text.
TextFit FitToTextSize(int columns, int lines, const std::vector<int>& lineWidths, int lineHeight, int charWidth,
                      const MemoGaps& gaps, bool fitHeight, bool fitWidth);

}  // namespace orvane
