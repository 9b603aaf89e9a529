#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/objects/PDFStructure.h"
#include "render_test_support.h"

using namespace orvane::pdf;

namespace {

// A glyph 100 units square (font matrix 0.01) drawn as bitmaps, the way bitmap fonts are
// embedded: each procedure places inline image masks of 8 × 8 samples.
const std::string kLetterF("\x00\x7F\x7F\x03\x7F\x7F\x7F\xFF", 8);  // an F, 0 samples painted
const std::string kCorner("\x0F\x0F\x0F\x0F\xFF\xFF\xFF\xFF", 8);    // the upper-left quarter

std::string Mask(const std::string& samples, const std::string& entries = "") {
  return "BI /IM true /W 8 /H 8 /BPC 1 " + entries + " ID\n" + samples + "\nEI";
}

const std::string kFont =
    "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100]"
    " /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [100]"
    " /Resources << >> >>";

// Page 1 of a 100 × 100 point document showing glyph a in blue at size 80 from (10, 10).
std::string GlyphPage(const std::string& procedure) {
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
                 " /Resources << /Font << /T3 5 0 R >> >> >>");
  w.AddStream(4, "0 0 1 rg BT /T3 80 Tf 10 10 Td (a) Tj ET");
  w.AddObject(5, kFont);
  w.AddStream(6, procedure);
  const auto table = w.AddTable("0 7\n" + w.Entries(0, 7), "<< /Size 7 /Root 1 0 R >>");
  w.AddStartXRef(table);
  return w.data;
}

// A white 100 × 100 pixel picture with a full-quality canvas on it.
struct WhitePage {
  WhitePage() {
    EXPECT_TRUE(surface.SetSize(100, 100));
    surface.FillWhite();
    TGDIPlusSettings settings;
    settings.Enabled = 1;
    canvas.AttachCanvasGDIPlus(surface, settings);
  }
  TPDFPageSurface surface;
  TPDFPintoro canvas;
};

// The mean difference per colour sample of the two pictures, the page surface against an RGB
// picture of its size.
double MeanDifference(const TPDFPageSurface& ours, const rendertest::RgbImage& theirs) {
  double sum = 0;
  for (int y = 0; y < theirs.height; ++y) {
    for (int x = 0; x < theirs.width; ++x) {
      const std::uint32_t c = ours.PixelColor(x, y);
      const unsigned char* p = &theirs.rgb[(static_cast<std::size_t>(y) * theirs.width + x) * 3];
      sum += std::abs(static_cast<int>(c & 0xFF) - p[0]) + std::abs(static_cast<int>(c >> 8 & 0xFF) - p[1]) +
             std::abs(static_cast<int>(c >> 16 & 0xFF) - p[2]);
    }
  }
  return sum / (3.0 * theirs.width * theirs.height);
}

}  // namespace

TEST(Type3Rasterizer, InlineImageGlyphsMatchTheReferenceRenderer) {
  const struct {
    const char* what;
    std::string procedure;
    int draws;  // the glyph drawn this many times on the same place, from the decoder cache after the first
  } cases[] = {
      {"one mask", "100 0 0 0 100 100 d1 q 80 0 0 80 10 10 cm " + Mask(kLetterF) + " Q", 1},
      {"inverted decode", "100 0 0 0 100 100 d1 q 80 0 0 80 10 10 cm " + Mask(kLetterF, "/D [1 0]") + " Q", 1},
      {"drawn again", "100 0 0 0 100 100 d1 q 80 0 0 80 10 10 cm " + Mask(kLetterF) + " Q", 2},
      {"two masks, each placed from the glyph's matrix",
       "100 0 0 0 100 100 d1 q 40 0 0 40 10 10 cm " + Mask(kLetterF) + " Q q 40 0 0 40 50 50 cm " +
           Mask(kCorner, "/D [1 0]") + " Q",
       2},
  };
  for (const auto& c : cases) {
    const std::string pdf = rendertest::WriteTemp("type3_mask.pdf", GlyphPage(c.procedure));
    const rendertest::RgbImage reference = rendertest::Pdftoppm(pdf, 72);
    std::remove(pdf.c_str());
    std::remove((pdf + ".ref.ppm").c_str());
    if (reference.width == 0) GTEST_SKIP() << "pdftoppm is not available";
    ASSERT_EQ(reference.width, 100);
    ASSERT_EQ(reference.height, 100);
    double ink = 0;  // the reference's mean difference from white
    for (unsigned char v : reference.rgb) ink += 255 - v;
    ASSERT_GT(ink / static_cast<double>(reference.rgb.size()), 10) << c.what;

    TPDFStructure pool;
    std::map<int, TPDFObject*> objects;
    auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< >>"));
    auto* stream = pool.NewStreamFromDict(c.procedure, dict);
    stream->RawData = c.procedure;
    objects[6] = stream;
    TPDFType3Rasterizer font;
    font.OnResolveObject = [&objects](TPDFObject* ref) -> TPDFObject* {
      auto it = objects.find(PDFCast<TPDFIndRef>(ref)->RefObjNumber);
      return it == objects.end() ? nullptr : it->second;
    };
    font.LoadFont(PDFCast<TPDFDictionary>(pool.StrToObject(kFont)));
    font.FillColor = 0xFF0000;  // blue

    WhitePage page;
    TPDFPageSurface& surface = page.surface;
    TPDFPintoro& canvas = page.canvas;
    // Glyph units through the font matrix, size 80 at (10, 10), onto a 72 dpi page whose
    // rows run downwards.
    const TPDFMatrix matrix{0.8, 0, 0, -0.8, 10, 90};
    for (int i = 0; i < c.draws; ++i) {
      canvas.NewPath();
      EXPECT_TRUE(font.DrawGlyph(canvas, matrix, "a", 0, 0)) << c.what;
    }
    // A missing or misplaced glyph differs by tens of levels on average; edges by a little.
    EXPECT_LT(MeanDifference(surface, reference), 1.5) << c.what;
  }
}

TEST(Type3Rasterizer, UnendedInlineImageDrawsNothingAfterIt) {
  TPDFStructure pool;
  const std::string procedure = "100 0 d0 0 0 10 10 re BI /IM true /W 8 /H 1 ID\n\x0F 50 50 10 10 re";
  auto* stream = pool.NewStreamFromDict(procedure, PDFCast<TPDFDictionary>(pool.StrToObject("<< >>")));
  stream->RawData = procedure;
  TPDFType3Rasterizer font;
  font.OnResolveObject = [stream](TPDFObject*) -> TPDFObject* { return stream; };
  font.LoadFont(PDFCast<TPDFDictionary>(pool.StrToObject(kFont)));
  WhitePage page;
  TPDFPageSurface& surface = page.surface;
  TPDFPintoro& canvas = page.canvas;
  canvas.NewPath();
  EXPECT_TRUE(font.DrawGlyph(canvas, kIdentityMatrix, "a", 0, 0));
  canvas.Fill();
  EXPECT_EQ(surface.PixelColor(5, 5), 0u);           // the path before the image
  EXPECT_EQ(surface.PixelColor(55, 55), 0xFFFFFFu);  // what would follow it is image data
}
