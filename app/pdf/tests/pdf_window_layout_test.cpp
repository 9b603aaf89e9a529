// The PDF window's page layout without widgets, and the word inversion on a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <vector>

#include "app/pdf/InvertHighlight.h"
#include "app/pdf/PdfPageLayout.h"

namespace orvane::pdfview {
namespace {

// RequestAround gives the page to show and the pages to fetch, in order, cut at the document's
// ends. In single view the order alternates around the current page: 5, 6, 4, 7. In double view
// page 1 stands alone and pairs start on even pages, so current 5 shows 4 and asks 4, 5, then 6,
// 7, then 2, 3.
TEST(PdfPageLayout, RequestOrderAroundThePageShown) {
  const struct {
    int current, pages;
    bool doublePage;
    int shown;
    std::vector<int> order;
  } cases[] = {
      {5, 10, false, 5, {5, 6, 4, 7}},
      {5, 10, true, 4, {4, 5, 6, 7, 2, 3}},
      {1, 10, false, 1, {1, 2, 3}},
      {1, 10, true, 1, {1, 2, 3}},
      {2, 10, true, 2, {2, 3, 4, 5, 1}},
      {3, 10, true, 2, {2, 3, 4, 5, 1}},
      {10, 10, false, 10, {10, 9}},
      {10, 10, true, 10, {10, 8, 9}},
      {9, 9, true, 8, {8, 9, 6, 7}},
      {1, 1, false, 1, {1}},
      {1, 1, true, 1, {1}},
  };
  for (const auto& c : cases) {
    const PageRequest request = RequestAround(c.current, c.pages, c.doublePage);
    EXPECT_EQ(request.shownPage, c.shown) << c.current << " of " << c.pages << " double " << c.doublePage;
    EXPECT_EQ(request.pages, c.order) << c.current << " of " << c.pages << " double " << c.doublePage;
  }
}

// The second page of a pair starts 401 pixels right of the first, the picture width plus one: -50
// gives 351 with the bar hidden, and -20 gives 381 with it at 30. A lone page with the bar hidden
// is centred: (700 - 400) / 2 = 150.
TEST(PdfPageLayout, PageLeftInEveryViewWithAndWithoutTheHorizontalBar) {
  const struct {
    bool doublePage;
    int barPosition;  // -1: hidden
    int page, left;
  } cases[] = {
      {false, 30, 1, -20}, {false, 30, 4, -20}, {false, -1, 1, 150}, {false, -1, 7, 150},
      {true, 30, 1, 180},  {true, 30, 3, 381},  {true, 30, 2, -20},  {true, -1, 1, 150},
      {true, -1, 3, 351},  {true, -1, 2, -50},
  };
  // A picture 400 wide on a panel 700 wide.
  for (const auto& c : cases)
    EXPECT_EQ(PageLeft(c.page, 400, c.doublePage, 700, c.barPosition), c.left)
        << "page " << c.page << " double " << c.doublePage << " bar " << c.barPosition;
}

// Positions count 200 per row of one page or 400 per row of a pair, and PageTop scales them to
// 305-pixel rows. Single page 1 at 100 gives 5 - 100 × 305 / 200 = -147.5, cut to -147. Double
// page 8 at 1201 is on row 4, giving 5 + 4 × 305 - 915.76, about 309.2, so 309.
TEST(PdfPageLayout, PageTopMovesOneRowPerPageOrPerPair) {
  const struct {
    bool doublePage;
    int position, page, top;
  } cases[] = {
      {false, 0, 1, 5},     {false, 0, 2, 310},   {false, 200, 2, 5},  {false, 100, 1, -147},
      {false, 100, 2, 157}, {true, 0, 1, 5},      {true, 0, 2, 310},   {true, 0, 3, 310},
      {true, 400, 2, 5},    {true, 1201, 6, 4},   {true, 1201, 7, 4},  {true, 1201, 8, 309},
  };
  // Pictures 300 high: a row is 305 pixels.
  for (const auto& c : cases)
    EXPECT_EQ(PageTop(c.page, 300, c.doublePage, c.position), c.top)
        << "page " << c.page << " at " << c.position << " double " << c.doublePage;
}

// MoveToPage puts the position one unit past the start of the page's row: page 7 single is 6 × 200
// + 1 and pair 6-7 is 3 × 400 + 1, both 1201. Pages out of range go to page 1 or the last page. A
// position past the maximum is held at it, as page 5 with maximum 500 shows.
TEST(PdfPageLayout, MovesToAPageKeepWithinTheDocumentAndTheBar) {
  const struct {
    int page, pages;
    bool doublePage;
    int maximum, landsOn, position;  // landsOn: the page the position shows
  } cases[] = {
      {7, 10, true, 2399, 7, 1201},  {6, 10, true, 2399, 7, 1201}, {7, 10, false, 1999, 7, 1201},
      {-1, 10, false, 1999, 1, 1},   {0, 10, true, 2399, 1, 1},    {99, 10, false, 1999, 10, 1801},
      {10, 10, true, 2399, 11, 2001}, {5, 5, false, 900, 5, 801},  {5, 5, false, 500, 3, 500},
  };
  for (const auto& c : cases) {
    const PageMove move = MoveToPage(c.page, c.pages, c.doublePage, c.maximum);
    EXPECT_EQ(move.position, c.position) << "page " << c.page << " double " << c.doublePage;
    // PageAtPosition counts 200 per page and caps at the page count; 2001 reads as page 11 before
    // the cap, so the expected page is capped too.
    EXPECT_EQ(PageAtPosition(move.position, c.pages), std::min(c.landsOn, c.pages)) << "page " << c.page;
  }
}

// The maximum is rows times row height minus one: ten pages in pairs take six rows (1, 2-3, ...,
// 10), so 6 × 400 - 1 = 2399. Counts whose product passes INT_MAX give INT_MAX.
TEST(PdfPageLayout, VerticalRangeIsComputedWideAndKeptWithinAnInt) {
  const struct {
    int pages;
    bool doublePage;
    int maximum;
  } cases[] = {
      {10, false, 1999}, {10, true, 2399}, {9, true, 1999}, {1, false, 199}, {1, true, 399},
      {0, false, 0},     {INT_MAX, false, INT_MAX}, {INT_MAX / 200, true, INT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VerticalMaximum(c.pages, c.doublePage), c.maximum) << c.pages << " double " << c.doublePage;
  // INT_MAX gives its quotient by 200 plus one, well under the page count, while 5000 gives 26
  // before the cap at 3.
  EXPECT_EQ(PageAtPosition(INT_MAX, INT_MAX), INT_MAX / 200 + 1);
  EXPECT_EQ(PageAtPosition(5000, 3), 3);
}

// Gives each pixel channels that vary with x and y, so an inversion in the wrong place changes a
// value the test sees; qRgb keeps only the low byte of each channel, so large products wrap.
QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 20, y * 40, (x + y) * 10));
  return image;
}

