/*
 * Renders small one-page documents with shadings and patterns through the in-process renderer and
 * checks them against pdftoppm output at 72 dpi and at chosen probe points. ShadingPage holds the
 * resources, content and numbered streams, and writes them as a full PDF for pdftoppm. Drawing
 * builds the same page straight from a parsed pool, resolving indirect references by number
 * through a map, and renders it as soon as it is constructed. Probes read colours in user
 * coordinates, so y is flipped against the downward bitmap rows. The remaining tests expect mesh
 * shadings, damaged shadings and patterns, and over-large tilings to leave the page white; only
 * the self-nesting cell reports a rendering exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pdflib/content/Renderer.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFStructure.h"
#include "render_test_support.h"

using namespace orvane::pdf;

namespace {

constexpr int kSide = 120;  // the page is kSide points square, drawn at 72 dpi: a point a pixel

// A stream object: dictionary entries and data.
struct StreamObject {
  std::string entries, data;
};

// One page with resources, content and numbered stream objects (10 and up), drawn here in
// process and written as a file for the reference renderer.
struct ShadingPage {
  // Resource dictionary text, pasted into the page object as written.
  std::string resources;
  // Content stream text, always stored as object 4.
  std::string content;
  // Extra objects keyed by number, 10 and up, clear of objects 1 to 4 of the page skeleton.
  std::map<int, StreamObject> streams;

  // Writes the catalog, page tree, page and content as objects 1 to 4, then the extra streams in
  // ascending key order. The table covers 0 to last; with one stream numbered 10, Size is 11 and
  // the subsection reads "0 11".
  std::string Pdf() const {
    xreftest::PdfWriter w;
    w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const std::string box = "[0 0 " + std::to_string(kSide) + " " + std::to_string(kSide) + "]";
    w.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R /Resources " + resources + " >>");
    w.AddStream(4, content);
    int last = 4;
    for (const auto& [number, stream] : streams) {
      w.AddStream(number, stream.data, " " + stream.entries);
      last = number;
    }
    const auto table = w.AddTable("0 " + std::to_string(last + 1) + "\n" + w.Entries(0, last + 1),
                                  "<< /Size " + std::to_string(last + 1) + " /Root 1 0 R >>");
    w.AddStartXRef(table);
    return w.data;
  }
};

// Draws a page in process: the full-quality canvas at 72 dpi over objects resolved by number.
class Drawing {
 public:
  // The resolver is set before the fonts copy it, and the streams and content are added before
  // RenderPage runs, so the finished bitmap and ErrorText are ready as soon as the constructor
  // returns.
  explicit Drawing(const ShadingPage& page) {
    renderer.GDIPlusSettings.Enabled = 1;
    // Looks up only the object number, ignoring the generation; numbers not in the map resolve to
    // nullptr.
    renderer.OnResolveObject = [this](TPDFObject* ref) -> TPDFObject* {
      auto it = objects_.find(PDFCast<TPDFIndRef>(ref)->RefObjNumber);
      return it == objects_.end() ? nullptr : it->second;
    };
    // Fonts share the resolver, so fonts named by reference resolve from the same map.
    fonts.OnResolveObject = renderer.OnResolveObject;
    fonts.CreateRasterizers = true;
    renderer.FontCollection = &fonts;
    for (const auto& [number, stream] : page.streams) AddStream(number, stream.entries, stream.data);
    // Added under 4 to match the /Contents 4 0 R in the page dictionary built below.
    AddStream(4, "", page.content);
    const std::string side = std::to_string(kSide);
    renderer.PageDictionary = PDFCast<TPDFDictionary>(pool_.StrToObject(
        "<< /Type /Page /MediaBox [0 0 " + side + " " + side + "] /Contents 4 0 R /Resources " + page.resources + " >>"));
    renderer.Resolution = 72;
    renderer.RenderPage();
  }
  // Red, green, blue at user point (x, y).
  std::array<int, 3> At(int x, int y) const {
    // Bitmap row 0 is the top and user y grows upward, so y = 0 reads row 119. Red is the low
    // byte: 0x00FF0000 gives {0, 0, 255}.
    const std::uint32_t c = renderer.Bitmap.PixelColor(x, kSide - 1 - y);
    return {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF)};
  }
  // The mean absolute difference per channel from image, 0..255, with image moved by at most
  // a pixel each way (the least of those): the reference renderer places pattern cells a
  // pixel off ours, and the probes check positions.
  double MeanDifference(const rendertest::RgbImage& image) const {
    // A size mismatch returns the largest possible mean, so it fails any bound below 255.
    if (image.width != renderer.Bitmap.Width() || image.height != renderer.Bitmap.Height()) return 255;
    double least = 255;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        double sum = 0;
        // Border pixels are skipped so that every shifted index y + dy and x + dx stays inside the
        // image. For 120 pixels, 118 × 118 pixels and 3 channels are averaged.
        for (int y = 1; y < image.height - 1; ++y) {
          for (int x = 1; x < image.width - 1; ++x) {
            const std::uint32_t c = renderer.Bitmap.PixelColor(x, y);
            // The reference image is row-major with three bytes per pixel, and both images run top
            // row first, so there is no flip here as there is in At.
            const unsigned char* ref = &image.rgb[3 * (static_cast<std::size_t>(y + dy) * image.width + x + dx)];
            for (int i = 0; i < 3; ++i) sum += std::abs(static_cast<int>(c >> (8 * i) & 0xFF) - ref[i]);
          }
        }
        // The mean per channel for this shift; the least of the nine shifts is returned.
        least = std::min(least, sum / (3.0 * (image.width - 2) * (image.height - 2)));
      }
    }
    return least;
  }
  // True when every pixel is white.
  bool Blank() const {
    for (int y = 0; y < renderer.Bitmap.Height(); ++y)
      for (int x = 0; x < renderer.Bitmap.Width(); ++x)
        if (renderer.Bitmap.PixelColor(x, y) != 0xFFFFFF) return false;
    return true;
  }

  TPDFFontCollection fonts;  // before the renderer, which refers to it
  TPDFRenderer renderer{nullptr};

 private:
  // Parses the entries into a dictionary, attaches data as the stream's raw bytes, and files the
  // stream under its number in the resolver map.
  void AddStream(int number, const std::string& entries, const std::string& data) {
    auto* dict = PDFCast<TPDFDictionary>(pool_.StrToObject("<< " + entries + " >>"));
    auto* stream = pool_.NewStreamFromDict(data, dict);
    stream->RawData = data;
    objects_[number] = stream;
  }
  // Owns the parsed dictionaries and streams; objects_ and renderer.PageDictionary point into it.
  TPDFStructure pool_;
  std::map<int, TPDFObject*> objects_;
};

// Red to blue along user x, as a one-function and as a per-component shading.
const std::string kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
// One type-2 function per component: red falls from 1 to 0, green stays 0, and blue rises from 0
// to 1. At t = 0.5 this gives (0.5, 0, 0.5), or 128, 0, 128, the same as kRedToBlue.
const std::string kRedToBlueSplit =
    "[<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]";

// Names a single shading /Sh0 inside a Shading resource dictionary.
std::string ShadingResource(const std::string& shading) { return "<< /Shading << /Sh0 " + shading + " >> >>"; }

// A user-space point and the RGB expected there, allowed 6 off per channel.
struct Probe {
  int x, y;
  std::array<int, 3> rgb;
};

}  // namespace

// Shadings and pattern fills against the reference renderer: a bound on the mean difference
// over the page, and the colours the PDF imaging model gives at a few points.
TEST(Shading, ShadingsAndPatternsMatchTheReferenceRenderer) {
  // A 10-unit red square in the lower left of each 20-unit cell. So x = 5 and x = 25 are red, and
  // x = 15 is white.
  const std::map<int, StreamObject> tilingCell = {
      {10, {"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
            "/Resources << >>",
            "1 0 0 rg 0 0 10 10 re f"}}};
  // A 15-unit square in each 30-unit cell, shifted by (5, 5). Squares span 5 to 20 and 35 to 50,
  // so (10, 10) and (40, 40) take the scn colour and (25, 10) stays white.
  const std::map<int, StreamObject> uncolouredCell = {
      {10, {"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 30 30] /XStep 30 /YStep 30 "
            "/Matrix [1 0 0 1 5 5] /Resources << >>",
            "0 0 15 15 re f"}}};
  // The same cell setting a colour of its own, which the reference renderer refuses to draw.
  std::map<int, StreamObject> colouringCell = uncolouredCell;
  colouringCell[10].data = "1 0 0 rg 0.5 G " + colouringCell[10].data;
  // A type-4 function of two inputs whose body pushes 0, leaving (x, y, 0). The matrix maps the
  // unit domain onto 20 to 100, so point (40, 40) gives (0.25, 0.25, 0), or 64, 64, 0, and (90,
  // 40) gives 223, 64, 0.
  const std::map<int, StreamObject> functionBased = {
      {10, {"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0 }"}}};
  const struct {
    const char* name;
    ShadingPage page;
    std::vector<Probe> probes;
    // False where only the probes are checked, because the reference renderer draws that case
    // differently.
    bool compared = true;
  } cases[] = {
      {"axial",
       {ShadingResource("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 100 0] /Function " + kRedToBlue + " >>"),
        "/Sh0 sh", {}},
       {{10, 60, {255, 255, 255}}, {60, 60, {128, 0, 128}}, {25, 10, {236, 0, 19}}, {110, 60, {255, 255, 255}}}},
      {"axial extended, per-component functions",
       {ShadingResource("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 100 0] /Extend [true true] /Function " +
                        kRedToBlueSplit + " >>"),
        "/Sh0 sh", {}},
       {{5, 60, {255, 0, 0}}, {60, 60, {128, 0, 128}}, {115, 60, {0, 0, 255}}}},
      {"axial under a matrix and a clip, gray",
       {ShadingResource("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 0 1] /Extend [true true] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"),
        "q 10 10 100 100 re W n 1 0 0 100 0 10 cm /Sh0 sh Q", {}},
       {{5, 60, {255, 255, 255}}, {60, 35, {64, 64, 64}}, {60, 85, {191, 191, 191}}}},
      {"radial extended outwards",
       {ShadingResource("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 60 0 60 60 50] /Extend [false true] "
                        "/Function " + kRedToBlue + " >>"),
        "/Sh0 sh", {}},
       {{60, 60, {255, 0, 0}}, {85, 60, {128, 0, 128}}, {5, 5, {0, 0, 255}}}},
      {"radial between two circles apart",
       {ShadingResource("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [40 60 10 80 60 30] "
                        "/Function " + kRedToBlue + " >>"),
        "/Sh0 sh", {}},
       {{5, 60, {255, 255, 255}}, {109, 60, {0, 0, 255}}, {60, 5, {255, 255, 255}}}},
      {"function-based over a mapped domain",
       {ShadingResource("<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [80 0 0 80 20 20] "
                        "/Function 10 0 R >>"),
        "/Sh0 sh", functionBased},
       {{10, 10, {255, 255, 255}}, {40, 40, {64, 64, 0}}, {90, 40, {223, 64, 0}}, {110, 110, {255, 255, 255}}}},
      {"axial pattern filling a rectangle, outlined by B",
       {"<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 0] "
        "/Function " + kRedToBlue + " >> >> >> >>",
        "/Pattern cs /P0 scn 0 1 0 RG 4 w 20 20 80 80 re B", {}},
       {{10, 10, {255, 255, 255}}, {60, 60, {128, 0, 128}}, {20, 60, {0, 255, 0}}}},
      {"text filled with an axial pattern",
       {"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> /Pattern << /P0 << /PatternType 2 "
        "/Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 0] /Function " + kRedToBlue + " >> >> >> >>",
        "/Pattern cs /P0 scn BT /F1 100 Tf 10 30 Td (I) Tj ET", {}},
       {{24, 60, {204, 0, 51}}, {40, 60, {255, 255, 255}}, {24, 20, {255, 255, 255}}}},
      {"coloured tiling pattern",
       {"<< /Pattern << /P0 10 0 R >> >>", "/Pattern cs /P0 scn 0 0 120 120 re f", tilingCell},
       {{5, 5, {255, 0, 0}}, {25, 5, {255, 0, 0}}, {15, 5, {255, 255, 255}}, {105, 85, {255, 0, 0}}, {95, 95, {255, 255, 255}}}},
      {"uncoloured tiling pattern in the scn colour, clipped by the fill",
       {"<< /Pattern << /P0 10 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> >>",
        "/CS0 cs 0 0 1 /P0 scn 0 0 60 120 re f", uncolouredCell},
       {{10, 10, {0, 0, 255}}, {40, 40, {0, 0, 255}}, {25, 10, {255, 255, 255}}, {70, 10, {255, 255, 255}}}},
      {"uncoloured tiling pattern whose cell sets colours",
       {"<< /Pattern << /P0 10 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> >>",
        "/CS0 cs 0 0 1 /P0 scn 0 0 60 120 re f", colouringCell},
       {{10, 10, {0, 0, 255}}, {40, 40, {0, 0, 255}}, {25, 10, {255, 255, 255}}},
       false},
  };
  // Each case is written out and drawn by pdftoppm first. A zero width means pdftoppm did not run,
  // and the whole test is skipped.
  for (const auto& c : cases) {
    const std::string pdf = rendertest::WriteTemp("shading.pdf", c.page.Pdf());
    const auto reference = rendertest::Pdftoppm(pdf, 72);
    if (reference.width == 0) GTEST_SKIP() << "pdftoppm is not available";
    Drawing drawing(c.page);
    EXPECT_EQ(drawing.renderer.ErrorText, "") << c.name;
    // For the axial case, x = 60 is halfway between 20 and 100, so t = 0.5 gives 128, 0, 128.
    // Without /Extend, x = 10 and x = 110 stay white.
    if (c.compared) EXPECT_LT(drawing.MeanDifference(reference), 3.0) << c.name;
    for (const Probe& p : c.probes) {
      const auto got = drawing.At(p.x, p.y);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], p.rgb[i], 6) << c.name << " at " << p.x << "," << p.y << " channel " << i;
    }
  }
}

// Mesh shadings are not painted: the area stays as it was, not black.
TEST(Shading, MeshShadingsLeaveTheAreaUnpainted) {
  // Mesh types 4 through 7 share one dictionary and data. Each must leave the page white with no
  // error text.
  for (int type = 4; type <= 7; ++type) {
    ShadingPage page;
    page.streams[10] = {"/ShadingType " + std::to_string(type) +
                            " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                            "/VerticesPerRow 2 /Decode [0 120 0 120 0 1 0 1 0 1]",
                        std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\xff\x00\x00\x00\x00\xff\x00\xff", 17)};
    page.resources = ShadingResource("10 0 R");
    page.content = "/Sh0 sh";
    Drawing drawing(page);
    EXPECT_TRUE(drawing.Blank()) << type;
    EXPECT_EQ(drawing.renderer.ErrorText, "") << type;
  }
}

// Shadings and patterns with missing or wrong entries draw nothing, and never fail the page.
TEST(Shading, DamagedShadingsAndPatternsDrawNothing) {
  // Every case below must leave the page white and ErrorText empty; a damaged shading or pattern
  // is dropped, not reported.
  const std::string axial = "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 100 0] ";
  const std::string twoInputs = "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>";
  const std::string rgb = "/ColorSpace /DeviceRGB /Function " + kRedToBlue + " ";
  // Shading entries drawn by sh, then whole resources and content.
  const struct {
    const char* name;
    std::string shading;
  } shadings[] = {
      {"no function", axial},
      {"function of two inputs for an axial shading",
       axial + "/Function << /FunctionType 2 /Domain [0 1 0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"},
      {"one output for three components", axial + "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
      {"two per-component functions for three components",
       axial + "/Function [<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >>]"},
      {"one input for a function-based shading", "/ShadingType 1 " + rgb},
      {"no coordinates", "/ShadingType 2 " + rgb},
      {"coordinates too few", "/ShadingType 3 /Coords [60 60 0 60 60] " + rgb},
      {"negative radius", "/ShadingType 3 /Coords [60 60 -5 60 60 50] " + rgb},
      {"a point for an axis", "/ShadingType 2 /Coords [60 60 60 60] /Extend [true true] " + rgb},
      {"no colour space", "/ShadingType 2 /Coords [20 0 100 0] /Function " + kRedToBlue},
      {"unknown type", "/ShadingType 9 /Coords [20 0 100 0] " + rgb},
  };
  struct Case {
    std::string name, resources, content;
  };
  std::vector<Case> cases = {
      {"a missing shading", "<< >>", "/Sh0 sh"},
      {"a singular matrix", ShadingResource("<< " + axial + "/Extend [true true] /Function " + kRedToBlue + " >>"),
       "0 0 0 0 0 0 cm /Sh0 sh"},
      {"pattern space without a pattern", "<< >>", "/Pattern cs 0 0 120 120 re f"},
      {"a missing pattern", "<< >>", "/Pattern cs /P9 scn 0 0 120 120 re f"},
      {"a pattern of unknown type", "<< /Pattern << /P0 << /PatternType 7 >> >> >>", "/Pattern cs /P0 scn 0 0 120 120 re f"},
      {"a shading pattern with a broken shading",
       "<< /Pattern << /P0 << /PatternType 2 /Shading << " + axial + "/Function " + twoInputs + " >> >> >> >>",
       "/Pattern cs /P0 scn 0 0 120 120 re f"},
  };
  // Each shading entry becomes a resource named /Sh0 and is drawn with sh.
  for (const auto& c : shadings) cases.push_back({c.name, ShadingResource("<< " + c.shading + " >>"), "/Sh0 sh"});
  for (const auto& c : cases) {
    ShadingPage page;
    page.resources = c.resources;
    page.content = c.content;
    Drawing drawing(page);
    EXPECT_TRUE(drawing.Blank()) << c.name;
    EXPECT_EQ(drawing.renderer.ErrorText, "") << c.name;
  }
}

// Tiling patterns: damaged steps and boxes paint nothing, more cells than a fill may run
// leave it unpainted, and a cell filling with its own pattern ends at the nesting bound.
TEST(Shading, TilingPatternsAreBounded) {
  // Object 10 names itself as /P0 in its own resources, so a cell that paints /P0 re-enters the
  // same pattern.
  const auto pattern = [](const std::string& entries, const std::string& cell) {
    ShadingPage page;
    page.resources = "<< /Pattern << /P0 10 0 R >> >>";
    page.content = "/Pattern cs /P0 scn 0 0 120 120 re f";
    page.streams[10] = {"/Type /Pattern /PatternType 1 /TilingType 1 /Resources << /Pattern << /P0 10 0 R >> >> " + entries,
                        cell};
    return page;
  };
  const struct {
    const char* name;
    ShadingPage page;
    bool error;
  } cases[] = {
      {"no step", pattern("/PaintType 1 /BBox [0 0 10 10] /YStep 10", "0 g 0 0 10 10 re f"), false},
      {"zero step", pattern("/PaintType 1 /BBox [0 0 10 10] /XStep 0 /YStep 10", "0 g 0 0 10 10 re f"), false},
      {"no box", pattern("/PaintType 1 /XStep 10 /YStep 10", "0 g 0 0 10 10 re f"), false},
      {"unknown paint type", pattern("/PaintType 3 /BBox [0 0 10 10] /XStep 10 /YStep 10", "0 g 0 0 10 10 re f"), false},
      {"uncoloured in a space without a colour",
       pattern("/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10", "0 0 10 10 re f"), false},
      {"over ten thousand cells", pattern("/PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0 g 0 0 1 1 re f"), false},
      {"a cell filling with its own pattern",
       pattern("/PaintType 1 /BBox [0 0 100 100] /XStep 100 /YStep 100", "/Pattern cs /P0 scn 0 0 100 100 re f"), true},
  };
  for (const auto& c : cases) {
    Drawing drawing(c.page);
    EXPECT_TRUE(drawing.Blank()) << c.name;
    // Only the self-nesting case expects ErrorText to start with "Rendering exception: "; rfind at
    // position 0 is a prefix test. The "over ten thousand cells" case uses 1-unit steps over 120
    // units, or 14400 cells.
    EXPECT_EQ(drawing.renderer.ErrorText.rfind("Rendering exception: ", 0) == 0, c.error) << c.name << ": " << drawing.renderer.ErrorText;
  }
  // Just under the bound every cell is drawn.
  Drawing fine(pattern("/PaintType 1 /BBox [0 0 1.25 1.25] /XStep 1.25 /YStep 1.25", "0 g 0 0 0.6 0.6 re f"));
  // Steps of 1.25 give 96 × 96 = 9216 cells, under the bound, so the fill is drawn.
  EXPECT_FALSE(fine.Blank());
  EXPECT_EQ(fine.renderer.ErrorText, "");
}
