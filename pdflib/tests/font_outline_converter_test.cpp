/*
 * Checks the outlines that the vector converter produces for installed fonts. With its default
 * font it must give a letter O two closed contours and a space an advance but no contours. With
 * DejaVu Sans at 750 points, its cubic curves must be the rasterizer's quadratic arcs of the same
 * glyph raised to degree three. The third test walks the rasterizer's recorded path commands
 * alongside the converter's contours, segment by segment.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pdflib/fonts/TTFToVectorConverter.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "support/RecordingCanvas.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

// A segment is either a line or a spline; both alternatives carry End.
TFontPoint EndOf(const TFontSegment& s) {
  return std::visit([](const auto& v) { return v.End; }, s);
}

TEST(OutlineConverter, LetterOHasTwoClosedContours) {
  TTTFToVectorConverter converter;
  EXPECT_EQ(converter.Font().Name, "Arial");
  EXPECT_EQ(converter.Font().Size, 28);
  converter.ConvertChar(u'O');
  ASSERT_EQ(converter.Contours.StartPoints.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_FALSE(converter.Contours.Parts[i].empty());
    // A closed contour's last segment ends exactly where the contour started.
    const TFontPoint end = EndOf(converter.Contours.Parts[i].back());
    EXPECT_NEAR(end.X, converter.Contours.StartPoints[i].X, 1e-9);
    EXPECT_NEAR(end.Y, converter.Contours.StartPoints[i].Y, 1e-9);
  }
  // 28 points at 96 dots per inch: an em of 37.33 pixels; O is about three quarters of it.
  EXPECT_NEAR(converter.AdvanceWidth, 29, 2);
}

TEST(OutlineConverter, SpaceHasNoContoursButAnAdvance) {
  TTTFToVectorConverter converter;
  converter.ConvertChar(u' ');
  EXPECT_TRUE(converter.Contours.StartPoints.empty());
  EXPECT_GT(converter.AdvanceWidth, 0);
}

// The converter's cubic curves are the rasterizer's quadratic arcs of the same installed font
// raised by (P + 2Q)/3 and (E + 2Q)/3; an em of 750 points makes both 1000 units.
TEST(OutlineConverter, CubicCurvesAreTheQuadraticArcsRaised) {
  TInstalledFontSpec font;
  font.Name = "DejaVu Sans";
  font.Size = 750;
  TTTFToVectorConverter converter;
  converter.SetFont(font);
  converter.ConvertChar(u'S');
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.Font() = font;
  rasterizer.LoadInstalledFont();
  RecordingCanvas canvas;
  ASSERT_TRUE(rasterizer.DrawGlyph(canvas, kIdentityMatrix, "S", 0, 0));

  // The loop keeps the pen position in px and py because each raised control point depends on the
  // arc's start point.
  std::size_t segment = 0, contour = 0, quads = 0;
  double px = 0, py = 0;
  for (const CanvasCommand& c : canvas.Commands) {
    if (c.Kind == 'M') {
      ASSERT_LT(contour, converter.Contours.StartPoints.size());
      EXPECT_NEAR(converter.Contours.StartPoints[contour].X, c.Args[0], 1e-6);
      ++contour;
      segment = 0;
      px = c.Args[0];
      py = c.Args[1];
      continue;
    }
    if (c.Kind == 'Z') continue;
    // contour was already advanced at the M that opened this contour, hence the minus one.
    const auto& part = converter.Contours.Parts[contour - 1];
    ASSERT_LT(segment, part.size());
    const TFontSegment& s = part[segment++];
    if (c.Kind == 'Q') {
      ++quads;
      const auto* spline = std::get_if<TFontSpline>(&s);
      ASSERT_NE(spline, nullptr);
      const double qx = c.Args[0], qy = c.Args[1], ex = c.Args[2], ey = c.Args[3];
      // For example a start of (0, 0) and a quadratic control of (30, 60) must give a first cubic
      // control of (20, 40).
      EXPECT_NEAR(spline->Control1.X, (px + 2 * qx) / 3, 1e-6);
      EXPECT_NEAR(spline->Control1.Y, (py + 2 * qy) / 3, 1e-6);
      EXPECT_NEAR(spline->Control2.X, (ex + 2 * qx) / 3, 1e-6);
      EXPECT_NEAR(spline->Control2.Y, (ey + 2 * qy) / 3, 1e-6);
      px = ex;
      py = ey;
    } else {
      ASSERT_NE(std::get_if<TFontLine>(&s), nullptr);
      px = c.Args[0];
      py = c.Args[1];
    }
    EXPECT_NEAR(EndOf(s).X, px, 1e-6);
    EXPECT_NEAR(EndOf(s).Y, py, 1e-6);
  }
  // Every converter contour must have matched a move command, with none left over.
  EXPECT_EQ(contour, converter.Contours.StartPoints.size());
  // More than four quadratic arcs proves that the S really used curves and that the checks above
  // ran.
  EXPECT_GT(quads, 4u);
}

}  // namespace