// Which pixels a mode inverts on a 10 × 8 picture for the word (3, 3)-(6, 4).
TEST(InvertHighlightTest, ModesInvertTheirRectanglesOnly) {
  // Mode 0 inverts the word grown by one pixel to the left and top. Mode 1 inverts a two-row bar
  // from the word's bottom row down. Mode 2 inverts that bar plus one of the same height ending a
  // row above the word's top. Other modes change nothing.
  const struct {
    int mode;
    std::vector<QRect> inverted;  // inclusive corners
  } cases[] = {
      {0, {QRect(QPoint(2, 2), QPoint(6, 4))}},
      {1, {QRect(QPoint(2, 4), QPoint(6, 5))}},
      {2, {QRect(QPoint(2, 1), QPoint(6, 2)), QRect(QPoint(2, 4), QPoint(6, 5))}},
      {3, {}},
      {-1, {}},
  };
  const QImage original = Pattern(10, 8);
  for (const auto& c : cases) {
    // Each case starts from an untouched copy, so earlier modes leave no trace.
    QImage image = original;
    InvertHighlight(image, 3, 3, 6, 4, c.mode);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        bool inside = false;
        for (const QRect& r : c.inverted) inside = inside || r.contains(x, y);
        // Inversion flips the three colour bytes and leaves alpha alone.
        const QRgb expected = inside ? (original.pixel(x, y) ^ 0x00FFFFFFu) : original.pixel(x, y);
        EXPECT_EQ(image.pixel(x, y), expected) << "mode " << c.mode << " at " << x << "," << y;
      }
  }
}

TEST(InvertHighlightTest, WholeBitmapOnceAndTwiceRestores) {
  const QImage original = Pattern(10, 5);
  QImage image = original;
  // The grown left and top edges fall off the picture here, so exactly the 10 × 5 pixels flip.
  InvertHighlight(image, 0, 0, 9, 4, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(image.pixel(x, y), original.pixel(x, y) ^ 0x00FFFFFFu) << x << "," << y;
  InvertHighlight(image, 0, 0, 9, 4, 0);
  // XOR twice is the identity, so the second call restores every pixel.
  EXPECT_EQ(image, original);
}

TEST(InvertHighlightTest, RectanglesBeyondThePictureAreCut) {
  const QImage original = Pattern(4, 4);
  QImage image = original;
  InvertHighlight(image, -50, -50, 100, 100, 2);
  // A rectangle wholly outside the picture must change nothing.
  InvertHighlight(image, 1000, 1000, 2000, 2000, 0);
  EXPECT_EQ(image.size(), original.size());
  // Mode 2 over the whole picture: the bars lie above the top and below the bottom.
  EXPECT_EQ(image, original);
}

}  // namespace
}  // namespace orvane::pdfview
