// Glyph outlines: IPAGothic loaded and 500 distinct glyphs drawn by our parser and rasterizer,
// side by side with FreeType loading the same file and decomposing the same outlines; and
// cached glyph draws per second. The same for every glyph of NimbusSans-Regular as Type 1
// (.t1) and OpenType-CFF (.otf): loaded, interpreted and drawn once, against FreeType.
#include <benchmark/benchmark.h>

#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "pdflib/canvas/GenericCanvas.h"
#include "pdflib/fonts/FontSource.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "pdflib/fonts/Type1Decoder.h"

#include <fstream>
#include <sstream>

using namespace orvane::pdf;

namespace {

// Glyph indices 100 to 599 are drawn, and our rasterizer and FreeType use the same range.
constexpr int kFirstGlyph = 100;
constexpr int kGlyphs = 500;

// Counts what it is given, as a painting canvas would receive it.
class CountingCanvas : public TPDFGenericCanvas {
 public:
  void NewPath() override {}
  // Only end points are summed; the sum goes to DoNotOptimize so the compiler cannot drop the
  // draws.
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
  // The font is read once on first use and never retried, so a missing font stays missing for the
  // rest of the run.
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
    // A new rasterizer is built each iteration, so loading from the shared bytes counts in every
    // iteration.
    TPDFTrueTypeRasterizer2 r;
    r.Parser.LoadFromShared(bytes, file.FaceIndex);
    CountingCanvas canvas;
    // Each glyph is named by "GID:" and its index, and the matrix scales by 0.012 and flips y.
    for (int g = kFirstGlyph; g < kFirstGlyph + kGlyphs; ++g)
      r.DrawGlyph(canvas, {0.012, 0, 0, -0.012, 5, 10}, "GID:" + std::to_string(g), 0, 0);
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

int MoveTo(const FT_Vector* p, void* user) {
  static_cast<CountingCanvas*>(user)->MoveTo(p->x, p->y);
  // Returning 0 lets FreeType continue; a nonzero value would stop the decomposition.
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

// FreeType loads the font in bytes and decomposes count glyphs from first, unscaled (all of
// them when count is -1).
void FreeTypeLoadAndDecompose(benchmark::State& state, std::string_view bytes, int faceIndex, int first, int count) {
  FT_Library library;
  FT_Init_FreeType(&library);
  // Shift 0 and delta 0 pass the coordinates through unchanged.
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  FT_Long glyphs = 0;
  for (auto _ : state) {
    FT_Face face;
    // The face is opened and freed inside the loop, so loading counts here as LoadFromShared does
    // for ours; the library is set up once, outside the loop.
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                       faceIndex, &face);
    CountingCanvas canvas;
    // A count of -1 means every glyph from first onwards: with first 0 and num_glyphs 1,000, all
    // 1,000 glyphs are decomposed.
    glyphs = count < 0 ? face->num_glyphs - first : count;
    for (FT_Long g = first; g < first + glyphs; ++g) {
      // FT_LOAD_NO_SCALE leaves the outlines in font units, so no scaling or hinting is timed.
      FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &canvas);
    }
    FT_Done_Face(face);
    benchmark::DoNotOptimize(canvas.sum);
  }
  FT_Done_FreeType(library);
  // glyphs holds the count from the last iteration, which is the same in every iteration.
  state.SetItemsProcessed(state.iterations() * glyphs);
}

void BM_FreeTypeLoadAndDecompose500(benchmark::State& state) {
  const TInstalledFontFile& file = Gothic();
  if (!file.Bytes) return state.SkipWithError("IPAGothic is not installed");
  FreeTypeLoadAndDecompose(state, *file.Bytes, file.FaceIndex, kFirstGlyph, kGlyphs);
}

// Ten common glyphs (one of them accented) drawn once, then 100,000 draws from the cache.
void DrawCachedGlyphs(benchmark::State& state, TPDFFontRasterizer& r, const char* accented) {
  const char* const names[] = {"a", "e", "o", "n", "t", "s", "r", "i", accented, "ampersand"};
  CountingCanvas canvas;
  // These first draws sit outside the timed loop and fill the cache, so every timed draw finds its
  // glyph there.
  for (const char* n : names) r.DrawGlyph(canvas, kIdentityMatrix, n, 0, 0);
  for (auto _ : state) {
    // The offset i * 0.5 moves each draw, and the names cycle through all ten glyphs.
    for (int i = 0; i < 100000; ++i) r.DrawGlyph(canvas, {0.012, 0, 0, -0.012, i * 0.5, 10}, names[i % 10], 0, 0);
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

// The font is loaded by family name through the installed fonts, and aringacute is the accented
// glyph.
void BM_CachedGlyphDraws(benchmark::State& state) {
  TPDFTrueTypeRasterizer2 r;
  r.Font().Name = "DejaVu Sans";
  r.LoadInstalledFont();
  DrawCachedGlyphs(state, r, "aringacute");
}

const std::string& UrwFile(const char* path) {
  static std::map<std::string, std::string> files;
  // try_emplace adds an empty entry only for a new path, so each file is read once; std::map nodes
  // never move, so the returned references stay valid.
  auto [found, added] = files.try_emplace(path);
  if (added) {
    // An unreadable path leaves the string empty, and the callers take that as the font being
    // missing.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    found->second = bytes.str();
  }
  return found->second;
}
constexpr const char* kSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr const char* kSansOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// Reads a Type 1 file (split as /FontFile holds it) or a CFF or OpenType-CFF file.
void LoadPostScriptFont(TPDFType1Decoder& d, const std::string& file) {
  std::string data;
  std::int64_t lengths[3];
  // SplitType1File decides the format: on success, data and the three lengths describe a Type 1
  // file; otherwise the bytes go to LoadCFF whole.
  if (SplitType1File(file, data, lengths)) {
    d.LoadType1(data, lengths[0], lengths[1], lengths[2]);
    d.ParseClearText();
    d.ParseEncryptedPart();
  } else {
    d.LoadCFF(file);
  }
}

// Loads the font and draws each glyph once.
void BM_OursPostScriptFirstDraws(benchmark::State& state, const char* path) {
  const std::string& file = UrwFile(path);
  if (file.empty()) return state.SkipWithError("fonts-urw-base35 is not installed");
  std::size_t glyphs = 0;
  for (auto _ : state) {
    // A new decoder is built each iteration, so every glyph draw is a first draw.
    TPDFType1Decoder d;
    LoadPostScriptFont(d, file);
    CountingCanvas canvas;
    for (const std::string& name : d.GlyphNames) d.DrawGlyph(canvas, kIdentityMatrix, name, 0, 0);
    // Taken from the last iteration, this is the per-iteration glyph count used for items
    // processed.
    glyphs = d.GlyphNames.size();
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs));
}

void BM_FreeTypePostScriptLoadAndDecompose(benchmark::State& state, const char* path) {
  const std::string& file = UrwFile(path);
  if (file.empty()) return state.SkipWithError("fonts-urw-base35 is not installed");
  FreeTypeLoadAndDecompose(state, file, 0, 0, -1);
}

void BM_CachedPostScriptGlyphDraws(benchmark::State& state, const char* path) {
  const std::string& file = UrwFile(path);
  if (file.empty()) return state.SkipWithError("fonts-urw-base35 is not installed");
  TPDFType1Decoder d;
  LoadPostScriptFont(d, file);
  // This is the same ten-glyph cache test as the TrueType one, with Aacute as the accented glyph.
  DrawCachedGlyphs(state, d, "Aacute");
}

}  // namespace

// Each font format is registered as a pair, ours first and then FreeType, so their lines sit
// together in the report.
BENCHMARK_CAPTURE(BM_OursPostScriptFirstDraws, type1, kSansType1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreeTypePostScriptLoadAndDecompose, type1, kSansType1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OursPostScriptFirstDraws, opentype_cff, kSansOpenType)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreeTypePostScriptLoadAndDecompose, opentype_cff, kSansOpenType)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedPostScriptGlyphDraws, type1, kSansType1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedPostScriptGlyphDraws, opentype_cff, kSansOpenType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLoadAndDraw500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeLoadAndDecompose500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedGlyphDraws)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
