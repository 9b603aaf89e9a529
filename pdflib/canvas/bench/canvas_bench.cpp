// The Cairo canvas against the same drawing through raw Cairo, in one run: 200,000 glyph-like
// fills and one stroke of 100,000 segments, anti-aliased. The canvas should reach at least
// 0.85 of raw Cairo's speed: raw time / canvas time >= 0.85.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"

using namespace orvane::pdf;

namespace {

constexpr int kSide = 2000;
constexpr int kGlyphs = 200000;
constexpr int kSegments = 100000;

struct Glyph {
  double x, y;
};

const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, kSide - 12);
    std::vector<Glyph> g(kGlyphs);
    for (auto& p : g) p = {at(random), at(random)};
    return g;
  }();
  return glyphs;
}

// A long wavy line written row by row, like a plotted graph: 100 rows of 1,000 segments.
const std::vector<Glyph>& Polyline() {
  static const std::vector<Glyph> points = [] {
    std::vector<Glyph> p(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i)
      p[i] = {10 + (i % 1000) * 1.98, 10 + (i / 1000) * 19.8 + 5 * std::sin(i * 0.3)};
    return p;
  }();
  return points;
}

// An outline like a small letter: two curves and three lines, about 10 pixels tall.
template <class Move, class Line, class Curve, class Close>
void GlyphOutline(double x, double y, Move move, Line line, Curve curve, Close close) {
  move(x, y + 10);
  curve(x, y + 4, x + 2, y, x + 5, y);
  curve(x + 8, y, x + 10, y + 4, x + 10, y + 10);
  line(x + 8, y + 10);
  line(x + 5, y + 3);
  line(x + 2, y + 10);
  close();
}

// A kSide × kSide page with a full-quality canvas on it.
struct Page {
  Page() {
    surface.SetSize(kSide, kSide);
    TGDIPlusSettings settings;
    settings.Enabled = 1;
    canvas.AttachCanvasGDIPlus(surface, settings);
  }
  TPDFPageSurface surface;
  TPDFPintoro canvas;
};

void BM_PintoroFillsAndStroke(benchmark::State& state) {
  Page page;
  TPDFPintoro& canvas = page.canvas;
  for (auto _ : state) {
    canvas.FillColor = 0x102030;
    for (const auto& g : Glyphs()) {
      canvas.NewPath();
      GlyphOutline(
          g.x, g.y, [&](double x, double y) { canvas.MoveTo(x, y); }, [&](double x, double y) { canvas.LineTo(x, y); },
          [&](double a, double b, double c, double d, double e, double f) { canvas.CurveTo(a, b, c, d, e, f); },
          [&] { canvas.ClosePath(); });
      canvas.Fill();
    }
    canvas.PenWidth = 1.5;
    canvas.NewPath();
    const auto& p = Polyline();
    canvas.MoveTo(p[0].x, p[0].y);
    for (std::size_t i = 1; i < p.size(); ++i) canvas.LineTo(p[i].x, p[i].y);
    canvas.Stroke();
    cairo_surface_flush(page.surface.CairoSurface());
  }
}

void BM_RawCairoFillsAndStroke(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    for (const auto& g : Glyphs()) {
      cairo_new_path(cr);
      GlyphOutline(
          g.x, g.y, [&](double x, double y) { cairo_move_to(cr, x, y); },
          [&](double x, double y) { cairo_line_to(cr, x, y); },
          [&](double a, double b, double c, double d, double e, double f) { cairo_curve_to(cr, a, b, c, d, e, f); },
          [&] { cairo_close_path(cr); });
      cairo_set_source_rgba(cr, 0x30 / 255.0, 0x20 / 255.0, 0x10 / 255.0, 1);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.5);
    cairo_new_path(cr);
    const auto& p = Polyline();
    cairo_move_to(cr, p[0].x, p[0].y);
    for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// A glyph of a bitmap font as a 600-dpi bitmap font holds it: 35 x 57 bits, drawn at 72 dpi
// (5 x 8 pixels) on whole pixels, as its stencil is drawn once the glyph is known. kept: from the
// picture kept for its size, as most draws of a page are; otherwise reduced at every draw, as
// the first draws of each glyph and size are.
void StencilGlyphs(benchmark::State& state, bool kept, bool direct) {
  Page page;
  TPDFPintoro& canvas = page.canvas;
  canvas.DrawDirect = direct;
  constexpr int kW = 35, kH = 57, kRow = (kW + 7) / 8;
  std::vector<std::uint8_t> bits(kRow * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (std::hypot(x - 17, y - 28) < 16 && std::hypot(x - 17, y - 28) > 9) bits[y * kRow + x / 8] |= 0x80 >> (x % 8);
  TPDFDrawnRows rows;
  TPDFBitRows picture;
  picture.Width = kW, picture.Height = kH;
  picture.Colors[1] = 0x102030;
  picture.Opaque[0] = false;
  picture.Kept = kept ? &rows : nullptr;
  picture.ReadRows = [&bits](const std::function<void(const std::uint8_t*)>& sink) {
    for (int y = 0; y < kH; ++y) sink(bits.data() + y * kRow);
    return true;
  };
  const int count = kept ? kGlyphs : kGlyphs / 10;
  for (auto _ : state) {
    // Set in lines, as text is: 330 glyphs a line, 12 pixels apart.
    for (int i = 0; i < count; ++i) {
      const double x = 10 + (i % 330) * 6, y = 10 + (i / 330 % 160) * 12;
      const double points[6] = {x, y, x + 5, y, x, y + 8};
      canvas.DrawBitRows(picture, points);
    }
    cairo_surface_flush(page.surface.CairoSurface());
  }
  state.counters["glyphs"] = count;
}

void BM_StencilGlyphsKept(benchmark::State& state) { StencilGlyphs(state, true, true); }
void BM_StencilGlyphsKeptThroughCairo(benchmark::State& state) { StencilGlyphs(state, true, false); }
void BM_StencilGlyphsReduced(benchmark::State& state) { StencilGlyphs(state, false, true); }

}  // namespace

BENCHMARK(BM_StencilGlyphsKept)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_StencilGlyphsKeptThroughCairo)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_StencilGlyphsReduced)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_PintoroFillsAndStroke)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawCairoFillsAndStroke)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
