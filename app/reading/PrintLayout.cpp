#include "app/reading/PrintLayout.h"

#include <algorithm>

namespace orvane {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::vector<PrintedLine> LayOutPrintedLines(std::string_view text, const PrintPage& page, const TextWidth& width) {
  std::vector<PrintedLine> lines;
  // A line height of 0 would never fill a page.
  const int h = std::max(1, page.lineHeight);
  const int x = page.leftMargin;
  int pageNumber = 0;
  int y = h;
  std::string line;

  const auto nextLine = [&] {
    y += h;
    if (page.height < y + h) {
      ++pageNumber;
      y = h;
    }
  };
  const auto print = [&] {
    lines.push_back({pageNumber, y, line});
    line.clear();
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!IsLineBreak(c)) {
      line += c;
      // A blank carried over from the line before is dropped once a word follows it.
      while (line.size() >= 2 && line[0] == ' ' && line[1] != ' ') line.erase(0, 1);
      if (page.width < x + width(line + "O")) {
        const std::size_t lastBlank = line.rfind(' ');
        const bool blankFollows = i + 1 < text.size() && text[i + 1] == ' ';
        if (lastBlank != std::string::npos && !blankFollows) {
          // The word being cut begins the next line: walk its characters again.
          const std::size_t cut = line.size() - (lastBlank + 1);
          line.resize(lastBlank + 1);
          i -= cut;
        }
        print();
        nextLine();
      }
    } else {
      if (!line.empty()) print();
      nextLine();
      // CR LF (or LF CR, CR CR, LF LF) makes one line break.
      if (i + 1 < text.size() && IsLineBreak(text[i + 1])) ++i;
    }
    ++i;
  }
  if (!line.empty()) print();
  return lines;
}

}  // namespace orvane
