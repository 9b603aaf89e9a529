// Glyph outlines: IPAGothic loaded and 500 distinct glyphs drawn by our parser and rasterizer,
// side by side with FreeType loading the same file and decomposing the same outlines; and
// cached glyph draws per second.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "pdflib/canvas/GenericCanvas.h"
#include "pdflib/fonts/FontSource.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"

using namespace orvane::pdf;

namespace {

constexpr int kFirstGlyph = 100;
constexpr int kGlyphs = 500;

// Counts what it is given, as a painting canvas would receive it.
class CountingCanvas : public TPDFGenericCanvas {
 public:
  void NewPath() override {}
  void MoveTo(double x, double y) override { sum += x + y; }
  void LineTo(double x, double y) override { sum += x + y; }
  void CurveTo(double, double, double, double, double x, double y) override { sum += x + y; }
  void QuadCurveTo(double, double, double x, double y) override { sum += x + y; }
  void ClosePath() override {}
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawGraphic(const TPDFGraphic&, const double*) override {}
  double sum = 0;
};

const TInstalledFontFile& Gothic() {
  static TInstalledFontFile file = [] {
    TInstalledFontFile f;
    ReadInstalledFont("IPAGothic", false, false, f);
    return f;
  }();
  return file;
}

void BM_OursLoadAndDraw500(benchmark::State& state) {
  const TInstalledFontFile& file = Gothic();
  if (!file.Bytes) return state.SkipWithError("IPAGothic is not installed");
  // Both read the bytes where they lie in memory, as FreeType's memory face does.
  const auto& bytes = file.Bytes;
  for (auto _ : state) {
    TPDFTrueTypeRasterizer2 r;
    r.Parser.LoadFromShared(bytes, file.FaceIndex);
    CountingCanvas canvas;
    for (int g = kFirstGlyph; g < kFirstGlyph + kGlyphs; ++g)
      r.DrawGlyph(canvas, {0.012, 0, 0, -0.012, 5, 10}, "GID:" + std::to_string(g), 0, 0);
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

int MoveTo(const FT_Vector* p, void* user) {
  static_cast<CountingCanvas*>(user)->MoveTo(p->x, p->y);
  return 0;
}
int LineTo(const FT_Vector* p, void* user) {
  static_cast<CountingCanvas*>(user)->LineTo(p->x, p->y);
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* p, void* user) {
  static_cast<CountingCanvas*>(user)->QuadCurveTo(c->x, c->y, p->x, p->y);
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* user) {
  static_cast<CountingCanvas*>(user)->CurveTo(c1->x, c1->y, c2->x, c2->y, p->x, p->y);
  return 0;
}

void BM_FreeTypeLoadAndDecompose500(benchmark::State& state) {
  const TInstalledFontFile& file = Gothic();
  if (!file.Bytes) return state.SkipWithError("IPAGothic is not installed");
  FT_Library library;
  FT_Init_FreeType(&library);
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  for (auto _ : state) {
    FT_Face face;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.Bytes->data()),
                       static_cast<FT_Long>(file.Bytes->size()), file.FaceIndex, &face);
    CountingCanvas canvas;
    for (int g = kFirstGlyph; g < kFirstGlyph + kGlyphs; ++g) {
      FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &canvas);
    }
    FT_Done_Face(face);
    benchmark::DoNotOptimize(canvas.sum);
  }
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_CachedGlyphDraws(benchmark::State& state) {
  TPDFTrueTypeRasterizer2 r;
  r.Font().Name = "DejaVu Sans";
  r.LoadInstalledFont();
  const char* const names[] = {"a", "e", "o", "n", "t", "s", "r", "i", "aringacute", "ampersand"};
  CountingCanvas canvas;
  for (const char* n : names) r.DrawGlyph(canvas, kIdentityMatrix, n, 0, 0);
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) r.DrawGlyph(canvas, {0.012, 0, 0, -0.012, i * 0.5, 10}, names[i % 10], 0, 0);
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_OursLoadAndDraw500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeLoadAndDecompose500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedGlyphDraws)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
