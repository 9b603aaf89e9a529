/*
 * Tests TPDFSimpleColorManager: CMYK to RGB through a polynomial model or a plain product, doubles
 * packed into a colour value, Lab to RGB with its limits on L*, a* and b*, and the checks made
 * when setting a white point. Model outputs are compared within a tolerance, and clamped inputs
 * are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdflib/color/ColorManager.h"

using namespace orvane::pdf;

namespace {
// Packs red into the low byte, green into the next byte and blue into the third.
TPDFColorValue RgbColor(int r, int g, int b) { return static_cast<TPDFColorValue>(r | g << 8 | b << 16); }
}  // namespace

TEST(ColorManager, CmykPolynomialCorners) {
  const struct {
    double c, m, y, k, r, g, b;
  } cases[] = {
      {0, 0, 0, 0, 1, 1, 1},
      {0, 0, 0, 1, 0.1373, 0.1216, 0.1255},  // the press's black is not pure black
      {1, 0, 0, 0, 0, 0.6784, 0.9373},
      {0, 1, 0, 0, 0.9255, 0, 0.5490},
      {0, 0, 1, 0, 1, 0.9490, 0},
  };
  TPDFSimpleColorManager cm;
  for (const auto& c : cases) {
    double r, g, b;
    cm.CMYKToRGB(c.c, c.m, c.y, c.k, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-4) << c.c << ' ' << c.m << ' ' << c.y << ' ' << c.k;
    EXPECT_NEAR(g, c.g, 1e-4) << c.c << ' ' << c.m << ' ' << c.y << ' ' << c.k;
    EXPECT_NEAR(b, c.b, 1e-4) << c.c << ' ' << c.m << ' ' << c.y << ' ' << c.k;
  }
}

TEST(ColorManager, CmykNaiveWhenPolynomialOff) {
  TPDFSimpleColorManager cm;
  cm.Polynomial = false;
  double r, g, b;
  // With Polynomial off, each channel is (1 - ink)(1 - k): red (1 - 0.5)(1 - 0.5) = 0.25, green 1
  // × 0.5 = 0.5, blue 0 × 0.5 = 0.
  cm.CMYKToRGB(0.5, 0, 1, 0.5, r, g, b);
  EXPECT_DOUBLE_EQ(r, 0.25);
  EXPECT_DOUBLE_EQ(g, 0.5);
  EXPECT_DOUBLE_EQ(b, 0);
}

// Each channel is clamped to 0..1, scaled by 255 and rounded half to even. For example, 0.5 gives
// 127.5 and rounds to 128, 0.1 gives 25.5 and rounds to 26, and 2.5/255 gives 2.5 and rounds to 2.
TEST(ColorManager, RgbToColorClampsAndRoundsHalvesToEven) {
  TPDFSimpleColorManager cm;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double r, g, b;
    TPDFColorValue want;
  } cases[] = {
      {1.2, 0.5, -0.1, RgbColor(255, 128, 0)},  // 127.5 goes to 128
      {0, 0, 1, RgbColor(0, 0, 255)},
      {nan, 0.1, 2.5 / 255, RgbColor(0, 26, 2)},  // NaN counts as 0; 2.5 goes to 2
      {1e300, -1e300, 0.2, RgbColor(255, 0, 51)},
  };
  for (const auto& c : cases) EXPECT_EQ(cm.RGBToColor(c.r, c.g, c.b), c.want) << c.r << ' ' << c.g << ' ' << c.b;
}

TEST(ColorManager, LabToRgb) {
  TPDFSimpleColorManager cm;
  const struct {
    double l, a, b, r, g, bl;
  } cases[] = {
      {100, 0, 0, 1, 1, 1},
      {0, 0, 0, 0, 0, 0},
      {150, 0, 0, 1, 1, 1},                       // L* above 100 is 100
      {50, 0, 0, 0.4663, 0.4663, 0.4663},         // mid grey
  };
  for (const auto& c : cases) {
    double r, g, b;
    cm.LabToRGB(c.l, c.a, c.b, r, g, b);
    EXPECT_NEAR(r, c.r, 2e-3) << c.l << ' ' << c.a << ' ' << c.b;
    EXPECT_NEAR(g, c.g, 2e-3) << c.l << ' ' << c.a << ' ' << c.b;
    EXPECT_NEAR(b, c.bl, 2e-3) << c.l << ' ' << c.a << ' ' << c.b;
  }
  // a* beyond the range is the range's end.
  double r1, g1, b1, r2, g2, b2;
  cm.LabToRGB(50, 200, 0, r1, g1, b1);
  cm.LabToRGB(50, 127, 0, r2, g2, b2);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(g1, g2);
  EXPECT_EQ(b1, b2);
  // With a* limited to -20..20, a* 127 is cut to 20; only red and green are compared.
  SetLabRanges(cm, -20, 20, -128, 127);
  cm.LabToRGB(50, 127, 0, r1, g1, b1);
  cm.LabToRGB(50, 20, 0, r2, g2, b2);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(g1, g2);
}

TEST(ColorManager, WhitePointAcceptedOnlyWithUnitY) {
  TPDFSimpleColorManager cm;
  EXPECT_TRUE(SetWhitePoint(cm, 0.9642, 1, 0.8249));
  EXPECT_EQ(cm.Xw, 0.9642);
  EXPECT_EQ(cm.Zw, 0.8249);
  const double bad[][3] = {{0.9, 0.9, 0.8}, {0, 1, 0.8}, {0.9, 1, -1}, {std::nan(""), 1, 1}};
  for (const auto& w : bad) {
    // A good point is set before each bad one, and the refusal must leave the default (0.9505, 1,
    // 1.089) rather than that good point.
    SetWhitePoint(cm, 0.9642, 1, 0.8249);
    EXPECT_FALSE(SetWhitePoint(cm, w[0], w[1], w[2]));
    EXPECT_EQ(cm.Xw, 0.9505);
    EXPECT_EQ(cm.Yw, 1.0);
    EXPECT_EQ(cm.Zw, 1.089);
  }
}
