/*
 * Tests PaintPanelFace by painting a PanelFace into a small RGB image and checking single pixels,
 * and tests TileOrigins by its list of tile corners. The image is filled with magenta first, so
 * any pixel the painter leaves untouched shows up as a mismatch. Faces start from Flat, which has
 * a background colour and no outer bevel, and each test adds a picture, bevels or colour bands.
 * The expected layering is background, then bands, then the tiled picture, then the bevel lines.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/controls/PanelPainting.h"

namespace orvane {
namespace {

const QColor kBackground(10, 20, 30);
// Bevels draw their light lines in kWhite and their dark lines in kGrey, as the bevel cases
// expect.
const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);

QImage Paint(int w, int h, const PanelFace& face) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  PaintPanelFace(painter, w, h, face);
  return image;
}

// A picture whose every pixel has its own colour.
QImage Picture(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixelColor(x, y, QColor(40 * x + 5, 60 * y + 7, 99));
  return picture;
}

PanelFace Flat() {
  PanelFace face;
  face.background = kBackground;
  face.outer = BevelCut::None;
  return face;
}

TEST(TileOrigins, CoverTheWholePanelRowByRow) {
  // A 10 by 7 panel with 4 by 3 tiles gives columns 0, 4 and 8 and rows 0, 3 and 6, so the last
  // tiles overhang the panel. A zero tile width or height gives no origins at all.
  const std::vector<QPoint> origins = TileOrigins(10, 7, 4, 3);
  const std::vector<QPoint> expected{{0, 0}, {4, 0}, {8, 0}, {0, 3}, {4, 3}, {8, 3}, {0, 6}, {4, 6}, {8, 6}};
  EXPECT_EQ(origins, expected);
  EXPECT_TRUE(TileOrigins(10, 7, 0, 3).empty());
  EXPECT_TRUE(TileOrigins(10, 7, 4, 0).empty());
}

TEST(PaintPanelFace, TilesThePictureFromTheTopLeft) {
  PanelFace face = Flat();
  face.picture = Picture(4, 3);
  // 21 by 11 is not a multiple of 4 by 3, so the partial tiles at the right and bottom edges are
  // checked too.
  const QImage image = Paint(21, 11, face);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 21; ++x)
      ASSERT_EQ(image.pixelColor(x, y), face.picture.pixelColor(x % 4, y % 3)) << x << "," << y;
}

TEST(PaintPanelFace, WithoutPictureShowsTheBackground) {
  const QImage image = Paint(9, 6, Flat());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(image.pixelColor(x, y), kBackground);
}

struct BevelCase {
  const char* name;
  BevelCut outer;
  BevelCut inner;
  // (x, y, colour) to find; W = 12, H = 8.
  std::vector<std::tuple<int, int, QColor>> pixels;
};

class BevelTable : public ::testing::TestWithParam<BevelCase> {};

TEST_P(BevelTable, LinesDrawnOverThePicture) {
  const BevelCase& c = GetParam();
  PanelFace face = Flat();
  face.outer = c.outer;
  face.inner = c.inner;
  const QImage image = Paint(12, 8, face);
  for (const auto& [x, y, color] : c.pixels) EXPECT_EQ(image.pixelColor(x, y), color) << c.name << " at " << x << "," << y;
}

// In raised, (0, 7) and (11, 1) are line end points and keep the background. Inner bevels sit one
// pixel in, between (1, 1) and (10, 6), and Space leaves every edge at the background.
INSTANTIATE_TEST_SUITE_P(
    Cases, BevelTable,
    ::testing::Values(
        // Light from (W-1, 0) to (0, 0) to (0, H-1), dark from (1, H-1) to (W-1, H-1) to
        // (W-1, 1), end points not drawn.
        BevelCase{"raised",
                  BevelCut::Raised,
                  BevelCut::None,
                  {{11, 0, kWhite}, {0, 0, kWhite}, {5, 0, kWhite}, {0, 6, kWhite}, {0, 7, kBackground},
                   {1, 7, kGrey}, {10, 7, kGrey}, {11, 7, kGrey}, {11, 2, kGrey}, {11, 1, kBackground},
                   {1, 1, kBackground}, {5, 4, kBackground}}},
        BevelCase{"lowered",
                  BevelCut::Lowered,
                  BevelCut::None,
                  {{11, 0, kGrey}, {0, 0, kGrey}, {0, 6, kGrey}, {5, 7, kWhite}, {11, 3, kWhite},
                   {0, 7, kBackground}, {11, 1, kBackground}}},
        BevelCase{"innerRaised",
                  BevelCut::None,
                  BevelCut::Raised,
                  {{0, 0, kBackground}, {11, 7, kBackground}, {10, 1, kWhite}, {1, 1, kWhite}, {1, 5, kWhite},
                   {1, 6, kBackground}, {2, 6, kGrey}, {10, 6, kGrey}, {10, 3, kGrey}, {10, 2, kBackground},
                   {10, 1, kWhite}}},
        BevelCase{"outerRaisedInnerLowered",
                  BevelCut::Raised,
                  BevelCut::Lowered,
                  {{0, 0, kWhite}, {1, 1, kGrey}, {5, 6, kWhite}, {5, 7, kGrey}, {4, 4, kBackground}}},
        BevelCase{"spaceDrawsNothing",
                  BevelCut::Space,
                  BevelCut::Space,
                  {{0, 0, kBackground}, {11, 7, kBackground}, {1, 1, kBackground}, {10, 6, kBackground}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With spacings 5 and 1 on a 30 by 20 panel, the second colour fills x 5 to 24 and y 5 to 14. With
// two colours, the third fills one pixel further in, x 6 to 23 and y 6 to 13.
TEST(PaintPanelFace, ColourBandsInsetBySpacings) {
  const QColor second(200, 0, 0), third(0, 200, 0);
  PanelFace face = Flat();
  face.secondoColore = second;
  face.terzoColore = third;
  face.primaSpaziatura = 5;
  face.secondaSpaziatura = 1;
  const int w = 30, h = 20;

  face.numColori = 1;
  QImage one = Paint(w, h, face);
  EXPECT_EQ(one.pixelColor(4, 4), kBackground);
  EXPECT_EQ(one.pixelColor(5, 5), second);
  EXPECT_EQ(one.pixelColor(w - 6, h - 6), second);
  EXPECT_EQ(one.pixelColor(w - 5, h - 6), kBackground);
  EXPECT_EQ(one.pixelColor(w - 6, h - 5), kBackground);
  EXPECT_EQ(one.pixelColor(15, 10), second);

  face.numColori = 2;
  QImage two = Paint(w, h, face);
  EXPECT_EQ(two.pixelColor(5, 5), second);
  EXPECT_EQ(two.pixelColor(6, 6), third);
  EXPECT_EQ(two.pixelColor(w - 7, h - 7), third);
  EXPECT_EQ(two.pixelColor(w - 6, h - 6), second);
  EXPECT_EQ(two.pixelColor(15, 10), third);

  // With no colours, the middle keeps the background.
  face.numColori = 0;
  EXPECT_EQ(Paint(w, h, face).pixelColor(15, 10), kBackground);
}

TEST(PaintPanelFace, PictureAndBevelsGoOverTheBands) {
  PanelFace face = Flat();
  face.numColori = 2;
  face.secondoColore = Qt::red;
  face.terzoColore = Qt::green;
  face.picture = Picture(2, 2);
  face.outer = BevelCut::Raised;
  // 16 by 12 is a multiple of the 2 by 2 picture, so (7, 7) shows picture pixel (1, 1) over the
  // bands. The raised outer lines on the top and right edges are drawn over the picture.
  const QImage image = Paint(16, 12, face);
  EXPECT_EQ(image.pixelColor(7, 7), face.picture.pixelColor(1, 1));
  EXPECT_EQ(image.pixelColor(3, 0), kWhite);
  EXPECT_EQ(image.pixelColor(15, 5), kGrey);
}

}  // namespace
}  // namespace orvane
