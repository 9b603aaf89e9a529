/*
 * Turns page numbers into scroll units (200 a page) and pixels, and back, without any widget
 * state. In double view, page numbers are paired with & ~1 and units are halved, since a row of
 * two pages spans 400.
 */
#include "app/pdf/PdfPageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane::pdfview {

int VerticalMaximum(int pageCount, bool doublePage) {
  std::int64_t pages = std::max(0, pageCount);
  // Double view adds one page's units, or two when the count is even: 4 or 5 pages give 6 × 200 −
  // 1 = 1199. With 0 pages, −1 is clamped to 0.
  if (doublePage) pages += 1 + (pages % 2 == 0 ? 1 : 0);
  const std::int64_t maximum = pages * kUnitsPerPage - 1;
  return static_cast<int>(std::clamp<std::int64_t>(maximum, 0, std::numeric_limits<int>::max()));
}

int PageAtPosition(int position, int pageCount) {
  const int page = position / kUnitsPerPage + 1;
  return std::max(1, std::min(page, pageCount));
}

PageMove MoveToPage(int page, int pageCount, bool doublePage, int maximum) {
  page = std::max(1, std::min(page, pageCount));
  // Lands on the odd page of the row: 4 and 5 both become 5, at position 4 × 200 + 1 = 801.
  if (doublePage && page > 1) page = (page & ~1) + 1;
  const std::int64_t position = static_cast<std::int64_t>(page - 1) * kUnitsPerPage + 1;
  return {page, static_cast<int>(std::min<std::int64_t>(position, maximum))};
}

PageRequest RequestAround(int current, int pageCount, bool doublePage) {
  int n = current;
  int first = 0, last = 0;
  if (!doublePage) {
    first = std::max(1, n - 1);
    last = n + 2;
  } else {
    // Double view with current 5: n becomes 4, so pages 2 to 7 qualify and are asked for as 4, 5,
    // 6, 7, 2, 3, with last cut to pageCount.
    if (n > 1) n &= ~1;
    last = n > 1 ? n + 3 : n + 2;
    first = n >= 3 ? n - 2 : 1;
  }
  last = std::min(last, pageCount);
  PageRequest request;
  request.shownPage = n;
  std::vector<int> order{n, n + 1};
  if (!doublePage) {
    order.insert(order.end(), {n - 1, n + 2});
  } else {
    order.push_back(n + 2);
    if (n > 1) order.insert(order.end(), {n + 3, n - 2, n - 1});
  }
  for (int page : order)
    if (page >= first && page <= last) request.pages.push_back(page);
  return request;
}

int PageLeft(int page, int width, bool doublePage, int panelWidth, int barPosition) {
  const bool barShown = barPosition >= 0;
  if (!doublePage) return barShown ? 10 - barPosition : (panelWidth - width) / 2;
  if (barShown) {
    if (page == 1) return width / 2 - barPosition + 10;
    return page % 2 == 1 ? width - barPosition + 11 : 10 - barPosition;
  }
  if (page == 1) return (panelWidth - width) / 2;
  // The even page ends at the middle and the odd page starts one pixel past it: a panel 1000 wide
  // with width 400 gives 100 and 501.
  return page % 2 == 1 ? panelWidth / 2 + 1 : panelWidth / 2 - width;
}

int PageTop(int page, int height, bool doublePage, int position) {
  const double rowHeight = static_cast<double>(height) + 5;
  const double units = doublePage ? static_cast<double>(page / 2) * kUnitsPerPage - position / 2.0
                                  : static_cast<double>(page - 1) * kUnitsPerPage - position;
  // Row height includes a 5-pixel gap: page 3, height 795, position 300 in single view give 100
  // units and a top of 800 × 100 / 200 + 5 = 405.
  const double top = std::nearbyint(rowHeight * units / kUnitsPerPage) + 5;
  return static_cast<int>(std::clamp(top, -1e9, 1e9));
}

}  // namespace orvane::pdfview
