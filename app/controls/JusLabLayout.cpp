#include "app/controls/JusLabLayout.h"

#include <algorithm>

namespace orvane {

std::vector<TLineObj> LayoutJustifiedLines(std::string_view caption, int width, const TextWidth& measure) {
  std::string text(caption);
  std::replace(text.begin(), text.end(), '\t', ' ');
  const std::size_t n = text.size();

  std::vector<TLineObj> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  bool haveBlank = false;
  std::size_t lastBlank = 0;
  auto beginLine = [&](std::size_t at) {
    start = at;
    i = at;
    haveBlank = false;
  };

  while (i < n) {
    const char c = text[i];
    if (c == '\r') {
      lines.push_back({text.substr(start, i - start), 0, 0});
      std::size_t next = i + 1;
      if (next < n && text[next] == '\n') ++next;
      beginLine(next);
      continue;
    }
    if (c == ' ') {
      haveBlank = true;
      lastBlank = i;
    }
    if (measure(std::string_view(text).substr(start, i - start + 1)) > width) {
      if (haveBlank) {
        std::string line = text.substr(start, lastBlank - start);
        const int gaps = static_cast<int>(std::count(line.begin(), line.end(), ' '));
        const int extra = std::max(0, width - measure(line));
        lines.push_back({std::move(line), gaps, extra});
        beginLine(lastBlank + 1);
      } else {
        // A character wider than the label still makes a line of its own: cutting before
        // it would leave an empty line and never move on.
        const std::size_t end = std::max(i, start + 1);
        lines.push_back({text.substr(start, end - start), 0, 0});
        beginLine(end);
      }
      continue;
    }
    ++i;
  }
  if (start < n) lines.push_back({text.substr(start), 0, 0});
  return lines;
}

std::vector<int> GapWidening(int extraPixels, int gaps) {
  if (gaps <= 0) return {};
  const int e = std::max(0, extraPixels);
  const int share = e / gaps;
  const int remainder = e % gaps;
  // floor(k * f) with f = e / n - e div n, in whole numbers so that no rounding of f can
  // move a pixel.
  auto crossed = [&](int k) { return (k * remainder) / gaps; };
  std::vector<int> widening(static_cast<std::size_t>(gaps));
  for (int k = 0; k < gaps; ++k) {
    int w = share;
    if (k > 0 && crossed(k) > crossed(k - 1)) ++w;
    widening[static_cast<std::size_t>(gaps - 1 - k)] = w;
  }
  return widening;
}

std::vector<int> JustifiedAdvances(const TLineObj& line, const std::vector<int>& extents) {
  const std::size_t fit = std::min(extents.size(), line.text.size());
  std::vector<int> advances(fit);
  for (std::size_t i = 0; i < fit; ++i) advances[i] = extents[i] - (i == 0 ? 0 : extents[i - 1]);
  if (line.gaps <= 0) return advances;

  const std::vector<int> widening = GapWidening(line.extraPixels, line.gaps);
  // Gaps are counted from the right over the whole line, also when its tail did not fit.
  int k = 0;
  for (std::size_t i = line.text.size(); i-- > 0;) {
    if (line.text[i] != ' ') continue;
    if (k >= line.gaps) break;
    if (i < fit) advances[i] += widening[static_cast<std::size_t>(line.gaps - 1 - k)];
    ++k;
  }
  return advances;
}

}  // namespace orvane
