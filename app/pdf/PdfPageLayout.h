#pragma once
// Where the PDF window's pages go, without widgets: the vertical scroll units, the pages a
// layout asks for and in which order, and each page picture's place on the panel.
//
// The vertical bar counts 200 units a page. In double view page 1 stands alone and the
// pairs (2, 3), (4, 5), ... stand side by side, the even page on the left, so a row of two
// pages spans 400 units.
#include <vector>

namespace orvane::pdfview {

inline constexpr int kUnitsPerPage = 200;

// The vertical bar's maximum for pageCount pages, computed in 64 bits and kept within an
// int, never below 0.
int VerticalMaximum(int pageCount, bool doublePage);

// The page at vertical position: position div 200 + 1, kept between 1 and pageCount.
int PageAtPosition(int position, int pageCount);

// The page a move to page lands on (kept within the document; in double view the odd page
// of its pair) and the vertical position that shows it.
struct PageMove {
  int page = 1;
  int position = 0;
};
PageMove MoveToPage(int page, int pageCount, bool doublePage, int maximum);

// The pages a layout around current asks for, most wanted first. shownPage is the page the
// page edit names (in double view the even page of the row).
struct PageRequest {
  int shownPage = 1;
  std::vector<int> pages;
};
PageRequest RequestAround(int current, int pageCount, bool doublePage);

// A page picture's left edge on a panel panelWidth wide; barPosition is the horizontal
// bar's position, or below 0 when that bar is hidden.
int PageLeft(int page, int width, bool doublePage, int panelWidth, int barPosition);

// A page picture's top edge at vertical position for a picture height pixels high.
int PageTop(int page, int height, bool doublePage, int position);

}  // namespace orvane::pdfview
