#pragma once
// How the free-text window lays its text out on printed pages, without a printer: the text
// is walked one character at a time and broken into lines that fit the page's width, at
// the last blank when a word would overflow, inside the word when it has no blank before
// it. No Qt; the caller measures text in the printer's units.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct PrintPage {
  int width = 0;       // printable width
  int height = 0;      // printable height
  int lineHeight = 0;  // the height of "Hg"; also the top margin
  int leftMargin = 0;  // the width of "O"; a line keeps the same room free on its right
};

struct PrintedLine {
  int page = 0;  // 0-based
  int y = 0;     // the top of the line
  std::string text;
  bool operator==(const PrintedLine&) const = default;
};

// The width of a text (code page 1252) in the printer's units.
using TextWidth = std::function<int(std::string_view)>;

// The lines of text (code page 1252; CR, LF and CR LF break lines) as printed at x =
// page.leftMargin, the first at y = page.lineHeight. Blank lines take their room without
// a printed line; a blank that a break leaves at the start of a line is dropped when a
// word follows it.
std::vector<PrintedLine> LayOutPrintedLines(std::string_view text, const PrintPage& page, const TextWidth& width);

}  // namespace orvane
