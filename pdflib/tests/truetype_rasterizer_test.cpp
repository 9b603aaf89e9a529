/*
 * Checks the TrueType glyph rasterizer against fonts assembled in memory by a builder. Outlines
 * are recorded as path text on a recording canvas. Glyph names are resolved to indices through
 * cmap subtables and post names, widths are filled from post names, and fonts are loaded from the
 * installed system fonts. Each test loads font bytes into the rasterizer's Parser before drawing
 * or looking anything up; with no glyph data loaded, DrawGlyph returns false and leaves the canvas
 * untouched. Shapes come out in a 1000-unit em and are then placed through the matrix passed to
 * DrawGlyph.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "support/RecordingCanvas.h"
#include "support/TrueTypeBuilder.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

// The false third field marks an off-curve point; points written as plain {x, y} come out as
// on-curve corners in the expected paths.
const OutlinePoint Off(int x, int y) { return {x, y, false}; }

// Glyph 0 a small square (the first glyph), 1 a square, 2 the square at half size moved by
// (50, 60), 3 a contour of off-curve points only, 4 one on, two off, one on, 6 glyph 2 moved by
// (1000, 0) (a composite inside a composite), 7 itself and the square, 37 a triangle.
TrueTypeBuilder OutlineFont() {
  TrueTypeBuilder b;
  // Sized to 38 so that index 37 exists; glyph 5 and glyphs 8 to 36 stay empty, and GID:5 is
  // expected to draw nothing.
  b.Glyphs.resize(38);
  b.Glyphs[0] = SimpleGlyph({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  b.Glyphs[1] = SimpleGlyph({{{100, 0}, {500, 0}, {500, 700}, {100, 700}}});
  // Component fields read as glyph, dx, dy, scale. Traced against the expected path: (100, 0)
  // halved and moved gives (100, 60), and (500, 700) gives (300, 410).
  b.Glyphs[2] = CompositeGlyph({{1, 50, 60, 0.5}});
  b.Glyphs[3] = SimpleGlyph({{Off(0, 0), Off(100, 0), Off(100, 100), Off(0, 100)}});
  b.Glyphs[4] = SimpleGlyph({{{0, 0}, Off(0, 100), Off(100, 100), {100, 0}}});
  // The scale here is 0, yet GID:6 is expected as glyph 2's shape moved by 1000, so a zero scale
  // is drawn as no scaling.
  b.Glyphs[6] = CompositeGlyph({{2, 1000, 0, 0}});
  // Glyph 7 lists itself first; its expected path is only the square, so the self-reference adds
  // nothing and drawing still ends.
  b.Glyphs[7] = CompositeGlyph({{7, 0, 0, 0}, {1, 0, 0, 0}});
  b.Glyphs[37] = SimpleGlyph({{{0, 0}, {30, 0}, {0, 30}}});
  // Two advances for 38 glyphs; glyphs past the metrics take the last one, 600.
  b.Advances = {500, 600};
  return b;
}

// Draws on a fresh canvas and returns its commands as text. The draw must report success, so cases
// that draw nothing still return true with an empty string.
std::string Drawn(TPDFTrueTypeRasterizer2& r, const std::string& glyph, const TPDFMatrix& m = kIdentityMatrix,
                  double x = 0, double y = 0) {
  RecordingCanvas canvas;
  EXPECT_TRUE(r.DrawGlyph(canvas, m, glyph, x, y));
  return canvas.Text();
}

TEST(TrueTypeRasterizer, OutlinesOfSimpleAndCompositeGlyphs) {
  TPDFTrueTypeRasterizer2 r;
  // The builder's default units per em leave coordinates unscaled, which the GlyphScale of 1.0
  // checked below confirms.
  r.Parser.LoadFromString(OutlineFont().Build());
  struct Case {
    const char* glyph;
    const char* path;
  } cases[] = {
      {"GID:1", "M 100 0 L 500 0 L 500 700 L 100 700 Z"},
      {"GID:2", "M 100 60 L 300 60 L 300 410 L 100 410 Z"},
      {"GID:3", "M 0 50 Q 0 0 50 0 Q 100 0 100 50 Q 100 100 50 100 Q 0 100 0 50 Z"},
      {"GID:4", "M 0 0 Q 0 100 50 100 Q 100 100 100 0 Z"},
      {"GID:6", "M 1100 60 L 1300 60 L 1300 410 L 1100 410 Z"},
      {"GID:7", "M 100 0 L 500 0 L 500 700 L 100 700 Z"},
      {"GID:37", "M 0 0 L 30 0 L 0 30 Z"},
      {"GID:5", ""},                                    // an empty glyph
      {"nosuchglyph", "M 0 0 L 10 0 L 10 10 L 0 10 Z"},  // the first glyph
  };
  // For GID:3, which has only off-curve points, implied on-curve midpoints are inserted, and the
  // path starts at the midpoint (0, 50) of the last and first points. For GID:4, the midpoint (50,
  // 100) splits the two off-curve points. An unknown name falls back to glyph 0.
  for (const auto& c : cases) EXPECT_EQ(Drawn(r, c.glyph), c.path) << c.glyph;
  EXPECT_DOUBLE_EQ(r.GlyphScale(), 1.0);
}

TEST(TrueTypeRasterizer, ShapesAreKeptInAThousandUnitEmAndPlacedThroughTheMatrix) {
  TrueTypeBuilder b = OutlineFont();
  b.UnitsPerEm = 2000;
  TPDFTrueTypeRasterizer2 r;
  r.Parser.LoadFromString(b.Build());
  // Units per em 2000 halves the triangle's 30 to 15. In the loop, (15, 0) shifted by (5, 1) gives
  // (20, 1), and the matrix doubles it and adds 10, giving (50, 12). The second pass draws from
  // the cached shape.
  EXPECT_EQ(Drawn(r, "GID:37"), "M 0 0 L 15 0 L 0 15 Z");
  // Offset (5, 1) in glyph units first, then the matrix; the cached shape gives the same.
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(Drawn(r, "GID:37", {2, 0, 0, 2, 10, 10}, 5, 1), "M 20 12 L 50 12 L 20 42 Z");
}

TEST(TrueTypeRasterizer, GlyphIndexLookups) {
  std::vector<int> mac(256, 0);
  mac[231] = 9;  // MacRoman Aacute
  // Code 0 maps to glyph 11, so the result 0 for an unknown name shows a fallback to glyph 0, not
  // to the glyph of code 0.
  mac[0] = 11;
  struct Case {
    std::vector<CmapSubtable> cmaps;
    std::vector<std::string> post;
    bool symbolic;
    const char* glyph;
    int index;
  } cases[] = {
      {{{3, 1, CmapFormat4({{{0x20, 0x7E}, -29}})}}, {}, false, "GID:37", 37},
      {{{3, 1, CmapFormat4({{{0x20, 0x7E}, -29}})}}, {}, false, "A", 36},
      {{{3, 0, CmapFormat4({{{0xF041, 0xF041}, 5 - 0xF041}})}}, {}, true, "CID:65", 5},
      {{{3, 1, CmapFormat4({{{0x41, 0x41}, 8 - 0x41}})}}, {}, true, "CID:65", 8},
      {{{3, 0, CmapFormat4({{{0xF025, 0xF025}, 5 - 0xF025}})}}, {}, true, "GID:37", 37},
      {{{1, 0, CmapFormat0(mac)}}, {}, false, "Aacute", 9},
      {{{1, 0, CmapFormat0(mac)}}, {}, false, "nosuchname", 0},  // not code 0's glyph
      {{{1, 0, CmapFormat0(mac)}}, {}, false, "GID:0", 0},
      {{{3, 1, CmapFormat4({{{0x1D5, 0x1D5}, 4 - 0x1D5}})}}, {}, false, "uni01D5", 4},
      {{{3, 1, CmapFormat4({{{0x1D5, 0x1D5}, 4 - 0x1D5}})}}, {}, false, "u01D5", 4},
      {{}, {".notdef", "square"}, false, "square", 1},
      {{{3, 1, CmapFormat4({{{0x41, 0x41}, 1 - 0x41}})}}, {".notdef", "A", "A"}, false, "A", 1},
      {{}, {".notdef", "A", "A"}, false, "A", 2},  // the last equal post name
      {{}, {}, false, "GID:x", 0},
      {{}, {}, false, "", 0},
  };
  for (const auto& c : cases) {
    TrueTypeBuilder b = OutlineFont();
    b.Cmaps = c.cmaps;
    b.PostNames = c.post;
    // Padded so the post table holds one name per glyph; the padding names are empty.
    if (!c.post.empty()) b.PostNames.resize(b.Glyphs.size());
    TPDFTrueTypeRasterizer2 r;
    // 4 is used for the symbolic cases and 32 for the others, as in PDF font flags. Symbolic
    // CID:65 is looked up at 0xF041 in a (3, 0) table but directly in a (3, 1) table. A cmap match
    // wins over post names, and without a cmap the last equal post name wins.
    r.SetSymbolic(c.symbolic ? 4 : 32);
    r.Parser.LoadFromString(b.Build());
    EXPECT_EQ(r.GlyphIndex(c.glyph), c.index) << c.glyph;
  }
}

TEST(TrueTypeRasterizer, WidthsComeFromThePostNames) {
  TrueTypeBuilder b = OutlineFont();
  b.PostNames = {".notdef", "one", "two"};
  b.PostNames.resize(b.Glyphs.size());
  TPDFTrueTypeRasterizer2 r;
  r.Parser.LoadFromString(b.Build());
  TPDFCharsetNames names;
  names[65] = "one";
  names[66] = "two";
  names[67] = "none";
  std::array<double, 256> widths;
  widths.fill(7);
  // Only codes with a resolvable name are overwritten: "one" is glyph 1 with advance 600, "none"
  // keeps the prefilled 7, and so do codes with no name.
  r.FillWidths(names, widths);
  EXPECT_EQ(widths[65], 600);
  EXPECT_EQ(widths[66], 600);  // past the metrics: the last one
  EXPECT_EQ(widths[67], 7);
  EXPECT_EQ(widths[0], 7);
}

TEST(TrueTypeRasterizer, FontWithoutGlyphDataDrawsNothing) {
  TPDFTrueTypeRasterizer2 r;
  RecordingCanvas canvas;
  EXPECT_FALSE(r.DrawGlyph(canvas, kIdentityMatrix, "A", 0, 0));
  // Bytes that are not a font leave no glyph data, so drawing still fails and the shared canvas
  // stays empty.
  r.Parser.LoadFromString("not a font");
  EXPECT_FALSE(r.DrawGlyph(canvas, kIdentityMatrix, "GID:1", 0, 0));
  EXPECT_TRUE(canvas.Commands.empty());
}

TEST(TrueTypeRasterizer, InstalledFontsAreReadThroughTheirStandIns) {
  TPDFTrueTypeRasterizer2 arial;
  arial.Font().Name = "Arial";
  arial.Font().Bold = true;
  // The requested name and the bold flag select an installed family. A TrueType outline is read
  // through the parser without keeping the bytes in FontData.
  arial.LoadInstalledFont();
  EXPECT_EQ(arial.InstalledFamily, "Liberation Sans");
  EXPECT_FALSE(arial.IsCFFData);
  EXPECT_TRUE(arial.FontData.empty());
  RecordingCanvas canvas;
  EXPECT_TRUE(arial.DrawGlyph(canvas, kIdentityMatrix, "A", 0, 0));
  double x0, y0, x1, y1;
  canvas.Bounds(x0, y0, x1, y1);
  EXPECT_NEAR(y1, 700, 30);  // cap height of a Helvetica-like font in a 1000-unit em
  EXPECT_NEAR(y0, 0, 1);

  TPDFTrueTypeRasterizer2 symbol;
  symbol.Font().Name = "Symbol";
  symbol.LoadInstalledFont();
  // When the installed data is CFF, the bytes are kept in FontData, and this rasterizer then draws
  // nothing from them.
  EXPECT_TRUE(symbol.IsCFFData);
  EXPECT_GT(symbol.FontData.size(), 1000u);
  EXPECT_FALSE(symbol.DrawGlyph(canvas, kIdentityMatrix, "alpha", 0, 0));
}

TEST(SimpleTrueTypeRasterizer, DrawsCharactersOfTheInstalledFontByNumber) {
  TPDFSimpleTrueTypeRasterizer r;
  r.Font().Name = "MS UI Gothic";
  RecordingCanvas canvas;
  // This rasterizer draws by character number: "CID:65" draws, and the x offset of 100 shifts the
  // shape right. A bare name such as "A" is refused below and leaves its canvas empty.
  EXPECT_TRUE(r.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, "CID:65", 100, 0));
  ASSERT_FALSE(canvas.Commands.empty());
  double x0, y0, x1, y1;
  canvas.Bounds(x0, y0, x1, y1);
  EXPECT_GT(x0, 100);        // moved by the offset
  EXPECT_NEAR(y0, 0, 100);   // the letter stands near the baseline
  EXPECT_GT(y1, 600);        // about a cap height in a 1000-unit em
  EXPECT_LT(y1, 900);
  RecordingCanvas none;
  EXPECT_FALSE(r.DrawGlyph(none, kIdentityMatrix, "A", 0, 0));
  EXPECT_TRUE(none.Commands.empty());
}

}  // namespace
