// The Cairo canvas against the same drawing through raw Cairo, in one run: 200,000 glyph-like
// fills and one stroke of 100,000 segments, anti-aliased. The canvas should reach at least
// 0.85 of raw Cairo's speed: raw time / canvas time >= 0.85.
#include <benchmark/benchmark.h>
#include <cairo.h>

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

const std::vector<Glyph>& Polyline() {
  static const std::vector<Glyph> points = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(0, kSide);
    std::vector<Glyph> p(kSegments + 1);
    for (auto& q : p) q = {at(random), at(random)};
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

void BM_PintoroFillsAndStroke(benchmark::State& state) {
  TPDFPageSurface surface;
  surface.SetSize(kSide, kSide);
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  canvas.AttachCanvasGDIPlus(surface, settings);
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
    cairo_surface_flush(surface.CairoSurface());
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

}  // namespace

BENCHMARK(BM_PintoroFillsAndStroke)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawCairoFillsAndStroke)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
