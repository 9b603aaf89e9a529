/*
 * Checks the page canvas TPDFPintoro and its helpers: matrix products, shape replay, colour
 * packing, encoder lookup, clip identifiers, images, glyph masks, soft masks and direct pixel
 * drawing. One scene is written once as a list of Op steps; ToContent turns it into PDF content
 * for the pdftoppm reference, and Draw plays the same steps on the canvas, turning y upward into y
 * downward. Most tests draw onto a TPDFPageSurface and read pixels back, with colours packed red
 * in the low byte by Rgb. Tests that need pdftoppm or ghostscript skip when the tool is missing,
 * and the last test draws every case both with direct drawing on and off and needs the same
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/canvas/GenericShape.h"
#include "pdflib/canvas/Matrix.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "render_test_support.h"

using namespace orvane::pdf;

namespace {

// Red is the low byte, then green, then blue: Rgb(10, 20, 30) is 0x1E140A. Red, Green and Blue
// take the bytes back out.
std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r | g << 8 | b << 16); }

int Red(std::uint32_t c) { return c & 0xFF; }
int Green(std::uint32_t c) { return c >> 8 & 0xFF; }
int Blue(std::uint32_t c) { return c >> 16 & 0xFF; }

// Records what reaches the canvas slots.
class PathRecordingPintoro : public TPDFPintoro {
 public:
  // Each call is stored as a code (1 move, 2 line, 3 curve, 5 close, 7 fill) followed by its
  // coordinates, so a test compares one vector of vectors.
  void MoveTo(double x, double y) override { calls.push_back({1, x, y}); }
  void LineTo(double x, double y) override { calls.push_back({2, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    calls.push_back({3, x1, y1, x2, y2, x3, y3});
  }
  void ClosePath() override { calls.push_back({5}); }
  void Fill() override { calls.push_back({7}); }
  std::vector<std::vector<double>> calls;
};

// A page-sized scene told once and drawn two ways: onto the canvas and as PDF content.
struct Op {
  // Each kind maps to one PDF operator in ToContent and to one canvas step in Draw; a holds the
  // operator's numbers in PDF order.
  enum Kind { kFillRgb, kStrokeRgb, kWidth, kCap, kJoin, kDash, kMove, kLine, kCurve, kClose, kFill, kEoFill,
              kStroke, kClip, kSave, kRestore, kHalfOpacity, kFullOpacity } kind;
  std::vector<double> a;
};

// Side of the page in points, and in pixels, since the reference is rendered at 72 dpi.
constexpr int kPage = 200;

void Pentagram(std::vector<Op>& ops, double cx, double cy, double r) {
  for (int i = 0; i < 5; ++i) {
    // Steps of 4π/5 visit every second corner of a pentagon, so the five lines cross and leave a
    // pentagon in the middle that the two fill rules treat differently; the first point is at the
    // top.
    const double angle = M_PI / 2 + i * 4 * M_PI / 5;
    ops.push_back({i == 0 ? Op::kMove : Op::kLine, {cx + r * std::cos(angle), cy + r * std::sin(angle)}});
  }
  ops.push_back({Op::kClose, {}});
}

void Circle(std::vector<Op>& ops, double cx, double cy, double r) {
  // 0.5523 r is the usual control distance for a cubic that follows a quarter circle.
  const double k = 0.5523 * r;
  // Four quarter curves from the rightmost point, anticlockwise with y upward.
  ops.push_back({Op::kMove, {cx + r, cy}});
  ops.push_back({Op::kCurve, {cx + r, cy + k, cx + k, cy + r, cx, cy + r}});
  ops.push_back({Op::kCurve, {cx - k, cy + r, cx - r, cy + k, cx - r, cy}});
  ops.push_back({Op::kCurve, {cx - r, cy - k, cx - k, cy - r, cx, cy - r}});
  ops.push_back({Op::kCurve, {cx + k, cy - r, cx + r, cy - k, cx + r, cy}});
  ops.push_back({Op::kClose, {}});
}

void Rect(std::vector<Op>& ops, double x0, double y0, double x1, double y1) {
  ops.push_back({Op::kMove, {x0, y0}});
  ops.push_back({Op::kLine, {x1, y0}});
  ops.push_back({Op::kLine, {x1, y1}});
  ops.push_back({Op::kLine, {x0, y1}});
  ops.push_back({Op::kClose, {}});
}

// Coordinates are PDF points with y upward; Draw flips them for the canvas.
std::vector<Op> Scene() {
  std::vector<Op> ops;
  ops.push_back({Op::kFillRgb, {1, 0, 0}});
  Pentagram(ops, 50, 165, 30);
  // Even-odd leaves the star's middle unpainted; the non-zero fill of the second star paints it.
  // The probes at (50, 165) and (150, 165) check both.
  ops.push_back({Op::kEoFill, {}});
  ops.push_back({Op::kFillRgb, {0, 0.6, 0}});
  Pentagram(ops, 150, 165, 30);
  ops.push_back({Op::kFill, {}});
  // Caps.
  ops.push_back({Op::kStrokeRgb, {0, 0, 1}});
  ops.push_back({Op::kWidth, {10}});
  for (int cap = 0; cap < 3; ++cap) {
    ops.push_back({Op::kCap, {double(cap)}});
    ops.push_back({Op::kMove, {20.0 + 60 * cap, 90}});
    ops.push_back({Op::kLine, {50.0 + 60 * cap, 90}});
    ops.push_back({Op::kStroke, {}});
  }
  // Joins.
  ops.push_back({Op::kCap, {0}});
  ops.push_back({Op::kWidth, {8}});
  // A V for each join, miter, round and bevel; the probes sit at its tip.
  for (int join = 0; join < 3; ++join) {
    ops.push_back({Op::kJoin, {double(join)}});
    ops.push_back({Op::kMove, {20.0 + 60 * join, 20}});
    ops.push_back({Op::kLine, {35.0 + 60 * join, 55}});
    ops.push_back({Op::kLine, {50.0 + 60 * join, 20}});
    ops.push_back({Op::kStroke, {}});
  }
  // A dash of 4 and a gap of 2 pen widths.
  ops.push_back({Op::kWidth, {3}});
  // Dash and gap in pen widths: ToContent multiplies them by the width in force (3) for PDF, while
  // Draw passes 4 and 2 to SetDash unchanged, so the two pictures agree only if SetDash counts in
  // pen widths.
  ops.push_back({Op::kDash, {4, 2}});
  ops.push_back({Op::kMove, {10, 70}});
  ops.push_back({Op::kLine, {190, 70}});
  ops.push_back({Op::kStroke, {}});
  // An empty array turns dashing off again for what follows.
  ops.push_back({Op::kDash, {}});
  // Nested clips: a band, then a circle inside it; after the inner restore the band alone.
  ops.push_back({Op::kSave, {}});
  Rect(ops, 60, 100, 140, 130);
  // The band clip holds until the outer restore; the circle inside it is saved and restored on its
  // own.
  ops.push_back({Op::kClip, {}});
  ops.push_back({Op::kSave, {}});
  Circle(ops, 100, 115, 20);
  ops.push_back({Op::kClip, {}});
  ops.push_back({Op::kFillRgb, {1, 0, 1}});
  // A fill of the whole page shows only where both clips let it through: a magenta disc.
  Rect(ops, 0, 0, 200, 200);
  ops.push_back({Op::kFill, {}});
  ops.push_back({Op::kRestore, {}});
  ops.push_back({Op::kFillRgb, {0, 0, 0}});
  // After the inner restore the band 102 to 106 is clipped by the outer rectangle alone, 60 to 140
  // across.
  Rect(ops, 0, 102, 200, 106);
  ops.push_back({Op::kFill, {}});
  ops.push_back({Op::kRestore, {}});
  // Half-opaque yellow over the joins.
  ops.push_back({Op::kHalfOpacity, {}});
  ops.push_back({Op::kFillRgb, {1, 1, 0}});
  Rect(ops, 5, 30, 195, 45);
  ops.push_back({Op::kFill, {}});
  ops.push_back({Op::kFullOpacity, {}});
  return ops;
}

// Numbers come from std::to_string, six decimals each, then a space, before the operator.
std::string ToContent(const std::vector<Op>& ops) {
  std::string out;
  std::vector<double> dash;
  const auto num = [](double v) { return std::to_string(v) + " "; };
  // The line width in force; PDF starts it at 1, and the dash lengths are scaled by it.
  double width = 1;
  for (const auto& op : ops) {
    std::string args;
    for (double v : op.a) args += num(v);
    switch (op.kind) {
      case Op::kFillRgb: out += args + "rg\n"; break;
      case Op::kStrokeRgb: out += args + "RG\n"; break;
      case Op::kWidth: width = op.a[0]; out += args + "w\n"; break;
      // Cap and join are written as whole numbers, as the J and j operators take them.
      case Op::kCap: out += std::to_string(static_cast<int>(op.a[0])) + " J\n"; break;
      case Op::kJoin: out += std::to_string(static_cast<int>(op.a[0])) + " j\n"; break;
      case Op::kDash: {
        out += "[";
        for (double v : op.a) out += num(v * width);
        out += "] 0 d\n";
        break;
      }
      case Op::kMove: out += args + "m\n"; break;
      case Op::kLine: out += args + "l\n"; break;
      case Op::kCurve: out += args + "c\n"; break;
      case Op::kClose: out += "h\n"; break;
      case Op::kFill: out += "f\n"; break;
      case Op::kEoFill: out += "f*\n"; break;
      case Op::kStroke: out += "S\n"; break;
      // W n: the path becomes the clip and is not painted.
      case Op::kClip: out += "W n\n"; break;
      case Op::kSave: out += "q\n"; break;
      case Op::kRestore: out += "Q\n"; break;
      case Op::kHalfOpacity: out += "/Half gs\n"; break;
      case Op::kFullOpacity: out += "/Full gs\n"; break;
    }
  }
  return out;
}

// open records whether a path is being built, so NewPath is called only at the first move and
// later moves add subpaths to the same path; any paint or clip ends the path.
void Draw(TPDFPintoro& c, const std::vector<Op>& ops, int pageHeight = kPage) {
  const auto color = [](const std::vector<double>& a) {
    return Rgb(static_cast<int>(std::lround(a[0] * 255)), static_cast<int>(std::lround(a[1] * 255)),
               static_cast<int>(std::lround(a[2] * 255)));
  };
  bool open = false;
  std::vector<std::uint32_t> clips;
  // Canvas y runs downward from the top: PDF y = 165 becomes row 35 on a 200 high page.
  const auto y = [pageHeight](double v) { return pageHeight - v; };
  for (const auto& op : ops) {
    switch (op.kind) {
      case Op::kFillRgb: c.FillColor = color(op.a); break;
      case Op::kStrokeRgb: c.StrokeColor = color(op.a); break;
      case Op::kWidth: c.PenWidth = op.a[0]; break;
      case Op::kCap: c.LineCap = static_cast<int>(op.a[0]); break;
      case Op::kJoin: c.LineJoin = static_cast<int>(op.a[0]); break;
      // SetDash takes floats, so the doubles are converted.
      case Op::kDash: c.SetDash(std::vector<float>(op.a.begin(), op.a.end()), 0); break;
      case Op::kMove:
        if (!open) c.NewPath();
        open = true;
        c.MoveTo(op.a[0], y(op.a[1]));
        break;
      case Op::kLine: c.LineTo(op.a[0], y(op.a[1])); break;
      case Op::kCurve: c.CurveTo(op.a[0], y(op.a[1]), op.a[2], y(op.a[3]), op.a[4], y(op.a[5])); break;
      case Op::kClose: c.ClosePath(); break;
      // Fill mode 1 for the non-zero fill and 2 for even-odd, set just before each fill, as the
      // scene mixes them.
      case Op::kFill: c.SetFillMode(1); c.Fill(); open = false; break;
      case Op::kEoFill: c.SetFillMode(2); c.Fill(); open = false; break;
      case Op::kStroke: c.Stroke(); open = false; break;
      // As with W n: the clip rule is set first, then the path ends without paint, which makes it
      // the clip.
      case Op::kClip: c.SetPendingClip(1); c.EndPathNoPaint(); open = false; break;
      // SaveClip's identifiers are kept on a stack, so each restore returns to the clip of its own
      // save, as q and Q nest.
      case Op::kSave: clips.push_back(c.SaveClip()); break;
      case Op::kRestore: c.RestoreClip(clips.back()); clips.pop_back(); break;
      // Fill and stroke opacity together, as /Half and /Full set both ca and CA.
      case Op::kHalfOpacity: c.FillOpacity = c.StrokeOpacity = 0.5; break;
      case Op::kFullOpacity: c.FillOpacity = c.StrokeOpacity = 1; break;
    }
  }
}

// Fills the square (x0, y0)-(x1, y1) in color.
void FillSquare(TPDFPintoro& canvas, double x0, double y0, double x1, double y1, std::uint32_t color) {
  canvas.FillColor = color;
  canvas.NewPath();
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y0);
  canvas.LineTo(x1, y1);
  canvas.LineTo(x0, y1);
  canvas.Fill();
}

// Enabled = 1 asks for the full-quality canvas; the tests check that Mode() then reports 2.
TGDIPlusSettings FullQuality() {
  TGDIPlusSettings s;
  s.Enabled = 1;
  return s;
}

// A white page of width x height with a full-quality canvas on it.
struct WhitePage {
  // EXPECT, not ASSERT, because a constructor cannot leave the test early.
  WhitePage(int width, int height) {
    EXPECT_TRUE(surface.SetSize(width, height));
    surface.FillWhite();
    canvas.AttachCanvasGDIPlus(surface, FullQuality());
  }
  TPDFPageSurface surface;
  TPDFPintoro canvas;
};

}  // namespace

TEST(Canvas, MatrixProductAndPoint) {
  const TPDFMatrix m{2, 0, 0, 3, 10, 20}, n{0, 1, -1, 0, 5, 0};
  TPDFMatrix r;
  // m scales by 2 and 3 and moves by (10, 20): the point (1, 1) goes to (12, 23) before n turns
  // it.
  MultiplyMatrix(r, m, n);
  double x, y;
  TransformPoint(r, 1, 1, x, y);
  double mx, my, nx, ny;
  TransformPoint(m, 1, 1, mx, my);
  TransformPoint(n, mx, my, nx, ny);
  EXPECT_EQ(x, nx);  // m × n applies m first
  EXPECT_EQ(y, ny);
  TPDFMatrix alias = n;
  // The result is the same object as the second operand, so the product must read both inputs
  // before it writes.
  MultiplyMatrix(alias, m, alias);
  EXPECT_EQ(alias, r);
}

TEST(Canvas, ReplayedShapeGoesThroughTheMatrix) {
  TPDFGenericShape shape;
  shape.MoveTo(1, 2);
  shape.LineTo(3, 4);
  shape.CurveTo(0, 0, 1, 1, 2, 2);
  shape.ClosePath();
  PathRecordingPintoro canvas;
  ReplayShape(canvas, shape, {2, 0, 0, 2, 10, 10});
  // Scale 2 and move 10 both ways: (1, 2) becomes (12, 14), and (3, 4) becomes (16, 18).
  const std::vector<std::vector<double>> want = {{1, 12, 14}, {2, 16, 18}, {3, 10, 10, 12, 12, 14, 14}, {5}};
  EXPECT_EQ(canvas.calls, want);
}

TEST(Canvas, QuadraticBecomesCubicAtTwoThirds) {
  PathRecordingPintoro canvas;
  // The qualified call runs the base MoveTo, which sets the current point without being recorded,
  // so the one recorded call is the curve.
  canvas.TPDFPintoro::MoveTo(0, 0);
  canvas.QuadCurveTo(3, 3, 6, 0);
  ASSERT_EQ(canvas.calls.size(), 1u);
  // Each control point lies two thirds of the way from an end to the quadratic's control point (3,
  // 3): (0, 0) gives (2, 2), and (6, 0) gives (4, 2).
  const std::vector<double> want{3, 2, 2, 4, 2, 6, 0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(canvas.calls[0][i], want[i], 1e-12) << i;
}

TEST(Canvas, ArgbAlphaRoundsHalvesToEven) {
  // 0.5 x 255 is 127.5, which rounds to the even 128 = 0x80. Alpha goes in the top byte, and red
  // moves from the low byte to the third.
  EXPECT_EQ(ColorToARGB(Rgb(255, 0, 0), 0.5), 0x80FF0000u);
  EXPECT_EQ(ColorToARGB(Rgb(1, 2, 3), 1), 0xFF010203u);
  // Opacity above 1 counts as 1, and NaN counts as 0 on the next line.
  EXPECT_EQ(ColorToARGB(Rgb(1, 2, 3), 7), 0xFF010203u);
  EXPECT_EQ(ColorToARGB(Rgb(1, 2, 3), NAN), 0x00010203u);
}

TEST(Canvas, EncodersByExactMimeType) {
  TPDFClassId id{};
  EXPECT_TRUE(FindImageEncoder(u"image/png", id));
  EXPECT_EQ(id, kPngEncoderClassId);
  EXPECT_TRUE(FindImageEncoder(u"image/bmp", id));
  EXPECT_EQ(id, kBmpEncoderClassId);
  // The MIME type must match exactly: capitals do not match, and a type with no encoder is not
  // found.
  EXPECT_FALSE(FindImageEncoder(u"IMAGE/PNG", id));
  EXPECT_FALSE(FindImageEncoder(u"image/jpeg", id));
  EXPECT_EQ(LoadGdiPlus(u""), kGdiPlusReady);
}

TEST(Canvas, SaveClipKeepsItsIdentifierUntilTheClipChanges) {
  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(20, 20));
  TPDFPintoro c;
  // 0 stands for no identifier: without a surface there is no clip to save.
  EXPECT_EQ(c.SaveClip(), 0u);  // nothing attached
  c.AttachCanvasGDIPlus(surface, FullQuality());
  ASSERT_EQ(c.Mode(), 2);
  const auto first = c.SaveClip();
  EXPECT_NE(first, 0u);
  // Saving twice with no clip change gives the same identifier; a new clip gives a new one, and a
  // restore brings back the old one.
  EXPECT_EQ(c.SaveClip(), first);
  c.NewPath();
  c.MoveTo(0, 0);
  c.LineTo(10, 0);
  c.LineTo(10, 10);
  c.ClosePath();
  c.SetPendingClip(1);
  c.EndPathNoPaint();
  const auto second = c.SaveClip();
  EXPECT_NE(second, first);
  EXPECT_EQ(c.SaveClip(), second);
  c.RestoreClip(first);
  EXPECT_EQ(c.SaveClip(), first);
}

// The scene drawn in full-quality mode against the same shapes as a PDF page rendered by
// pdftoppm: the mean difference over all channels stays below 1.5 levels of 255, and probes
// inside each feature agree.
TEST(Canvas, FullQualitySceneMatchesAReferenceRenderer) {
  const auto ops = Scene();
  // The Half and Full graphics states are defined here for the /Half and /Full names that
  // ToContent writes.
  const std::string pdf = rendertest::OnePagePdf(
      "/MediaBox [0 0 200 200]", ToContent(ops), "",
      "<< /ExtGState << /Half << /ca 0.5 /CA 0.5 >> /Full << /ca 1 /CA 1 >> >> >>");
  const auto reference = rendertest::Pdftoppm(rendertest::WriteTemp("canvas_scene.pdf", pdf), 72);
  // Pdftoppm returns width 0 when the tool could not be run.
  if (reference.width == 0) GTEST_SKIP() << "pdftoppm is not available";
  ASSERT_EQ(reference.width, kPage);
  ASSERT_EQ(reference.height, kPage);

  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(kPage, kPage));
  surface.FillWhite();
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, FullQuality());
  ASSERT_EQ(canvas.Mode(), 2);
  Draw(canvas, ops);

  double total = 0;
  for (int y = 0; y < kPage; ++y) {
    for (int x = 0; x < kPage; ++x) {
      const std::uint32_t c = surface.PixelColor(x, y);
      // The reference is rows of three bytes per pixel, red first, top row first.
      const unsigned char* r = &reference.rgb[3 * (static_cast<std::size_t>(y) * kPage + x)];
      total += std::abs(Red(c) - r[0]) + std::abs(Green(c) - r[1]) + std::abs(Blue(c) - r[2]);
    }
  }
  // The sum over all three channels of 200 x 200 pixels is divided by 120,000 values.
  const double mean = total / (3.0 * kPage * kPage);
  EXPECT_LT(mean, 1.5);
  std::printf("mean difference from the reference: %.3f of 255\n", mean);

  const struct {
    const char* what;
    int x, y;  // PDF points, y upward
  } probes[] = {
      {"even-odd star's hole", 50, 165},     {"non-zero star's centre", 150, 165}, {"butt cap's end", 52, 90},
      {"round cap's end", 113, 90},          {"square cap's end", 173, 90},        {"miter join's tip", 35, 60},
      {"bevel join's cut", 155, 60},         {"dash", 16, 70},                     {"gap", 24, 70},
      {"inner clip", 100, 115},              {"outside inner clip", 70, 125},      {"band after restore", 70, 104},
      {"band outside outer clip", 150, 104}, {"half-opaque yellow over blue", 35, 40},
      {"half-opaque yellow on white", 60, 42},
  };
  for (const auto& p : probes) {
    // Probes are in PDF points with y upward: the star probe at y = 165 reads row 35.
    const int px = p.x, py = kPage - p.y;
    const std::uint32_t c = surface.PixelColor(px, py);
    const unsigned char* r = &reference.rgb[3 * (static_cast<std::size_t>(py) * kPage + px)];
    // 40 levels per channel allows for edge smoothing that differs between the two renderers while
    // still telling a feature's colour from its background.
    EXPECT_NEAR(Red(c), r[0], 40) << p.what;
    EXPECT_NEAR(Green(c), r[1], 40) << p.what;
    EXPECT_NEAR(Blue(c), r[2], 40) << p.what;
  }
}

TEST(Canvas, PlainModeFillsWithTwoLevelsOnly) {
  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(60, 60));
  surface.FillWhite();
  TPDFPintoro canvas;
  canvas.AttachCanvas(surface);
  // AttachCanvas without settings gives the plain mode, 1.
  ASSERT_EQ(canvas.Mode(), 1);
  std::vector<Op> ops;
  ops.push_back({Op::kFillRgb, {0, 0, 0}});
  Circle(ops, 30, 30, 22.3);
  ops.push_back({Op::kFill, {}});
  // In plain mode the half opacity is ignored, so the square must come out black too.
  ops.push_back({Op::kHalfOpacity, {}});  // plain mode has no opacity
  Rect(ops, 0, 0, 10, 10);
  ops.push_back({Op::kFill, {}});
  Draw(canvas, ops, 60);
  int black = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t c = surface.PixelColor(x, y);
      // No pixel may be a blend: plain mode paints every pixel fully or not at all.
      ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << ',' << y << ": " << std::hex << c;
      black += c == 0;
    }
  }
  // π x 22.3² is about 1562, plus the 10 x 10 square; the bound leaves room for edge pixels.
  EXPECT_GT(black, 1400);  // about π × 22.3² + 100
}

TEST(Canvas, ForcedBindingFailureFallsBackToPlainMode) {
  for (int status : {kGdiPlusLoadFailed, kGdiPlusEntriesMissing}) {
    // ForceGdiPlusStatusForTests makes binding report this failure; attaching must then fall back
    // to the plain mode, in which image conversion and clip identifiers are not available.
    ForceGdiPlusStatusForTests(status);
    TPDFPageSurface surface;
    ASSERT_TRUE(surface.SetSize(10, 10));
    TPDFPintoro canvas;
    canvas.AttachCanvasGDIPlus(surface, FullQuality());
    EXPECT_EQ(canvas.Mode(), 1) << status;
    std::string out;
    EXPECT_FALSE(canvas.ConvertImageStream("BM", out, kPngEncoderClassId));
    EXPECT_EQ(canvas.SaveClip(), 0u);
  }
  // Status 0 undoes the forced failure, so later tests bind normally.
  ForceGdiPlusStatusForTests(0);
}

TEST(Canvas, InvalidValuesNeverDisableTheCanvas) {
  struct Case {
    const char* what;
    void (*damage)(TPDFPintoro&);
  } cases[] = {
      {"NaN points", [](TPDFPintoro& c) {
         c.NewPath();
         c.MoveTo(NAN, 3);
         c.LineTo(5, INFINITY);
         c.CurveTo(1, 2, NAN, 4, 5, 6);
         c.Fill();
       }},
      {"huge points", [](TPDFPintoro& c) {
         c.NewPath();
         c.MoveTo(-1e300, -1e300);
         c.LineTo(1e300, 5);
         c.LineTo(5, 1e300);
         c.Stroke();
       }},
      {"all-zero dash", [](TPDFPintoro& c) {
         c.SetDash({0, 0}, 0);
         c.NewPath();
         c.MoveTo(0, 15);
         c.LineTo(30, 15);
         c.Stroke();
       }},
      {"negative dash", [](TPDFPintoro& c) {
         c.SetDash({3, -1}, NAN);
         c.NewPath();
         c.MoveTo(0, 15);
         c.LineTo(30, 15);
         c.Stroke();
       }},
      {"bad pen", [](TPDFPintoro& c) {
         c.PenWidth = NAN;
         c.MiterLimit = -INFINITY;
         c.LineCap = 77;
         c.LineJoin = -5;
         c.NewPath();
         c.MoveTo(0, 15);
         c.LineTo(30, 16);
         c.LineTo(0, 17);
         c.Stroke();
       }},
      {"singular image", [](TPDFPintoro& c) {
         TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
         // A picture drawn zero points wide; below, a matrix of all ones squashes it to a line,
         // and NaN poisons its first entry.
         c.DrawBitmap(bitmap, 0, 0, 0, 30);
         const double collapsed[6] = {1, 1, 1, 1, 1, 1};
         MemoryStream bmp;
         bitmap.SaveToStream(bmp);
         c.DrawImageStreamMatrix(bmp.Data(), collapsed);
         const double nan[6] = {NAN, 0, 1, 0, 0, 1};
         c.DrawImageStreamMatrix(bmp.Data(), nan);
       }},
  };
  for (const auto& c : cases) {
    WhitePage page(30, 30);
    page.canvas.PenWidth = 2;
    c.damage(page.canvas);
    // A fill afterwards must still reach the page.
    FillSquare(page.canvas, 20, 20, 30, 30, Rgb(0, 0, 255));
    EXPECT_EQ(page.surface.PixelColor(25, 25), Rgb(0, 0, 255)) << c.what;
  }
}

TEST(Canvas, DashesThatCannotDrawAreSolid) {
  // Zero total length, a negative part and a NaN part cannot make a dash pattern; each must stroke
  // a solid line, so every pixel along row 5 is expected to be 0.
  for (const std::vector<float>& dash : {std::vector<float>{0, 0}, {2, -1}, {NAN, 1}}) {
    WhitePage page(40, 10);
    TPDFPintoro& canvas = page.canvas;
    TPDFPageSurface& surface = page.surface;
    canvas.PenWidth = 4;
    canvas.SetDash(dash, 0);
    canvas.NewPath();
    canvas.MoveTo(0, 5);
    canvas.LineTo(40, 5);
    canvas.Stroke();
    for (int x = 0; x < 40; ++x) ASSERT_EQ(surface.PixelColor(x, 5), 0u) << x << " dash " << dash[0] << ',' << dash[1];
  }
}

TEST(Canvas, ImagesOfEveryFormatDrawThroughThreePoints) {
  // A 2 x 2 picture: red, green / blue, white.
  TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
  bitmap.SetPixelColor(0, 0, Rgb(255, 0, 0));
  bitmap.SetPixelColor(1, 0, Rgb(0, 255, 0));
  bitmap.SetPixelColor(0, 1, Rgb(0, 0, 255));
  bitmap.SetPixelColor(1, 1, Rgb(255, 255, 255));
  MemoryStream bmpStream;
  ASSERT_TRUE(bitmap.SaveToStream(bmpStream));
  const std::string bmp = bmpStream.Data();

  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(40, 40));
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, FullQuality());
  std::string png;
  ASSERT_TRUE(canvas.ConvertImageStream(bmp, png, kPngEncoderClassId));
  // Bytes 1 to 3 of the PNG signature spell PNG.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  std::string bmpAgain;
  ASSERT_TRUE(canvas.ConvertImageStream(png, bmpAgain, canvas.BmpEncoder));
  EXPECT_EQ(bmpAgain.substr(0, 2), "BM");
  std::string none;
  EXPECT_FALSE(canvas.ConvertImageStream("not a picture", none, kPngEncoderClassId));
  // A class id of all zeros names no encoder, so the conversion must fail.
  EXPECT_FALSE(canvas.ConvertImageStream(png, none, TPDFClassId{}));
  // A file shorter than the rows its header promises is damaged.
  EXPECT_FALSE(canvas.ConvertImageStream(bmp.substr(0, bmp.size() - 4), none, kPngEncoderClassId));
  std::string tall = bmp;
  // Byte 22 is the lowest byte of the info header's height, 14 + 8 bytes into the file.
  tall[22] = '\x40';  // 64 rows claimed, 2 present
  EXPECT_FALSE(canvas.ConvertImageStream(tall, none, kPngEncoderClassId));

  for (const std::string* stream : std::vector<const std::string*>{&bmp, &png, &bmpAgain}) {
    surface.FillWhite();
    // Turned a quarter: upper-left at (40, 0), upper-right at (40, 40), lower-left at (0, 0).
    const double points[6] = {40, 0, 40, 40, 0, 0};
    canvas.DrawImageStreamMatrix(*stream, points);
    EXPECT_EQ(surface.PixelColor(30, 10), Rgb(255, 0, 0));
    EXPECT_EQ(surface.PixelColor(30, 30), Rgb(0, 255, 0));
    EXPECT_EQ(surface.PixelColor(10, 10), Rgb(0, 0, 255));
    EXPECT_EQ(surface.PixelColor(10, 30), Rgb(255, 255, 255));
  }
  // The colour key leaves the blue and white pixels out.
  surface.FillWhite();
  FillSquare(canvas, 0, 0, 40, 40, Rgb(0, 0, 0));
  const double upright[6] = {0, 0, 40, 0, 0, 40};
  // Pixels whose channels all fall between the two colours are left out: blue (0, 0, 255) and
  // white qualify, while red and green have blue 0, below 200, and are drawn. The black square
  // underneath shows where nothing was drawn.
  canvas.DrawImageStreamColorKey(png, Rgb(0, 0, 200), Rgb(255, 255, 255), 2, 2, upright);
  EXPECT_EQ(surface.PixelColor(10, 10), Rgb(255, 0, 0));
  EXPECT_EQ(surface.PixelColor(30, 10), Rgb(0, 255, 0));
  EXPECT_EQ(surface.PixelColor(10, 30), 0u);
  EXPECT_EQ(surface.PixelColor(30, 30), 0u);
  // DrawImageStream and DrawBitmap fill a rectangle.
  surface.FillWhite();
  // Both calls fill the rectangle at x, y of width w and height h: the BMP covers 0 to 20, the
  // bitmap 20 to 40.
  canvas.DrawImageStream(bmp, false, 0, 0, 20, 20);
  canvas.DrawBitmap(bitmap, 20, 20, 20, 20);
  EXPECT_EQ(surface.PixelColor(5, 5), Rgb(255, 0, 0));
  EXPECT_EQ(surface.PixelColor(35, 35), Rgb(255, 255, 255));
  EXPECT_EQ(surface.PixelColor(25, 35), Rgb(0, 0, 255));
}

TEST(Canvas, ShrunkPicturesAreReadRowByRowAndDamagedOnesDrawNothing) {
  // 64 x 64 pixels, every eighth row black, as a one-bit BMP, a 24-bit BMP and a PNG.
  TBitmap stripes(64, 64, TPixelFormat::pf1bit);
  // Index 0 is black and index 1 white, so a byte of 0x00 makes a black row of eight pixels and
  // 0xFF a white one.
  stripes.Palette() = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
  for (int y = 0; y < 64; ++y) std::memset(stripes.ScanLine(y), y % 8 == 0 ? 0x00 : 0xFF, 8);
  MemoryStream oneBit;
  ASSERT_TRUE(stripes.SaveToStream(oneBit));
  WhitePage page(8, 8);
  std::string png, color;
  ASSERT_TRUE(page.canvas.ConvertImageStream(oneBit.Data(), png, kPngEncoderClassId));
  ASSERT_TRUE(page.canvas.ConvertImageStream(png, color, kBmpEncoderClassId));
  std::string lyingBmp = oneBit.Data();
  // Byte 22 is the lowest byte of the height, so the file now promises more rows than it holds.
  lyingBmp[22] = '\x7F';  // 127 rows claimed, 64 present
  std::string brokenPng = png;
  // Flipping bits in the middle of the file damages the compressed rows rather than the header.
  brokenPng[brokenPng.size() / 2] ^= 0x55;  // inside the compressed rows
  const struct {
    const char* name;
    std::string stream;
    bool drawn;
  } cases[] = {
      {"one-bit BMP", oneBit.Data(), true},
      {"24-bit BMP", color, true},
      {"PNG", png, true},
      {"BMP cut short", oneBit.Data().substr(0, oneBit.Data().size() - 100), false},
      {"BMP claiming more rows", lyingBmp, false},
      {"PNG cut short", png.substr(0, png.size() - 30), false},
      {"PNG with damaged rows", brokenPng, false},
  };
  for (const auto& c : cases) {
    page.surface.FillWhite();
    const double points[6] = {0, 0, 8, 0, 0, 8};
    page.canvas.DrawImageStreamMatrix(c.stream, points);
    // Each pixel covers one black row of eight: light gray.
    for (int y = 1; y < 7; ++y)
      for (int x = 1; x < 7; ++x) {
        const int red = static_cast<int>(page.surface.PixelColor(x, y) & 0xFF);
        if (c.drawn) EXPECT_NEAR(red, 223, 16) << c.name << " at " << x << "," << y;
        else EXPECT_EQ(red, 255) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(Canvas, OneBitRowsDrawAsTheirPixelsDo) {
  // 20 x 16 pixels of noise, the bits beyond each row's end set, as rows read on demand and as
  // a one-bit BMP; a 24-bit BMP of the same pixels is the reference.
  TBitmap noise(20, 16, TPixelFormat::pf1bit);
  noise.Palette() = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
  unsigned seed = 9;
  for (int y = 0; y < 16; ++y)
    for (int i = 0; i < 3; ++i) noise.ScanLine(y)[i] = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  // Bits for x = 20 to 23 lie past the row's end; setting them checks that they are never drawn.
  for (int y = 0; y < 16; ++y) noise.ScanLine(y)[2] |= 0x0F;
  MemoryStream oneBit;
  ASSERT_TRUE(noise.SaveToStream(oneBit));
  WhitePage page(42, 32);
  std::string color;
  ASSERT_TRUE(page.canvas.ConvertImageStream(oneBit.Data(), color, kBmpEncoderClassId));
  const TBitmap blank(20, 16, TPixelFormat::pf1bit);
  // The picture read from source; valid false voids the rows once they are read.
  const auto rows = [](const TBitmap& source, bool valid) {
    TPDFBitRows picture;
    picture.Width = 20, picture.Height = 16;
    picture.Colors[0] = 0, picture.Colors[1] = 0xFFFFFF;
    picture.ReadRows = [&source, valid](const std::function<void(const std::uint8_t*)>& sink) {
      for (int y = 0; y < 16; ++y) sink(source.ScanLine(y));
      return valid;
    };
    return picture;
  };
  const auto pixels = [&page] {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 42; ++x) all.push_back(page.surface.PixelColor(x, y));
    return all;
  };
  for (const double side : {5.0, 42.0}) {  // much smaller and larger than the picture
    SCOPED_TRACE(side);
    // The height keeps the picture's 16 to 20 proportion: 5 across gives 4 down.
    const double points[6] = {0, 0, side, 0, 0, side * 16 / 20};
    page.surface.FillWhite();
    // The 24-bit BMP of the same pixels draws the reference that the one-bit BMP and the bit rows
    // must match exactly.
    page.canvas.DrawImageStreamMatrix(color, points);
    const std::vector<std::uint32_t> reference = pixels();
    page.surface.FillWhite();
    page.canvas.DrawImageStreamMatrix(oneBit.Data(), points);
    EXPECT_EQ(pixels(), reference) << "one-bit BMP";
    page.surface.FillWhite();
    page.canvas.DrawBitRows(rows(noise, true), points);
    EXPECT_EQ(pixels(), reference) << "rows";
    // Rows voided after they were read draw as a picture of zero bits.
    page.surface.FillWhite();
    page.canvas.DrawBitRows(rows(noise, false), points);
    const std::vector<std::uint32_t> voided = pixels();
    page.surface.FillWhite();
    page.canvas.DrawBitRows(rows(blank, true), points);
    EXPECT_EQ(voided, pixels()) << "voided rows";
  }
}

TEST(Canvas, AdobeCmykJpegGoesThroughThePolynomial) {
  const std::string path = rendertest::TempPath("canvas_black.jpg");
  // Ghostscript writes an 8 x 8 JPEG of pure CMYK black.
  if (rendertest::Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=jpegcmyk", "-g8x8", "-sOutputFile=" + path,
                       "-c", "0 0 0 1 setcmykcolor clippath fill showpage"}) != 0)
    GTEST_SKIP() << "ghostscript is not available";
  const std::string jpeg = rendertest::ReadFile(path);
  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(8, 8));
  surface.FillWhite();
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, FullQuality());
  canvas.DrawImageStream(jpeg, false, 0, 0, 8, 8);
  const std::uint32_t c = surface.PixelColor(4, 4);
  // Without colour management the CMYK values go through the fixed polynomial, which gives this
  // dark gray rather than pure black.
  EXPECT_NEAR(Red(c), 35, 3);  // the polynomial's black (0.1373, 0.1216, 0.1255)
  EXPECT_NEAR(Green(c), 31, 3);
  EXPECT_NEAR(Blue(c), 32, 3);
  // With colour management the carried profile decides; it is still a dark colour.
  surface.FillWhite();
  canvas.DrawImageStream(jpeg, true, 0, 0, 8, 8);
  EXPECT_LT(Red(surface.PixelColor(4, 4)), 90);
  // Damaged data draws nothing.
  surface.FillWhite();
  // A JPEG cut short and one with a start marker followed by garbage must leave the page white.
  canvas.DrawImageStream(jpeg.substr(0, 200), false, 0, 0, 8, 8);
  canvas.DrawImageStream("\xFF\xD8\xFF garbage", false, 0, 0, 8, 8);
  EXPECT_EQ(surface.PixelColor(4, 4), 0xFFFFFFu);
}

TEST(Canvas, BitmapsOfEveryPixelFormatDraw) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap bitmap(2, 1, format);
    bitmap.SetPixelColor(0, 0, 0);
    bitmap.SetPixelColor(1, 0, Rgb(255, 255, 255));
    for (bool plain : {false, true}) {
      TPDFPageSurface surface;
      ASSERT_TRUE(surface.SetSize(20, 10));
      surface.FillWhite();
      TPDFPintoro canvas;
      if (plain) {
        canvas.AttachCanvas(surface);
      } else {
        canvas.AttachCanvasGDIPlus(surface, FullQuality());
      }
      // Red underneath shows where the bitmap did not draw.
      FillSquare(canvas, 0, 0, 20, 10, Rgb(255, 0, 0));
      // The picture starts 0.4 pixels in and ends 0.4 short; the pixels sampled lie well inside
      // each half.
      canvas.DrawBitmap(bitmap, 0.4, 0, 19.6, 10);
      EXPECT_EQ(surface.PixelColor(5, 5), 0u) << static_cast<int>(format) << ' ' << plain;
      EXPECT_EQ(surface.PixelColor(15, 5), 0xFFFFFFu) << static_cast<int>(format) << ' ' << plain;
    }
  }
}

TEST(Canvas, PagePictureReadsBackAsBlueGreenRedRows) {
  TPDFPageSurface surface;
  // A zero size is refused and leaves the surface empty.
  EXPECT_FALSE(surface.SetSize(0, 5));
  EXPECT_TRUE(surface.Empty());
  ASSERT_TRUE(surface.SetSize(3, 2));
  surface.FillWhite();
  TPDFPintoro canvas;
  canvas.AttachCanvas(surface);
  FillSquare(canvas, 1, 0, 2, 1, Rgb(10, 20, 30));
  std::uint8_t row[9];
  surface.CopyRowBGR(0, row);
  // CopyRowBGR writes blue, green and red per pixel: the painted pixel (10, 20, 30) reads 30, 20,
  // 10.
  const std::uint8_t want[9] = {255, 255, 255, 30, 20, 10, 255, 255, 255};
  EXPECT_TRUE(std::equal(row, row + 9, want));
  const TBitmap bitmap = surface.ToBitmap();
  ASSERT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.PixelColor(1, 0), Rgb(10, 20, 30));
  EXPECT_EQ(bitmap.PixelColor(1, 1), 0xFFFFFFu);
  std::string png;
  ASSERT_TRUE(surface.SaveToPNG(png));
  // PngSize reads width and height back from the encoded picture.
  EXPECT_EQ(rendertest::PngSize(png), std::make_pair(3, 2));
}

TEST(Canvas, GlyphMasksPaintWhatTheOutlinesFill) {
  // Glyph-like outlines in glyph units: a ring whose hole winds the other way, a pentagram
  // (non-zero fills its middle) and a curved drop; each drawn at several positions, once
  // filled as a path and once through a mask, must look the same.
  TPDFGenericShape ring;
  ring.MoveTo(0, 0), ring.LineTo(12, 0), ring.LineTo(12, 12), ring.LineTo(0, 12), ring.ClosePath();
  // The hole runs the other way round from the outside, so the non-zero fill leaves it empty.
  ring.MoveTo(3, 3), ring.LineTo(3, 9), ring.LineTo(9, 9), ring.LineTo(9, 3), ring.ClosePath();
  TPDFGenericShape star;
  for (int i = 0; i < 5; ++i) {
    const double angle = M_PI / 2 + i * 4 * M_PI / 5;
    if (i == 0) star.MoveTo(8 + 8 * std::cos(angle), 8 + 8 * std::sin(angle));
    else star.LineTo(8 + 8 * std::cos(angle), 8 + 8 * std::sin(angle));
  }
  TPDFGenericShape drop;
  // The drop ends with a quadratic, which the shape holds as a curve too.
  drop.MoveTo(0, 0), drop.CurveTo(20, 0, 14, 14, 4, 16), drop.QuadCurveTo(-4, 8, 0, 0);
  // A slanted face on a level baseline, whose origins snap to whole pixel rows, and a turned
  // one, whose origins snap to quarter pixels both ways.
  struct Placement {
    double linear[4];
    double x, y;
  };
  // The first three share a slanted face on one baseline, at fractions .1, .5 and .75 across; the
  // turned pair lands at other fractions.
  const std::vector<Placement> placements = {
      {{1, 0, 0.2, 1}, 10.1, 20}, {{1, 0, 0.2, 1}, 40.5, 21}, {{1, 0, 0.2, 1}, 70.75, 22},
      {{0.9, 0.3, -0.3, 0.9}, 100.3, 50.6}, {{0.9, 0.3, -0.3, 0.9}, 60.8, 50.1}};
  for (const TPDFGenericShape* shape : {&ring, &star, &drop}) {
    WhitePage path(130, 80), masked(130, 80);
    path.canvas.SetFillMode(1);  // text is filled by the non-zero rule, as masks are
    int outlines = 0;
    for (const Placement& p : placements) {
      const TPDFMatrix at{p.linear[0], p.linear[1], p.linear[2], p.linear[3], p.x, p.y};
      path.canvas.NewPath();
      ReplayShape(path.canvas, *shape, at);
      path.canvas.Fill();
      masked.canvas.NewPath();
      // AddGlyphMask calls the outline callback only when no mask for this shape, name, face and
      // position fraction is held; the callback draws the outline moved by dx and dy into the
      // mask. True means the mask will paint the glyph.
      ASSERT_TRUE(masked.canvas.AddGlyphMask(shape, "g", p.linear, p.x, p.y,
                                             [&](TPDFGenericCanvas& c, double dx, double dy) {
                                               ++outlines;
                                               const TPDFMatrix moved{p.linear[0], p.linear[1], p.linear[2],
                                                                      p.linear[3], p.x + dx, p.y + dy};
                                               ReplayShape(c, *shape, moved);
                                             }));
      masked.canvas.Fill();
    }
    // Five placements in five different fractional positions: five masks drawn.
    EXPECT_EQ(outlines, 5);
    // The same quarter pixel across and any place within the pixel row share a mask.
    masked.canvas.NewPath();
    // 70.1 has the same fraction as 10.1, and 30.4 lies in a pixel row, so the held mask serves
    // and the callback is not called.
    ASSERT_TRUE(masked.canvas.AddGlyphMask(shape, "g", placements[0].linear, 10.1 + 60, 30.4,
                                           [&](TPDFGenericCanvas&, double, double) { ++outlines; }));
    EXPECT_EQ(outlines, 5);
    // The extra glyph was queued only to test the cache; ending the path without paint drops it.
    masked.canvas.EndPathNoPaint();
    long total = 0;
    int worst = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 130; ++x) {
        const std::uint32_t a = path.surface.PixelColor(x, y), b = masked.surface.PixelColor(x, y);
        const int d = std::abs(Red(a) - Red(b));
        total += d;
        worst = std::max(worst, d);
      }
    }
    // Edges move by at most an eighth of a pixel, which at a sharp tip changes a pixel by
    // about a third: differences along the edges only.
    EXPECT_LE(worst, 100);
    EXPECT_LT(total, 130 * 80);
  }
}

TEST(Canvas, GlyphsQueuedWhileTheMaskCacheFillsPaintWhatTheirOutlinesFill) {
  // Glyphs of one fill whose masks together pass the cache's bound: each a pair of small
  // squares at opposite corners of a large box, so that the masks are large, of many sizes,
  // and a pixel painted from the wrong memory shows as ink where none belongs.
  struct Glyph {
    int x, y, side;
  };
  std::vector<Glyph> glyphs;
  std::size_t maskBytes = 0;
  // Glyphs are added until their masks, side² bytes each, pass 1.25 times the cache's bound, so
  // the cache must drop masks while glyphs that use them still wait in the path.
  for (int i = 0; maskBytes < TGlyphMaskCache::kMaxBytes * 5 / 4; ++i) {
    // Sides of 200 to 249 and scattered origins, so the masks differ in size and place.
    glyphs.push_back({i * 7 % 250, i * 11 % 250, 200 + i % 50});
    maskBytes += static_cast<std::size_t>(glyphs.back().side) * glyphs.back().side;
  }
  const auto outline = [](TPDFGenericCanvas& c, const Glyph& g, double x, double y) {
    for (const double corner : {0, g.side - 4}) {
      const double x0 = x + corner, y0 = y + corner;
      c.MoveTo(x0, y0), c.LineTo(x0 + 4, y0), c.LineTo(x0 + 4, y0 + 4), c.LineTo(x0, y0 + 4), c.ClosePath();
    }
  };
  const double linear[4] = {1, 0, 0, 1};
  WhitePage path(500, 500), masked(500, 500);
  path.canvas.SetFillMode(1);
  path.canvas.NewPath();
  masked.canvas.NewPath();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    outline(path.canvas, g, g.x, g.y);
    // A different name for every glyph, so no two glyphs share a mask.
    ASSERT_TRUE(masked.canvas.AddGlyphMask(&glyphs, "g" + std::to_string(i), linear, g.x, g.y,
                                           [&](TPDFGenericCanvas& c, double dx, double dy) {
                                             outline(c, g, g.x + dx, g.y + dy);
                                           }));
  }
  path.canvas.Fill();
  // One fill paints every queued glyph at once, after the cache has filled.
  masked.canvas.Fill();
  int differing = 0, ink = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) {
      differing += path.surface.PixelColor(x, y) != masked.surface.PixelColor(x, y);
      ink += masked.surface.PixelColor(x, y) == 0;
    }
  // Any pixel painted from a dropped mask's memory would differ from the path's pixels.
  EXPECT_EQ(differing, 0);
  EXPECT_GT(ink, 1000);
}

TEST(Canvas, GlyphMaskCoverageIsTheCoveredArea) {
  // Pixel coverage is the share of the pixel inside the outline, whatever way the edges run.
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    int left, top;
    std::vector<std::vector<int>> coverage;  // rows, from (left, top)
  } cases[] = {
      {"rectangle on quarter pixels", {{0.25, 0.5}, {3.75, 0.5}, {3.75, 2.5}, {0.25, 2.5}}, 0, 0,
       {{96, 128, 128, 96, 0, 0}, {191, 255, 255, 191, 0, 0}, {96, 128, 128, 96, 0, 0}}},
      {"triangle, drawn the other way round", {{0, 0}, {0, 3}, {3, 0}}, 0, 0,
       {{255, 255, 128, 0, 0}, {255, 128, 0, 0, 0}, {128, 0, 0, 0, 0}}},
      {"bow tie: both halves count", {{-2, 0}, {2, 2}, {2, 0}, {-2, 2}}, -2, 0,
       {{191, 64, 64, 191, 0, 0}, {191, 64, 64, 191, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGlyphOutlineRecorder recorder;
    recorder.MoveTo(c.points[0].first, c.points[0].second);
    for (std::size_t i = 1; i < c.points.size(); ++i) recorder.LineTo(c.points[i].first, c.points[i].second);
    TGlyphMask mask;
    ASSERT_TRUE(recorder.Rasterize(mask, 100));
    EXPECT_EQ(mask.Left, c.left);
    EXPECT_EQ(mask.Top, c.top);
    ASSERT_EQ(mask.Height, static_cast<int>(c.coverage.size()));
    for (int y = 0; y < mask.Height; ++y) {
      ASSERT_EQ(mask.Width, static_cast<int>(c.coverage[static_cast<std::size_t>(y)].size()));
      for (int x = 0; x < mask.Width; ++x)
        EXPECT_NEAR(mask.Coverage[static_cast<std::size_t>(y * mask.Width + x)],
                    c.coverage[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], 1)
            << x << "," << y;
    }
  }
}

TEST(Canvas, GlyphsTheMasksCannotTakeAreLeftToThePath) {
  TPDFGenericShape big;
  big.MoveTo(0, 0), big.LineTo(300, 0), big.LineTo(300, 300), big.ClosePath();
  const double linear[4] = {1, 0, 0, 1};
  auto outline = [&](TPDFGenericCanvas& c, double dx, double dy) { ReplayShape(c, big, {1, 0, 0, 1, dx, dy}); };
  WhitePage page(20, 20);
  page.canvas.NewPath();
  // A shape 300 wide is too large for a mask, a position of 1e9 lies far off, and an outline that
  // draws nothing gives an empty mask; each returns false and leaves the glyph to the path.
  EXPECT_FALSE(page.canvas.AddGlyphMask(&big, "big", linear, 5, 5, outline));  // larger than a mask may be
  EXPECT_FALSE(page.canvas.AddGlyphMask(&big, "far", linear, 1e9, 5, outline));
  EXPECT_FALSE(page.canvas.AddGlyphMask(&big, "empty", linear, 5, 5, [](TPDFGenericCanvas&, double, double) {}));
  page.canvas.EndPathNoPaint();
  // With smooth edges off, and in the plain mode below, masks cannot be used at all.
  page.canvas.SetSmoothEdges(false);
  EXPECT_FALSE(page.canvas.GlyphMasksUsable());

  TPDFPageSurface surface;
  ASSERT_TRUE(surface.SetSize(20, 20));
  TPDFPintoro plain;
  plain.AttachCanvas(surface);
  EXPECT_FALSE(plain.GlyphMasksUsable());
}

TEST(Canvas, UprightPicturesEndOnWholePixels) {
  // A picture whose edges fall inside pixel columns and rows covers the pixels its edges round
  // to, whole: the last column of a picture ending at 100.7 pixels is not a lighter mix.
  TBitmap bitmap(4, 2, TPixelFormat::pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) bitmap.SetPixelColor(x, y, Rgb(90, 90, 90));
  const struct {
    double points[6];
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {{0, 0, 100.7, 0, 0, 10}, 100, 5, Rgb(90, 90, 90)},   // right edge rounds out
      {{0.3, 0, 100.2, 0, 0.3, 10}, 0, 5, Rgb(90, 90, 90)},  // left edge rounds in from 0.3
      {{0.3, 0, 100.2, 0, 0.3, 10}, 100, 5, 0xFFFFFFu},       // 100.2 leaves column 100
      {{0, 0.4, 50, 0.4, 0, 9.6}, 20, 9, Rgb(90, 90, 90)},    // bottom edge rounds out
      {{0, 10, 0, 0, 100.7, 10}, 100, 5, Rgb(90, 90, 90)},    // turned a quarter
  };
  for (const auto& c : cases) {
    WhitePage page(101, 10);
    page.canvas.DrawBitmapMatrix(bitmap, c.points);
    EXPECT_EQ(page.surface.PixelColor(c.x, c.y), c.want) << c.points[2] << " " << c.x << "," << c.y;
  }
}

TEST(Canvas, SoftMaskDrawingPutsThePageAside) {
  // A mask drawn while a path waits for its painting leaves the path, the brush and the clip
  // as they were; the painting then goes through the mask alone.
  WhitePage page(40, 20);
  page.canvas.NewPath();
  page.canvas.MoveTo(0, 0);
  page.canvas.LineTo(40, 0);
  page.canvas.LineTo(40, 20);
  page.canvas.LineTo(0, 20);
  page.canvas.ClosePath();
  page.canvas.FillColor = Rgb(255, 0, 0);
  const double left[8] = {0, 0, 20, 0, 20, 20, 0, 20};
  // The eight numbers are the four corners of the mask's area, here the left half; drawing then
  // goes into the mask while the waiting path, brush and clip are kept aside.
  ASSERT_TRUE(page.canvas.BeginSoftMask(left, true, 0));
  FillSquare(page.canvas, 0, 0, 40, 20, Rgb(255, 255, 255));  // clipped to the left half
  TPDFPintoro::TSoftMaskKey key;
  key.Source = &page;
  std::uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
  // The mask is stored under the key, its values passed through the 256-entry table; identity
  // leaves them as drawn.
  page.canvas.EndSoftMask(key, identity);
  EXPECT_TRUE(page.canvas.HoldsSoftMask(key));
  page.canvas.UseSoftMask(true);
  // The waiting path is painted red, through the mask alone: red on the left half, white on the
  // right.
  page.canvas.Fill();
  EXPECT_EQ(page.surface.PixelColor(10, 10), Rgb(255, 0, 0));
  EXPECT_EQ(page.surface.PixelColor(30, 10), 0xFFFFFFu);
  // A mask abandoned halfway leaves the held one as it was.
  ASSERT_TRUE(page.canvas.BeginSoftMask(nullptr, false, 0));
  // Abandoning discards the mask begun above without replacing the held one.
  page.canvas.AbandonSoftMask();
  EXPECT_TRUE(page.canvas.HoldsSoftMask(key));
}

TEST(Canvas, PicturesLaidPixelOnPixelDrawAsThroughCairo) {
  // A glyph of 44 x 52 bits (solid middle, noisy edges) reduced to 11 x 13 pixels, so that its
  // edges take every kind of partial cover, drawn over a page of noise in placements that go
  // straight into the page's pixels and in ones that go through Cairo: each must give the
  // pixels Cairo gives with the direct way off.
  constexpr int kW = 44, kH = 52, kPageW = 40, kPageH = 36;
  // Rows of 44 bits take 6 bytes each, kW / 8 + 1. The middle is solid and the rest random, so
  // reduced four to one both ways the edges give partial cover.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kW / 8 + 1) * kH);
  unsigned seed = 5;
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool middle = x > 10 && x < 34 && y > 12 && y < 40;
      if (middle || next() % 3 == 0) bits[static_cast<std::size_t>(y) * (kW / 8 + 1) + x / 8] |= 0x80 >> (x % 8);
    }
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(kPageW) * 4 * kPageH);
  // The page background is four bytes per pixel with the fourth always 255, the rest random.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(next());
  const auto glyph = [&bits](std::uint32_t fill, bool stencil, TPDFDrawnRows* kept) {
    TPDFBitRows picture;
    picture.Width = kW, picture.Height = kH;
    picture.Colors[0] = Rgb(10, 200, 30), picture.Colors[1] = fill;
    // In a stencil the zero bits are transparent; otherwise they paint Colors[0].
    picture.Opaque[0] = !stencil;
    // The first draw keeps its decoded picture in kept; the second draw of a case reuses it.
    picture.Kept = kept;
    picture.ReadRows = [&bits](const std::function<void(const std::uint8_t*)>& sink) {
      for (int y = 0; y < kH; ++y) sink(bits.data() + static_cast<std::size_t>(y) * (kW / 8 + 1));
      return true;
    };
    return picture;
  };
  const auto placed = [](double x, double y, double* p) {
    // The upper-left, upper-right and lower-left corners: 11 x 13 pixels from (x, y).
    const double points[6] = {x, y, x + 11, y, x, y + 13};
    std::copy(points, points + 6, p);
  };
  // Clips to the polygons of corners x, y, x, y...
  const auto clipToPolygons = [](TPDFPintoro& c, const std::vector<std::vector<double>>& polygons) {
    c.NewPath();
    for (const std::vector<double>& corners : polygons) {
      for (std::size_t i = 0; i + 1 < corners.size(); i += 2) {
        if (i == 0) c.MoveTo(corners[i], corners[i + 1]);
        else c.LineTo(corners[i], corners[i + 1]);
      }
      c.ClosePath();
    }
    // Rule 1, as Draw uses for kClip, then the path ends without paint, making it the clip.
    c.SetPendingClip(1);
    c.EndPathNoPaint();
  };
  // Clips to the rectangles x0, y0, x1, y1...
  const auto clipTo = [&clipToPolygons](TPDFPintoro& c, const std::vector<double>& rects) {
    std::vector<std::vector<double>> polygons;
    // Each x0, y0, x1, y1 becomes the four corners of one rectangle.
    for (std::size_t i = 0; i + 3 < rects.size(); i += 4)
      polygons.push_back({rects[i], rects[i + 1], rects[i + 2], rects[i + 1], rects[i + 2], rects[i + 3], rects[i], rects[i + 3]});
    clipToPolygons(c, polygons);
  };
  struct Case {
    const char* name;
    double points[6];
    bool direct;  // goes straight into the pixels
    // Called before the first draw, between the two draws, after the second.
    std::function<void(TPDFPintoro&)> before, between, after;
    std::uint32_t fill = Rgb(0, 0, 0);
    bool stencil = true;
  };
  const auto at = [&placed](double x, double y) {
    Case c{};
    placed(x, y, c.points);
    return c;
  };
  std::vector<Case> cases;
  // Captured by reference: a case's before sets it and the same case's between restores it.
  std::uint32_t unclipped = 0;  // the clip saved before a case's own
  const auto add = [&cases](Case c, const char* name, bool direct) {
    c.name = name, c.direct = direct;
    cases.push_back(std::move(c));
  };
  // direct says whether this placement should go straight into the page's pixels; the counter
  // check below holds the canvas to it.
  add(at(10, 10), "whole pixels", true);
  {
    Case c = at(10, 10);
    c.fill = Rgb(200, 40, 90);
    add(c, "coloured", true);
    c.stencil = false;
    add(c, "two colours", true);
  }
  // Half-pixel placements need the general path.
  add(at(10.5, 10), "half a pixel across", false);
  add(at(10, 9.5), "half a pixel down", false);
  // Placements that run off the page or lie wholly beside it still go straight in; only the part
  // on the page is drawn.
  add(at(-4, -5), "over the top left edges", true);
  add(at(kPageW - 6, kPageH - 7), "over the bottom right edges", true);
  add(at(-20, 3), "off the page", true);
  {
    Case c = at(10, 10);
    c.before = [&](TPDFPintoro& canvas) { clipTo(canvas, {14, 8, 18, 30}); };
    add(c, "clip of whole pixels over part of it", true);
    c.before = [&](TPDFPintoro& canvas) { clipTo(canvas, {12, 12, 15, 14, 17, 18, 30, 30}); };
    add(c, "clip of two rectangles", true);
    c.before = [&](TPDFPintoro& canvas) { clipTo(canvas, {30, 30, 35, 35}); };
    add(c, "clip beside it", true);
    // A clip edge at 14.5 or a slanted one gives pixels partly clipped, so the direct way is
    // refused.
    c.before = [&](TPDFPintoro& canvas) { clipTo(canvas, {14.5, 8, 18, 30}); };
    add(c, "clip on half pixels", false);
    c.before = [&](TPDFPintoro& canvas) { clipToPolygons(canvas, {{10, 10, 22, 14, 12, 24}}); };
    add(c, "slanted clip", false);
    // The group is gathered on a picture of the clip's size, its first pixel at (4, 6).
    c.before = [&](TPDFPintoro& canvas) {
      // The group is gathered inside the clip, over half-opaque blue, then laid on the page at 0.7
      // opacity after both draws.
      clipTo(canvas, {4, 6, 30, 32});
      canvas.BeginGroup();
      canvas.FillOpacity = 0.5;
      FillSquare(canvas, 5, 5, 30, 30, Rgb(0, 0, 255));
      canvas.FillOpacity = 1;
    };
    c.after = [](TPDFPintoro& canvas) { canvas.EndGroup(0.7); };
    add(c, "in a group over half-covered pixels", true);
    // A multiply blend mixes with the page, so the general path is used.
    c.before = [](TPDFPintoro& canvas) { canvas.SetBlendMode(TPDFPintoro::kMultiply); };
    c.after = nullptr;
    add(c, "multiplied", false);
    // Page edges half a pixel in, and the picture placed to reach them, leave edge pixels partly
    // covered.
    c.before = [](TPDFPintoro& canvas) { canvas.SetPageEdges(kPageW - 0.5, kPageH - 0.5, 1); };
    placed(kPageW - 12, kPageH - 14, c.points);
    add(c, "reaching the page's edges", false);
  }
  {
    // The clip changing between two draws.
    Case c = at(10, 10);
    // The second draw must see the clip set after the first, whichever way it goes.
    c.between = [&](TPDFPintoro& canvas) { clipTo(canvas, {14, 8, 18, 30}); };
    add(c, "clipped after the first draw", true);
    c.before = [&](TPDFPintoro& canvas) {
      unclipped = canvas.SaveClip();
      clipTo(canvas, {14, 8, 18, 30});
    };
    // Restoring the identifier saved before the clip must undo it for the second draw.
    c.between = [&](TPDFPintoro& canvas) { canvas.RestoreClip(unclipped); };
    add(c, "clip dropped after the first draw", true);
    c.before = nullptr;
    c.between = [&](TPDFPintoro& canvas) {
      clipTo(canvas, {4, 6, 30, 32});
      canvas.BeginGroup();
    };
    c.after = [](TPDFPintoro& canvas) { canvas.EndGroup(0.5); };
    add(c, "group begun after the first draw", true);
    c.before = [&](TPDFPintoro& canvas) {
      canvas.BeginGroup();
      clipTo(canvas, {14, 8, 18, 30});
    };
    // The group and its clip both end between the draws, so the second draw goes to the page
    // unclipped.
    c.between = [](TPDFPintoro& canvas) { canvas.EndGroup(1); };
    c.after = nullptr;
    add(c, "group with a clip of its own ended after the first draw", true);
    // Drawn into a soft mask over a slanted part of the page, which the page is then painted
    // through: the mask's clip lets no whole pixels through.
    c.before = [](TPDFPintoro& canvas) {
      const double corners[8] = {12, 9, 19, 11, 19, 30, 12, 30};
      // The mask's area is slanted, so no pixel inside it is whole and neither draw goes direct.
      canvas.BeginSoftMask(corners, false, 0);
    };
    c.between = nullptr;
    c.after = [](TPDFPintoro& canvas) {
      TPDFPintoro::TSoftMaskKey key;
      key.Source = &canvas;
      std::uint8_t identity[256];
      for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
      canvas.EndSoftMask(key, identity);
      canvas.UseSoftMask(true);
      // The red fill, painted through the mask, carries the two draws into the page.
      FillSquare(canvas, 0, 0, kPageW, kPageH, Rgb(255, 0, 0));
    };
    add(c, "in a soft mask", false);
  }
  {
    Case c{};
    // Corners that turn or mirror the picture cannot go straight into the pixels.
    const double turned[6] = {10, 23, 10, 12, 23, 23};  // a quarter turn
    std::copy(turned, turned + 6, c.points);
    add(c, "turned", false);
    const double mirrored[6] = {21, 10, 10, 10, 21, 23};
    std::copy(mirrored, mirrored + 6, c.points);
    add(c, "mirrored", false);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> drawn[2];
    for (const bool direct : {true, false}) {
      WhitePage page(kPageW, kPageH);
      // DrawDirect allows the direct way; each case is drawn with it on and off and the pages
      // compared.
      page.canvas.DrawDirect = direct;
      TPDFBitRows background;
      background.Width = kPageW, background.Height = kPageH, background.BitsPerPixel = 32;
      background.ReadRows = [&noise](const std::function<void(const std::uint8_t*)>& sink) {
        for (int y = 0; y < kPageH; ++y) sink(noise.data() + static_cast<std::size_t>(y) * kPageW * 4);
        return true;
      };
      const double whole[6] = {0, 0, kPageW, 0, 0, kPageH};
      // The noise page makes any wrong blend of a partly covered pixel show.
      page.canvas.DrawBitRows(background, whole);
      if (c.before) c.before(page.canvas);
      // Drawn twice, the second time from the kept picture.
      TPDFDrawnRows kept;
      const std::uint64_t before = page.canvas.DirectDraws;
      page.canvas.DrawBitRows(glyph(c.fill, c.stencil, &kept), c.points);
      if (c.between) c.between(page.canvas);
      page.canvas.DrawBitRows(glyph(c.fill, c.stencil, &kept), c.points);
      // DirectDraws counts draws that went straight into the pixels: both draws of a direct case,
      // and none when direct drawing is off.
      EXPECT_EQ(page.canvas.DirectDraws - before, direct && c.direct ? 2u : 0u);
      if (c.after) c.after(page.canvas);
      for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) drawn[direct].push_back(page.surface.PixelColor(x, y));
    }
    // drawn[1] is the run with direct drawing on, drawn[0] the one with it off; they must match to
    // the pixel.
    EXPECT_EQ(drawn[1], drawn[0]);
    // A page of one colour throughout would match trivially, so the page must show more than one
    // colour.
    EXPECT_NE(drawn[1], std::vector<std::uint32_t>(drawn[1].size(), drawn[1][0]));
  }
}
