#pragma once
// Line layout of the fully justified label, kept apart from the widget so that it can be
// checked with any text measure. Text is code page 1252.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One laid-out line of a justified caption.
struct TLineObj {
  std::string text;     // tabs already turned into blanks; no line-break characters
  int gaps = 0;         // blanks to widen; 0 = not justified
  int extraPixels = 0;  // pixels to spread over those blanks
  bool operator==(const TLineObj&) const = default;
};

// Width in pixels of a run of text in the label's font.
using TextWidth = std::function<int(std::string_view)>;

// Breaks caption into lines no wider than width where blanks allow: a line that grows too
// wide ends before its last blank and is justified; a line without a blank is cut where it
// grows too wide (always after at least one character, so any width finishes); a CR, with
// a LF right after it, ends a line that is not justified; the rest is the last line, not
// justified. An empty caption has no lines.
std::vector<TLineObj> LayoutJustifiedLines(std::string_view caption, int width, const TextWidth& measure);

// Extra pixels of each of a line's gaps, leftmost gap first. The pixels are dealt from
// the rightmost gap leftwards: every gap gets extra div gaps, and the remainder is spread
// evenly, one pixel where the running share crosses a whole pixel.
std::vector<int> GapWidening(int extraPixels, int gaps);

// Per-character advances of a line drawn justified. extents holds the line's partial
// extents (extents[i] = width of the first i + 1 characters) for the characters that fit;
// the result has one advance per such character, every blank widened by its gap's share.
std::vector<int> JustifiedAdvances(const TLineObj& line, const std::vector<int>& extents);

}  // namespace orvane
