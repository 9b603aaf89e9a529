#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/content/ContentTokenizer.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/tests/support/CodecTools.h"
#include "pdflib/text/Extractor.h"

using namespace orvane::pdf;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF;

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t position = 0;
  for (std::string_view t = NextContentToken(text, position); !t.empty(); t = NextContentToken(text, position))
    tokens.emplace_back(t);
  return tokens;
}

// A 100 × 100 point page drawn at 72 dpi, so that a point is a pixel and pixel row y holds
// user y from 99 − y to 100 − y. Objects given by number are reached through references.
class PageFixture {
 public:
  TPDFFontCollection fonts;
  TPDFRenderer renderer{nullptr};
  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;

  PageFixture() {
    renderer.GDIPlusSettings.Enabled = 1;  // the full-quality canvas: clips, fill rules, dashes
    renderer.OnResolveObject = [this](TPDFObject* ref) -> TPDFObject* {
      auto it = objects.find(PDFCast<TPDFIndRef>(ref)->RefObjNumber);
      return it == objects.end() ? nullptr : it->second;
    };
    fonts.OnResolveObject = renderer.OnResolveObject;
    renderer.FontCollection = &fonts;
  }
  // Stream object number with dictionary entries and data.
  void AddStream(int number, const std::string& entries, const std::string& data) {
    auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< " + entries + " >>"));
    auto* stream = pool.NewStreamFromDict(data, dict);
    stream->RawData = data;
    objects[number] = stream;
  }
  void Add(int number, const std::string& text) { objects[number] = pool.StrToObject(text); }

  // Renders a page whose /Contents is contents (a reference or an array of them).
  void Render(const std::string& contents, const std::string& resources = "<< >>") {
    page = PDFCast<TPDFDictionary>(
        pool.StrToObject("<< /Type /Page /MediaBox [0 0 100 100] /Contents " + contents + " /Resources " + resources + " >>"));
    renderer.PageDictionary = page;
    renderer.Resolution = 72;
    renderer.RenderPage();
  }
  void RenderContent(const std::string& content, const std::string& resources = "<< >>") {
    AddStream(90, "", content);
    Render("90 0 R", resources);
  }
  // Runs content in text mode with word boxes.
  void CollectWords(const std::string& content, const std::string& resources) {
    renderer.OutputKind = TPDFRenderer::kText;
    renderer.TextFunnel().WordMode = true;
    RenderContent(content, resources);
  }
  // The left edge of the first word box holding text; NaN when there is none.
  double WordX(const std::u16string& text) {
    for (const auto& block : renderer.TextFunnel().Blocks)
      if (block.Text == text) return std::min(block.X1, block.X4);
    return std::nan("");
  }
  // The word boxes of content, parted by blanks, and its page text, both in ASCII.
  std::pair<std::string, std::string> BoxesAndPageText(const std::string& content, const std::string& resources) {
    CollectWords(content, resources);
    std::string boxes, words;
    for (const auto& block : renderer.TextFunnel().Blocks) {
      if (!boxes.empty()) boxes += ' ';
      for (char16_t ch : block.Text) boxes += static_cast<char>(ch);
    }
    TPDFExtractor extractor(PDFCast<TPDFDictionary>(pool.StrToObject(resources)), &fonts);
    extractor.OnResolveObject = renderer.OnResolveObject;
    WideString text;
    extractor.ExtractText(content, TPDFExtractor::kPlainText, text);
    for (char16_t ch : text) words += static_cast<char>(ch);
    return {boxes, words};
  }
  // The colour around user point (x, y).
  std::uint32_t At(int x, int y) const { return renderer.Bitmap.PixelColor(x, 99 - y); }

  TPDFDictionary* page = nullptr;
};

}  // namespace

TEST(ContentTokenizer, SplitsTokens) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"1 0 0 rg", {"1", "0", "0", "rg"}},
      {"%1 0 0 rg\n", {"%1", "0", "0", "rg"}},
      {"(a(b)c\\)d)Tj", {"(a(b)c\\)d)", "Tj"}},
      {"(open", {"(open"}},
      {"<41 42>Tj", {"<41 42>", "Tj"}},
      {"[1 2]0 d", {"[", "1", "2", "]", "0", "d"}},
      {"/F1 12 Tf", {"/F1", "12", "Tf"}},
      {"/A/B<</C 1>>", {"/A", "/B", "<</C 1>", ">"}},
      {"'x", {"'", "x"}},
      {"Tj(", {"Tj", "("}},  // the last character stands alone
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.want) << c.text;
  EXPECT_EQ(Tokens(std::string_view("q\0Q", 3)), (std::vector<std::string>{"q", "Q"}));
}

TEST(ContentInterpreter, PathsFillWithColoursAndRules) {
  TPDFSimpleColorManager manager;
  double r, g, b;
  manager.CMYKToRGB(0, 1, 1, 0, r, g, b);
  const std::uint32_t cmykRed = manager.RGBToColor(r, g, b);
  const struct {
    const char* content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"10 10 30 30 re f", 20, 20, kBlack},
      {"10 10 30 30 re f", 50, 50, kWhite},
      {"10 10 40 40 re 30 30 40 40 re f", 40, 40, kBlack},   // same direction: no hole
      {"10 10 40 40 re 30 30 40 40 re f*", 40, 40, kWhite},  // even-odd: the overlap is a hole
      {"1 0 0 rg 0 0 50 50 re f", 20, 20, kRed},
      {"% 1 0 0 rg\n0 0 50 50 re f", 20, 20, kRed},  // comments are read as tokens
      {"0 1 1 0 k 0 0 50 50 re f", 20, 20, cmykRed},
      {"0.5 g 0 0 50 50 re f", 20, 20, 0x808080},
      {"q 1 0 0 rg Q 0 0 50 50 re f", 20, 20, kBlack},
      {"1 0 0 1 50 50 cm 0 0 10 10 re f", 55, 55, kBlack},
      {"1 0 0 1 50 50 cm 0 0 10 10 re f", 5, 5, kWhite},
      {"q 1 0 0 1 50 50 cm Q 0 0 10 10 re f", 5, 5, kBlack},
      {"20 20 20 20 re W n 0 0 100 100 re f", 10, 10, kWhite},
      {"20 20 20 20 re W n 0 0 100 100 re f", 30, 30, kBlack},
      {"q 20 20 20 20 re W n Q 0 0 100 100 re f", 10, 10, kBlack},
      {"1 0 0 RG 10 w 0 50 m 100 50 l S", 50, 50, kRed},
      {"0 0 m 50 0 l 50 50 l 0 50 l h f", 25, 25, kBlack},
      {"0 0 m 0 100 100 100 100 0 c f", 50, 60, kBlack},
      {"0 0 m 0 100 100 100 100 0 c f", 3, 95, kWhite},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.RenderContent(c.content);
    EXPECT_EQ(page.renderer.ErrorText, "") << c.content;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.content << " at " << c.x << "," << c.y;
  }
}

TEST(ContentInterpreter, DashPatterns) {
  // A one-point line along pixel row 50; "#" marks a dark pixel, "." a white one.
  const struct {
    const char* dash;
    const char* want;
  } cases[] = {
      {"[] 0 d", "############"},
      {"[3] 0 d", "###...###..."},
      {"[1 2 3] 0 d", "#..###.##..."},  // repeated once: 1 2 3 1 2 3
      {"[3] 1 d", "##...###...#"},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.RenderContent(std::string(c.dash) + " 0 49.5 m 12 49.5 l S");
    std::string got;
    for (int x = 0; x < 12; ++x) got += page.renderer.Bitmap.PixelColor(x, 50) == kBlack ? '#' : '.';
    EXPECT_EQ(got, c.want) << c.dash;
  }
}

TEST(ContentInterpreter, ContentsStreamsAreJoinedAsSeparateLines) {
  PageFixture page;
  page.AddStream(5, "", "1 0 0 rg 0 0 50 50 re");
  page.AddStream(6, "", "f");
  page.Render("[5 0 R 6 0 R]");
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_EQ(page.At(20, 20), kRed);
}

TEST(ContentInterpreter, DeepSaveNestingWorksAndEndlessNestingStops) {
  PageFixture page;
  std::string content;
  for (int i = 0; i < 150; ++i) content += "q ";
  content += "1 0 0 rg 0 0 50 50 re f";
  for (int i = 0; i < 150; ++i) content += " Q";
  content += " 60 60 10 10 re f";
  page.RenderContent(content);
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_EQ(page.At(20, 20), kRed);
  EXPECT_EQ(page.At(65, 65), kBlack);

  PageFixture endless;
  std::string saves;
  for (int i = 0; i < 100000; ++i) saves += "q\n";
  endless.RenderContent("0 0 10 10 re f " + saves);
  EXPECT_EQ(endless.renderer.ErrorText.rfind("Rendering exception: ", 0), 0u) << endless.renderer.ErrorText;
  EXPECT_NE(endless.renderer.ErrorText.find("\r\nToken position "), std::string::npos);
  EXPECT_EQ(endless.At(5, 5), kBlack);  // what was drawn stays
}

TEST(ContentInterpreter, FormsDrawInsideTheirBoxAndStopWhenDrawingThemselves) {
  const struct {
    const char* form;
    const char* content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"/BBox [0 0 100 100]", "0 0 10 10 re f", 5, 5, kRed},  // starts from the caller's state
      {"/BBox [0 0 100 100]", "0 g 0 0 10 10 re f", 5, 5, kBlack},
      {"/BBox [0 0 100 100] /Matrix [1 0 0 1 50 50]", "0 0 10 10 re f", 55, 55, kRed},
      {"/BBox [0 0 100 100] /Matrix [1 0 0 1 50 50]", "0 0 10 10 re f", 5, 5, kWhite},
      {"/BBox [0 0 10 10]", "0 0 100 100 re f", 5, 5, kRed},
      {"/BBox [0 0 10 10]", "0 0 100 100 re f", 50, 50, kWhite},  // clipped to the box
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(5, std::string("/Type /XObject /Subtype /Form ") + c.form, c.content);
    page.RenderContent("1 0 0 rg /X1 Do 60 0 10 10 re f", "<< /XObject << /X1 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.form;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.form << " | " << c.content << " at " << c.x << "," << c.y;
    EXPECT_EQ(page.At(65, 5), kRed) << "the page goes on after the form";
  }

  PageFixture self;
  self.AddStream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X1 5 0 R >> >>",
                 "/X1 Do");
  self.RenderContent("0 0 10 10 re f /X1 Do 60 60 10 10 re f", "<< /XObject << /X1 5 0 R >> >>");
  EXPECT_EQ(self.renderer.ErrorText.rfind("Rendering exception: ", 0), 0u) << self.renderer.ErrorText;
  EXPECT_EQ(self.At(5, 5), kBlack);
  EXPECT_EQ(self.At(65, 65), kWhite);  // the page stops there
}

TEST(ContentInterpreter, TransparencyGroupsCompositeAtTheFillAlpha) {
  // Half-transparent red and blue over white.
  constexpr std::uint32_t kPaleRed = 0x8080FF, kPaleBlue = 0xFF8080, kMixed = 0xC04080;
  const std::string group = "/Group << /S /Transparency >>";
  const std::string opaque = "/Resources << /ExtGState << /Opaque << /ca 1 /CA 1 >> >> >>";
  const std::string squares = "1 0 0 rg 0 0 20 20 re f 0 0 1 rg 10 10 20 20 re f";
  const struct {
    std::string form;
    std::string content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      // The group's content starts opaque, also when it says so itself, and the whole is
      // composited at the caller's alpha: the overlap shows only the upper square.
      {group, squares, 5, 5, kPaleRed},
      {group, squares, 15, 15, kPaleBlue},
      {group + " " + opaque, "/Opaque gs " + squares, 5, 5, kPaleRed},
      // Without a group each painting takes the alpha itself, and may set its own.
      {"", squares, 15, 15, kMixed},
      {opaque, "/Opaque gs " + squares, 5, 5, kRed},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + c.form, c.content);
    page.RenderContent("/Half gs /X1 Do 0 g 60 60 10 10 re f",
                       "<< /XObject << /X1 5 0 R >> /ExtGState << /Half << /ca 0.5 /CA 0.5 >> >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.form;
    const std::uint32_t got = page.At(c.x, c.y);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(got >> shift & 0xFF), int(c.want >> shift & 0xFF), 2)
          << c.form << " | " << c.content << " at " << c.x << "," << c.y << std::hex << ": " << got;
    // The page goes on at its own alpha after the group.
    EXPECT_NEAR(int(page.At(65, 65) & 0xFF), 128, 2) << c.form;
  }
}

TEST(ContentInterpreter, ImagesDrawnMuchSmallerAreAveraged) {
  // An 80 × 80 picture whose every eighth row is black, drawn on 10 × 10 pixels: each pixel
  // covers one black row of eight and comes out light gray, not white or black.
  std::string oneBit, eightBit;
  for (int y = 0; y < 80; ++y) {
    oneBit += std::string(10, y % 8 == 0 ? '\x00' : '\xFF');
    eightBit += std::string(80, y % 8 == 0 ? '\x00' : '\xFF');
  }
  const struct {
    const char* name;
    std::string dict;
    std::string data;
  } cases[] = {
      {"one-bit gray", "/BitsPerComponent 1 /ColorSpace /DeviceGray", oneBit},
      {"eight-bit gray", "/BitsPerComponent 8 /ColorSpace /DeviceGray", eightBit},
      {"stencil", "/BitsPerComponent 1 /ImageMask true", oneBit},  // paints its 0 samples
      {"soft-masked", "/BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R", eightBit},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(6, "/Type /XObject /Subtype /Image /Width 80 /Height 80 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                   std::string(6400, '\xFF'));
    page.AddStream(5, std::string("/Type /XObject /Subtype /Image /Width 80 /Height 80 ") + c.dict, c.data);
    page.RenderContent("0 g q 10 0 0 10 20 20 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.name;
    for (int y = 21; y < 29; ++y)
      for (int x = 21; x < 29; ++x) {
        const int red = static_cast<int>(page.At(x, y) & 0xFF);
        EXPECT_NEAR(red, 223, 16) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(ContentInterpreter, FaxPicturesDrawAsTheirSamplesDo) {
  // One picture as 8-bit samples (the reference), as 1-bit samples whose row padding is set,
  // and as Group 4 fax data, each as a gray image and the 1-bit ones as stencils too; drawn
  // much smaller than its size (averaged as its rows come) and larger.
  const struct {
    int width, height;
    const char* placement;
  } sizes[] = {{203, 150, "37 0 0 29 10 10 cm"}, {13, 9, "80 0 0 60 10 10 cm"}};
  for (const auto& size : sizes) {
    const int w = size.width, h = size.height;
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    std::string eightBit, oneBit(rowBytes * h, '\xFF'), fax(rowBytes * h, '\0');
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
      bool black = false;
      for (int x = 0, run = 0; x < w; ++x, --run) {
        if (run <= 0) black = !black, run = 1 + static_cast<int>(rng() % 12);
        eightBit += black ? '\x00' : '\xFF';
        const std::size_t at = rowBytes * y + static_cast<std::size_t>(x / 8);
        const char bit = static_cast<char>(0x80 >> (x % 8));
        if (black) oneBit[at] = static_cast<char>(oneBit[at] & ~bit), fax[at] = static_cast<char>(fax[at] | bit);
      }
    }
    const std::string coded = orvane::pdf::codec_test::FaxGroup4(w, h, fax);
    ASSERT_FALSE(coded.empty());
    const std::string faxEntries = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(w) + " >> ";
    const struct {
      const char* name;
      std::string entries;
      const std::string& data;
    } cases[] = {
        {"eight-bit gray", "/BitsPerComponent 8 /ColorSpace /DeviceGray", eightBit},
        {"one-bit gray", "/BitsPerComponent 1 /ColorSpace /DeviceGray", oneBit},
        {"fax gray", faxEntries + "/BitsPerComponent 1 /ColorSpace /DeviceGray", coded},
        {"one-bit stencil", "/BitsPerComponent 1 /ImageMask true", oneBit},  // paints its 0 samples
        {"fax stencil", faxEntries + "/BitsPerComponent 1 /ImageMask true", coded},
    };
    std::vector<std::uint32_t> reference;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + size.placement);
      PageFixture page;
      page.AddStream(5, "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " " + c.entries, c.data);
      page.RenderContent(std::string("0 g q ") + size.placement + " /Im Do Q", "<< /XObject << /Im 5 0 R >> >>");
      std::vector<std::uint32_t> pixels;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) pixels.push_back(page.At(x, y));
      if (reference.empty()) {
        reference = pixels;
        continue;
      }
      // A stencil's averaged coverage is composited onto the page, which may round apart by one.
      const int tolerance = c.entries.find("ImageMask") == std::string::npos ? 0 : 1;
      int differing = 0;
      for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
          differing += std::abs(static_cast<int>(pixels[i] >> shift & 0xFF) - static_cast<int>(reference[i] >> shift & 0xFF)) > tolerance;
      EXPECT_EQ(differing, 0);
    }
  }
}

// Fax pictures are kept decoded after their first draw: what they then hold counts against
// the image cache's bound, so that a page of many large ones drawn small stays within it.
TEST(ContentInterpreter, FaxPicturesKeptDecodedStayWithinTheImageCacheBound) {
  constexpr int kSide = 8192, kCount = 15;  // 8 MiB a picture once decoded: 120 MiB in all
  // Group 4, every row white like the one above it: one vertical-mode bit a row.
  const std::string allWhite(kSide / 8, '\xFF');
  PageFixture page;
  std::string names, content;
  for (int i = 0; i < kCount; ++i) {
    page.AddStream(10 + i, "/Type /XObject /Subtype /Image /Width 8192 /Height 8192 /BitsPerComponent 1"
                           " /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8192 >>",
                   allWhite);
    names += "/Im" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
    content += "q 6 0 0 6 " + std::to_string(6 * i) + " 10 cm /Im" + std::to_string(i) + " Do Q ";
  }
  page.RenderContent("0 g 0 0 100 100 re f " + content, "<< /XObject << " + names + ">> >>");
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_EQ(page.At(3, 13), kWhite);  // the pictures are drawn over the black page
  EXPECT_EQ(page.At(87, 13), kWhite);
  EXPECT_EQ(page.At(3, 90), kBlack);
  std::uint64_t held = 0;
  for (const auto& entry : page.renderer.ImageCache) held += entry.Decoder->MemorySize();
  EXPECT_FALSE(page.renderer.ImageCache.empty());
  EXPECT_LE(held, 100'000'000u);
  EXPECT_EQ(held, page.renderer.ImageCacheSize);
}

TEST(ContentInterpreter, OptionalContentHidesWhatIsOff) {
  const std::string resources =
      "<< /Properties << /Off << /Type /OCG /Usage << /View << /ViewState /OFF >> >> >>"
      " /On << /Type /OCG /Usage << /View << /ViewState /ON >> >> >> >> >>";
  const struct {
    const char* content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"/OC /Off BDC 0 0 50 50 re f EMC", 20, 20, kWhite},
      {"/OC /Off BDC 0 0 50 50 re f EMC 60 60 10 10 re f", 65, 65, kBlack},
      {"/OC /On BDC 0 0 50 50 re f EMC", 20, 20, kBlack},
      {"/OC /Off BDC /Span BMC EMC 0 0 50 50 re f EMC", 20, 20, kWhite},  // nested sequences
      {"/OC /Off BDC EMC EMC 0 0 50 50 re f", 20, 20, kBlack},
      {"/OC /Missing BDC 0 0 50 50 re f EMC", 20, 20, kBlack},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.RenderContent(c.content, resources);
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.content;
  }
}

TEST(ContentInterpreter, NamedColourSpacesAndGraphicsStates) {
  TPDFSimpleColorManager manager;
  double r, g, b;
  manager.CMYKToRGB(0, 1, 1, 0, r, g, b);
  const std::uint32_t cmykRed = manager.RGBToColor(r, g, b);
  const std::string resources =
      "<< /ColorSpace << /Gray [/ICCBased 7 0 R] /Cmyk [/ICCBased 8 0 R] /Idx [/Indexed /DeviceRGB 0 <FF0000>]"
      " /Named /DeviceGray >>"
      " /ExtGState << /Wide << /Type /ExtGState /LW 20 >> /Other << /Type /Font /LW 20 >> >> >>";
  const struct {
    const char* content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"/Gray cs 0.5 sc 0 0 50 50 re f", 20, 20, 0x808080},
      {"/Cmyk cs 0 1 1 0 scn 0 0 50 50 re f", 20, 20, cmykRed},
      {"/Named cs 1 sc 0 0 50 50 re f", 20, 20, kWhite},
      {"/Idx cs 1 0 0 sc 0 0 50 50 re f", 20, 20, kRed},  // read as RGB
      {"/DeviceRGB CS 1 0 0 SC 0 49.5 m 100 49.5 l S", 50, 49, kRed},
      {"/Wide gs 0 50 m 100 50 l S", 50, 58, kBlack},
      {"/Other gs 0 50 m 100 50 l S", 50, 58, kWhite},  // not a graphics state dictionary
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(7, "/N 1", "");
    page.AddStream(8, "/N 4 /Alternate /DeviceCMYK", "");
    page.RenderContent(c.content, resources);
    EXPECT_EQ(page.renderer.ErrorText, "") << c.content;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.content;
  }
}

TEST(ContentInterpreter, TextAdvancesByWidthsSpacingAndScaling) {
  // Helvetica widths: H 722, i 222, space 278, thousandths of the text size.
  const std::string resources = "<< /Font << /F1 5 0 R >> >>";
  const struct {
    const char* shown;
    const char16_t* word;
    double x;
  } cases[] = {
      {"(Hi there) Tj", u"Hi", 10},
      {"(Hi there) Tj", u"there", 10 + 12.22},
      {"(Hi) Tj ( x) Tj", u"x", 10 + 9.44 + 2.78},
      {"50 Tz (Hi) Tj ( x) Tj", u"x", 10 + (9.44 + 2.78) / 2},  // no overlap, no gap
      {"2 Tc (Hi) Tj ( x) Tj", u"x", 10 + 9.44 + 2.78 + 3 * 2},
      {"3 Tw (Hi there) Tj", u"there", 10 + 12.22 + 3},
      {"[(H) -250 (i)] TJ", u"i", 10 + 7.22 + 2.5},         // a quarter of the size to the right
      {"[(Hi)] TJ ( x) Tj", u"x", 10 + 9.44 + 2.78},
      {"12 TL (Hi) Tj (x) '", u"x", 10},
      {"12 TL 1 2 (x) \"", u"x", 10},
      {"1 2 (Hi) \" ( x) Tj", u"x", 10 + 9.44 + 2.78 + 3 * 2 + 1},  // " sets Tw 1, Tc 2
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.CollectWords(std::string("BT /F1 10 Tf 10 20 Td ") + c.shown + " ET", resources);
    EXPECT_EQ(page.renderer.ErrorText, "") << c.shown;
    EXPECT_NEAR(page.WordX(c.word), c.x, 0.01) << c.shown;
  }
}

// Word boxes of text whose words are set apart by character spacing: a spacing of half a blank
// or more parts the two glyphs of a string alone, and the spacing after a string's last glyph
// is no gap; over more glyphs, or a string that goes on with them, it spaces letters.
TEST(ContentInterpreter, CharacterSpacingPartsWordsOnlyWhereItIsWide) {
  const struct {
    const char* shown;
    const char* words;  // block texts joined by '|'
  } cases[] = {
      {"(P) Tj 2.5 Tc 6.67 0 Td (.A) Tj 0 Tc 11.95 0 Td (llman) Tj", "P.|Allman"},
      {"0.5 Tc (lines) Tj", "lines"},
      {"3 Tc (ab) Tj", "a|b"},
      // A letter-spaced heading: its words are parted by its blanks, not by the spacing.
      {"4 Tc (HEAD LINE) Tj", "HEAD|LINE"},
      {"3 Tc [(A HEA) -200 (DER)] TJ", "A|HEA|DER"},
      {"5 Tc [(. .) -300 (L) 495 (i) 495 (s) 495 (t) 300 (o) 495 (f)] TJ", ".|.|List|of"},
      {"5.2 Tc (A+B) Tj", "A|+|B"},
      // Spacing set inside q ... Q is gone after the Q.
      {"q 3 Tc Q (ab) Tj", "ab"},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.CollectWords(std::string("BT /F1 10 Tf 10 20 Td ") + c.shown + " ET", "<< /Font << /F1 5 0 R >> >>");
    std::string words;
    for (const auto& block : page.renderer.TextFunnel().Blocks) {
      if (!words.empty()) words += '|';
      for (char16_t ch : block.Text) words += static_cast<char>(ch);
    }
    EXPECT_EQ(words, c.words) << c.shown;
  }
}

// Wide character spacing parts the word boxes where it parts the page text: strings are judged
// one by one, and a font's blank is the code whose text is a blank. A shown array's number
// parts them by the same measure: half the font's blank, whatever the type's scale.
TEST(ContentInterpreter, WideSpacingPartsWordBoxesAsThePageText) {
  const char* cases[] = {
      "4 Tc [(AB) -4000 (HEAD LINE)] TJ",
      "/F2 10 Tf 3 Tc (ab cd) Tj",  // code 32 of F2 is a letter
      "3 Tc (wichtiger Satz) Tj 0 Tc ( und) Tj",
      "[(di) -296 (`) -168 (x) -169 (') -296 (a)] TJ",
      "0.5 0 0 1 10 20 Tm [(ab) -150 (cd) -120 (ef)] TJ",
      "[(ab) -100 (cd) 50 (ef)] TJ",
  };
  const std::string resources = "<< /Font << /F1 5 0 R /F2 6 0 R >> >>";
  for (const char* shown : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /x] >> >>");
    const std::string content = std::string("BT /F1 10 Tf 10 20 Td ") + shown + " ET";
    const auto [boxes, words] = page.BoxesAndPageText(content, resources);
    EXPECT_EQ(boxes, words) << shown;
  }
}

// A number raised or lowered in a smaller size inside a word (H2O, H2SO4) leaves the word
// whole and one box, whichever of the size and the position is set first; one after a word
// stays with it; one that begins a word of its own (a footnote's number before its first word)
// stays apart from the word after it. The page text and the word boxes part them alike.
TEST(ContentInterpreter, RaisedAndLoweredNumbersPartWordsAsThePageText) {
  const struct {
    const char* name;
    const char* shown;
    const char* words;
  } cases[] = {
      {"H2O, the size set before the move",
       "1 0 0 1 10 20 Tm (H) Tj /F1 7 Tf 1 0 0 1 17.22 18 Tm (2) Tj /F1 10 Tf 1 0 0 1 20.72 20 Tm (O) Tj", "H2O"},
      {"H2O, the move before the size",
       "1 0 0 1 10 20 Tm (H) Tj 1 0 0 1 17.22 18 Tm /F1 7 Tf (2) Tj 1 0 0 1 20.72 20 Tm /F1 10 Tf (O) Tj", "H2O"},
      {"H2SO4 by Td, the size first",
       "(is H) Tj /F1 7 Tf 14.44 -2 Td (2) Tj /F1 10 Tf 3.5 2 Td (SO) Tj /F1 7 Tf 12.78 -2 Td (4) Tj"
       " /F1 10 Tf 6 2 Td (too) Tj",
       "is H2SO4 too"},
      {"H2SO4 by Td, the move first",
       "(is H) Tj 14.44 -2 Td /F1 7 Tf (2) Tj 3.5 2 Td /F1 10 Tf (SO) Tj 12.78 -2 Td /F1 7 Tf (4) Tj"
       " 6 2 Td /F1 10 Tf (too) Tj",
       "is H2SO4 too"},
      {"H2O with the O shown by TJ",
       "(H) Tj /F1 7 Tf 7.22 -2 Td (2) Tj /F1 10 Tf 3.5 2 Td [(O)] TJ", "H2O"},
      {"a footnote's number before its word, the size first",
       "/F1 7 Tf 1 0 0 1 10 24 Tm (1) Tj /F1 10 Tf 1 0 0 1 13.5 20 Tm (Aggiungere) Tj", "1 Aggiungere"},
      {"a footnote's number before its word, the move first",
       "1 0 0 1 10 24 Tm /F1 7 Tf (1) Tj 1 0 0 1 13.5 20 Tm /F1 10 Tf [(Aggiungere)] TJ", "1 Aggiungere"},
      {"a formula's symbol set a script's space after a superscript, as TeX sets it",
       "(A) Tj /F1 7 Tf 7.22 4 Td (1) Tj /F1 10 Tf 4 -4 Td (b) Tj", "A1 b"},
      {"a footnote's number after its word", "(Henel) Tj /F1 7 Tf 23.88 4 Td (2) Tj", "Henel2"},
      {"a footnote's number after its word and the word after it",
       "(Henel) Tj 23.88 4 Td /F1 7 Tf (2) Tj 6 -4 Td /F1 10 Tf (and) Tj", "Henel2 and"},
  };
  const std::string resources = "<< /Font << /F1 5 0 R >> >>";
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const std::string content = std::string("BT /F1 10 Tf 10 20 Td ") + c.shown + " ET";
    const auto [boxes, words] = page.BoxesAndPageText(content, resources);
    EXPECT_EQ(words, c.words) << c.name;
    EXPECT_EQ(boxes, c.words) << c.name;
  }
}

// Ghostscript writes groff's kerns inside a word as a blank whose advance a negative word
// and character spacing take back: such a blank is no word break in the page text or the
// word boxes. A blank a justified line narrows, or one without spacing, still parts words.
TEST(ContentInterpreter, BlanksNarrowedToKernsAreNoWordBreaks) {
  const struct {
    const char* shown;
    const char* words;
  } cases[] = {
      {"2.676 Tc [(,s)267.599(on)] TJ -0.15 Tc 21.7422 0 Td -2.25 Tw (eg a) Tj 0 Tc 13.6801 0 Td (ti) Tj"
       " -0.15 Tc 5.31016 0 Td 0.476 Tw (ve i) Tj",
       ", so negative i"},
      {"-2.5 Tw (ab cd) Tj", "abcd"},
      {"[(how) -10 (e)] TJ -0.5 Tc -1.5 Tw (v er) Tj", "however"},
      {"-0.5 Tw (two words) Tj", "two words"},
      {"-1.27 Tw (cdir 4.2.12) Tj", "cdir 4.2.12"},
      {"-0.8 Tc -1 Tw (Tw o) Tj", "Two"},
      {"-0.3 Tc (a b) Tj", "a b"},
      {"(a b) Tj", "a b"},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const auto [boxes, words] =
        page.BoxesAndPageText(std::string("BT /F1 10 Tf 10 20 Td ") + c.shown + " ET", "<< /Font << /F1 5 0 R >> >>");
    EXPECT_EQ(words, c.words) << c.shown;
    EXPECT_EQ(boxes, c.words) << c.shown;
  }
}

TEST(ContentInterpreter, TextRenderModesPaintOrClip) {
  const struct {
    const char* content;
    bool glyphDark;   // dark pixels where the H stands
    bool cornerDark;  // the far corner, outside the glyph
  } cases[] = {
      {"BT /F1 50 Tf 10 20 Td (H) Tj ET", true, false},
      {"BT /F1 50 Tf 3 Tr 10 20 Td (H) Tj ET", false, false},
      {"BT /F1 50 Tf 1 Tr 10 20 Td (H) Tj ET", true, false},
      {"BT /F1 50 Tf 7 Tr 10 20 Td (H) Tj ET 0 0 100 100 re f", true, false},
      {"BT /F1 50 Tf 0 Tr 10 20 Td (H) Tj ET 0 0 100 100 re f", true, true},
      {"/OC /Off BDC BT /F1 50 Tf 10 20 Td (H) Tj ET EMC", false, false},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.RenderContent(c.content, "<< /Font << /F1 5 0 R >> /Properties << /Off << /Type /OCG /Usage << /View"
                                  " << /ViewState /OFF >> >> >> >> >>");
    int dark = 0;
    for (int y = 20; y < 56; ++y)
      for (int x = 10; x < 46; ++x) dark += (page.At(x, y) & 0xFF) < 0x80;
    EXPECT_EQ(dark > 0, c.glyphDark) << c.content;
    EXPECT_EQ(page.At(95, 95) == kBlack, c.cornerDark) << c.content;
  }
}

// Forty lines of large text in three faces, one text object, make more glyph masks than the
// canvas keeps, and the cache fills while glyphs of a line wait for their fill. All lines but
// the last pass above the page (their glyphs are masked all the same): the page looks as the
// last line alone draws it.
TEST(ContentInterpreter, LargeTextPastTheGlyphMaskBoundDrawsAsItsVisibleLineAlone) {
  const char* const faces[] = {"/F1", "/F2", "/F3"};
  constexpr int kLines = 40;
  const auto line = [&](int n) {
    return std::string(" ") + faces[n % 3] + " " + std::to_string(150 + n * 7 % 51) + " Tf 1 0 0 1 " +
           std::to_string(-(n * 23 % 300)) + " " + std::to_string(n < kLines - 1 ? 150 + n * 5 : 15) +
           " Tm (Quick brown foxes jump over the lazy dog) Tj";
  };
  std::string all = "BT";
  for (int n = 0; n < kLines; ++n) all += line(n);
  const std::string contents[2] = {all + " ET", "BT" + line(kLines - 1) + " ET"};
  std::vector<std::uint32_t> pictures[2];
  for (int i = 0; i < 2; ++i) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    page.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    page.Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    page.RenderContent(contents[i], "<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>");
    ASSERT_EQ(page.renderer.ErrorText, "");
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) pictures[i].push_back(page.At(x, y));
  }
  EXPECT_GT(std::count(pictures[1].begin(), pictures[1].end(), kBlack), 100);
  EXPECT_GT(std::count(pictures[1].begin(), pictures[1].end(), kWhite), 100);
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(ContentInterpreter, TextWithoutAFontShowsNothing) {
  PageFixture page;
  page.CollectWords("BT (Hi) Tj [(a) -5 (b)] TJ ET", "<< >>");
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_TRUE(page.renderer.TextFunnel().Blocks.empty());
}

TEST(ContentInterpreter, AnnotationAppearancesAreFittedToTheirRectangles) {
  // The appearance box (50 × 25) fills the rectangle (50 × 50): scaled 1 × 2, its corner
  // (10, 10) on (20, 20).
  const struct {
    const char* annotation;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"/Rect [20 20 70 70] /AP << /N 7 0 R >>", 25, 65, kBlack},
      {"/Rect [70 70 20 20] /AP << /N 7 0 R >>", 25, 25, kBlack},
      {"/Rect [20 20 70 70] /AP << /N 7 0 R >>", 75, 75, kWhite},
      {"/Rect [20 20 70 70] /AP << /N 7 0 R >>", 15, 15, kWhite},
      {"/Rect [20 20 70 70] /AP << /N 9 0 R >>", 45, 45, kBlack},   // clipped to the rectangle
      {"/Rect [20 20 70 70] /AP << /N 9 0 R >>", 10, 10, kWhite},
      {"/Rect [20 20 70 70] /F 2 /AP << /N 7 0 R >>", 45, 45, kWhite},   // hidden
      {"/Rect [20 20 70 70] /F 36 /AP << /N 7 0 R >>", 45, 45, kWhite},  // printed only
      {"/Rect [20 20 70 70] /F 4 /AP << /N 7 0 R >>", 45, 45, kBlack},
      {"/Rect [20 20 70] /AP << /N 7 0 R >>", 45, 45, kWhite},
      {"/Rect [20 20 70 70] /AP << /N << /On 8 0 R /Off 7 0 R >> >> /AS /On", 45, 45, kRed},
      {"/Rect [20 20 70 70] /AP << /N << /On 8 0 R /Off 7 0 R >> >> /AS 8 0 R", 45, 45, kRed},
      {"/Rect [20 20 70 70] /AP << /N << /On 8 0 R /Off 7 0 R >> >>", 45, 45, kWhite},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(7, "/BBox [10 10 60 35]", "10 10 50 25 re f");
    page.AddStream(8, "/BBox [10 10 60 35]", "1 0 0 rg 10 10 50 25 re f");
    page.AddStream(9, "/BBox [10 10 60 35]", "-100 -100 300 300 re f");
    page.Add(6, std::string("<< /Type /Annot ") + c.annotation + " >>");
    page.AddStream(90, "", "0 0 1 rg");
    auto* dictionary = PDFCast<TPDFDictionary>(
        page.pool.StrToObject("<< /Type /Page /MediaBox [0 0 100 100] /Contents 90 0 R /Annots [6 0 R] >>"));
    page.renderer.PageDictionary = dictionary;
    page.renderer.Resolution = 72;
    page.renderer.RenderPage();
    EXPECT_EQ(page.renderer.ErrorText, "") << c.annotation;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.annotation << " at " << c.x << "," << c.y;
  }
}

TEST(ContentInterpreter, ShowingWithMissingOperandsDoesNotFail) {
  for (const char* content : {"BT /F1 10 Tf \" ET", "BT /F1 10 Tf ' ET", "BT /F1 10 Tf Tj ET", "BT /F1 10 Tf ] TJ ET"}) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.CollectWords(content, "<< /Font << /F1 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << content;
    EXPECT_TRUE(page.renderer.TextFunnel().Blocks.empty()) << content;
  }
}

namespace {

// A Type 3 font of units glyph units to the em whose codes a, b and c are one em wide, with
// the procedures of glyphs a and s in objects 6 and 7. entries go into the font dictionary.
std::string Type3Font(int units, const std::string& entries = "") {
  const std::string scale = units == 100 ? "0.01" : "0.001";
  return "<< /Type /Font /Subtype /Type3 /FontMatrix [" + scale + " 0 0 " + scale + " 0 0] /FontBBox [0 0 " +
         std::to_string(units) + " " + std::to_string(units) + "] /CharProcs << /a 6 0 R /s 7 0 R >>" +
         " /Encoding << /Differences [97 /a /b /c] >> /FirstChar 97 /LastChar 99 /Widths [" + std::to_string(units) +
         " " + std::to_string(units) + " " + std::to_string(units) + "] " + entries + " >>";
}

}  // namespace

TEST(ContentInterpreter, Type3GlyphsRunTheirProceduresInGlyphSpace) {
  constexpr std::uint32_t kBlue = 0xFF0000;
  const struct {
    int units;          // glyph units to the em (font matrix 0.01 or 0.001)
    const char* glyph;  // the procedure of a, drawing units × units
    const char* shown;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {1000, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f", "(aa) Tj", 15, 25, kRed},  // d1: the text's colour
      {1000, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f", "(aa) Tj", 25, 25, kRed},
      {1000, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f", "(aa) Tj", 35, 25, kWhite},
      {100, "100 0 0 0 100 100 d1 0 0 1 rg 0 0 100 100 re f", "(a) Tj", 15, 25, kRed},
      {100, "100 0 d0 0 0 1 rg 0 0 100 100 re f", "(a) Tj", 15, 25, kBlue},  // d0: its own colour
      {100, "100 0 d0 0 0 100 100 re f", "2 Tc (aa) Tj", 21, 25, kWhite},     // 2 points of spacing
      {100, "100 0 d0 0 0 100 100 re f", "2 Tc (aa) Tj", 31, 25, kRed},
      {100, "100 0 d0 0 0 100 100 re f", "[(a) -500 (a)] TJ", 22, 25, kWhite},  // half an em
      {100, "100 0 d0 0 0 100 100 re f", "[(a) -500 (a)] TJ", 34, 25, kRed},
      {100, "100 0 d0 0 0 100 100 re f", "5 Ts (a) Tj", 15, 22, kWhite},  // raised 5 points
      {100, "100 0 d0 0 0 100 100 re f", "5 Ts (a) Tj", 15, 34, kRed},
      {100, "100 0 d0 0 0 100 100 re f", "(ab) Tj", 25, 25, kWhite},  // b has no procedure
      {100, "100 0 d0 0 0 100 100 re f", "3 Tr (a) Tj", 15, 25, kRed},  // procedures paint themselves
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    page.Add(5, Type3Font(c.units));
    page.AddStream(6, "", c.glyph);
    page.AddStream(7, "", "");
    page.RenderContent(std::string("1 0 0 rg BT /T3 10 Tf 10 20 Td ") + c.shown + " ET", "<< /Font << /T3 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.glyph << " | " << c.shown;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.glyph << " | " << c.shown << " at " << c.x << "," << c.y;
  }
}

TEST(ContentInterpreter, Type3FontGivenDirectlyStaysCurrentAfterAGlyphSelectingAnother) {
  PageFixture page;
  page.fonts.CreateRasterizers = true;
  page.Add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  page.AddStream(6, "", "100 0 d0 BT /F1 1 Tf ET 0 0 100 100 re f");
  page.AddStream(7, "", "");
  page.RenderContent("1 0 0 rg BT /T3 10 Tf 10 20 Td (a) Tj (a) Tj ET",
                     "<< /Font << /T3 " + Type3Font(100, "/Resources << /Font << /F1 8 0 R >> >>") + " >> >>");
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_EQ(page.At(21, 29), kRed);  // the second square's corner, where no Helvetica a reaches
  EXPECT_EQ(page.At(29, 21), kRed);
}

TEST(ContentInterpreter, Type3GlyphShowingItsOwnFontEndsWithTheNestingError) {
  PageFixture page;
  page.fonts.CreateRasterizers = true;
  page.Add(5, Type3Font(100));
  page.AddStream(6, "", "100 0 d0 0 0 100 100 re f");
  page.AddStream(7, "", "100 0 d0 0 0 50 50 re f BT /T3 1 Tf (ss) Tj ET");
  page.RenderContent("1 0 0 rg BT /T3 10 Tf 10 20 Td (a) Tj (s) Tj ET 60 60 10 10 re f", "<< /Font << /T3 5 0 R >> >>");
  EXPECT_EQ(page.renderer.ErrorText.rfind("Rendering exception: ", 0), 0u) << page.renderer.ErrorText;
  EXPECT_EQ(page.At(15, 25), kRed);    // drawn before the glyph that nests without end
  EXPECT_EQ(page.At(22, 22), kRed);    // its own square was drawn before it showed itself
  EXPECT_EQ(page.At(65, 65), kWhite);  // the page stops there
}

TEST(ContentInterpreter, Type3GlyphImagesAreDecodedOnceAndDrawnFromTheirRows) {
  constexpr std::uint32_t kBlue = 0xFF0000;
  PageFixture page;
  page.fonts.CreateRasterizers = true;
  page.Add(5, Type3Font(100));
  // An 8 x 8 stencil of zero samples, which paint: the glyph is a square of the text's colour.
  page.AddStream(6, "", "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /W 8 /H 8 /IM true /BPC 1 ID " +
                            std::string(8, '\0') + " EI Q");
  page.AddStream(7, "", "");
  page.RenderContent("1 0 0 rg BT /T3 10 Tf 10 20 Td (aa) Tj 0 0 1 rg (a) Tj ET", "<< /Font << /T3 5 0 R >> >>");
  EXPECT_EQ(page.renderer.ErrorText, "");
  EXPECT_EQ(page.At(15, 25), kRed);
  EXPECT_EQ(page.At(25, 25), kRed);
  EXPECT_EQ(page.At(35, 25), kBlue);
  EXPECT_EQ(page.At(45, 25), kWhite);
  // The font keeps the glyph's one decoded image for every use: never a picture file of it,
  // and its rows read once for each colour it is drawn in.
  ASSERT_EQ(page.fonts.Fonts.size(), 1u);
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(page.fonts.Fonts[0]->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  ASSERT_EQ(type3->InlineImages.GetCount(), 1);
  const auto* image = static_cast<const TPDFImageDecoder*>(type3->InlineImages.GetObject(0));
  EXPECT_EQ(image->MaskKind, TPDFImageDecoder::kStencil);
  EXPECT_EQ(image->EncodedStream, nullptr);
  EXPECT_EQ(image->DrawDecodes, 2);
}

// A glyph whose procedure only draws its stencil (as TeX's bitmap fonts are written) runs that
// procedure at its first use alone; any other procedure runs at every use. Each case shows a
// three times, the first two in red and the third in blue, each an em (10 points) wide.
TEST(ContentInterpreter, Type3GlyphThatOnlyDrawsAStencilRunsItsProcedureOnce) {
  constexpr std::uint32_t kBlue = 0xFF0000;
  // An 8 x 8 stencil: its upper half of zero samples, which paint; its lower half left clear.
  const std::string image = "BI /W 8 /H 8 /IM true /BPC 1 ID " + std::string(4, '\0') + std::string(4, '\xFF') + " EI";
  struct Probe {
    int x, y;
    std::uint32_t want;
  };
  // The stencil over the whole em: each glyph's upper half painted, its lower half clear.
  const std::vector<Probe> whole = {{15, 28, kRed}, {25, 28, kRed}, {35, 28, kBlue}, {25, 22, kWhite}};
  const struct {
    std::string glyph;  // the procedure of a
    std::vector<Probe> probes;
    std::uint32_t runs;  // procedures run for the three uses
  } cases[] = {
      {"100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm " + image + " Q", whole, 1},
      {"100 0 d0\nq\n100 0 0 100 0 0 cm\n" + image + "\nQ\n", whole, 1},
      // cm heeded at every use: the stencil over the em's left half
      {"100 0 0 0 100 100 d1 q 50 0 0 100 0 0 cm " + image + " Q",
       {{12, 28, kRed}, {17, 28, kWhite}, {22, 28, kRed}, {27, 28, kWhite}, {32, 28, kBlue}, {37, 28, kWhite}}, 1},
      // a colour of its own
      {"100 0 d0 q 0 1 0 rg 100 0 0 100 0 0 cm " + image + " Q",
       {{15, 28, 0x00FF00}, {25, 28, 0x00FF00}, {35, 28, 0x00FF00}, {25, 22, kWhite}}, 3},
      {"100 0 d0 q 100 0 0 100 0 0 cm " + image + " Q 0 0 0 0 re f", whole, 3},  // more after the stencil
      {"100 0 d0 100 0 0 100 0 0 cm " + image, whole, 3},                        // no q and Q
      {"100 0 d0 q 100 0 0 100 0 0 cm " + image + " " + image + " Q", whole, 3},  // two images
      // an image, not a stencil
      {"100 0 d0 q 100 0 0 100 0 0 cm BI /W 8 /H 8 /BPC 8 /CS /G ID " + std::string(64, '\0') + " EI Q",
       {{15, 28, kBlack}, {25, 22, kBlack}, {35, 28, kBlack}, {45, 28, kWhite}}, 3},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    page.Add(5, Type3Font(100));
    page.AddStream(6, "", c.glyph);
    page.AddStream(7, "", "");
    page.RenderContent("1 0 0 rg BT /T3 10 Tf 10 20 Td (aa) Tj 0 0 1 rg (a) Tj ET", "<< /Font << /T3 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.glyph;
    for (const Probe& p : c.probes) EXPECT_EQ(page.At(p.x, p.y), p.want) << c.glyph << " at " << p.x << "," << p.y;
    ASSERT_EQ(page.fonts.Fonts.size(), 1u);
    auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(page.fonts.Fonts[0]->Rasterizer.get());
    ASSERT_NE(type3, nullptr);
    EXPECT_EQ(type3->ProceduresRun, c.runs) << c.glyph;
  }
}

// A glyph's procedure is read at the glyph's first drawing: a page's text reads none of them,
// its picture those of the glyphs it shows, each once.
TEST(ContentInterpreter, Type3ProceduresAreReadWhenTheirGlyphsAreFirstDrawn) {
  for (const bool drawn : {false, true}) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    std::map<int, int> read;  // resolutions through the fonts, by object number
    page.fonts.OnResolveObject = [&](TPDFObject* ref) {
      ++read[PDFCast<TPDFIndRef>(ref)->RefObjNumber];
      return page.renderer.OnResolveObject(ref);
    };
    page.Add(5, Type3Font(100));
    page.AddStream(6, "", "100 0 0 0 100 100 d1 0 0 100 100 re f");
    page.AddStream(7, "", "100 0 0 0 100 100 d1 0 0 50 50 re f");
    const std::string content = "1 0 0 rg BT /T3 10 Tf 10 20 Td (aaa) Tj ET";
    if (drawn) {
      page.RenderContent(content, "<< /Font << /T3 5 0 R >> >>");
      EXPECT_EQ(page.At(25, 25), kRed);
    } else {
      page.CollectWords(content, "<< /Font << /T3 5 0 R >> >>");
      EXPECT_NEAR(page.WordX(u"aaa"), 10, 0.01);
    }
    EXPECT_EQ(page.renderer.ErrorText, "") << drawn;
    EXPECT_EQ(read[6], drawn ? 1 : 0) << drawn;
    EXPECT_EQ(read[7], 0) << drawn;
  }
}

TEST(ContentInterpreter, Type3WordBoxesAdvanceInTextSpace) {
  const struct {
    const char* shown;
    const char16_t* word;
    double x;
  } cases[] = {
      {"(a c) Tj", u"c", 30},
      {"2 Tc (a c) Tj", u"c", 34},
      {"[(a) -1000 (c)] TJ", u"c", 30},
      {"(a) Tj (c) Tj", u"ac", 10},
      {"50 Tz (a c) Tj", u"c", 20},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    std::string widths = "100";  // the space, then nothing up to a, b and c
    for (int code = 33; code < 97; ++code) widths += " 0";
    page.Add(5, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100]"
                " /CharProcs << >> /Encoding << /Differences [32 /space 97 /a /b /c] >> /FirstChar 32 /LastChar 99"
                " /Widths [" + widths + " 100 100 100] >>");
    page.CollectWords(std::string("BT /T3 10 Tf 10 20 Td ") + c.shown + " ET", "<< /Font << /T3 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.shown;
    EXPECT_NEAR(page.WordX(c.word), c.x, 0.01) << c.shown;
  }
}

// Qt's maps give the blank glyph a tab: word boxes part there as at any blank.
TEST(ContentInterpreter, WordBoxesPartAtABlankGlyphMappedToATab) {
  PageFixture page;
  page.fonts.CreateRasterizers = false;
  page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>");
  page.AddStream(6, "", "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <03> <0009> endbfchar");
  page.CollectWords("BT /F1 10 Tf 10 20 Td (Due\\003parole) Tj ET", "<< /Font << /F1 5 0 R >> >>");
  std::u16string words;
  for (const auto& block : page.renderer.TextFunnel().Blocks) words += (words.empty() ? u"" : u"|") + block.Text;
  EXPECT_EQ(words, u"Due|parole");
}

TEST(ContentInterpreter, FormsThatEachDrawSeveralOthersStopAtTheInterpretationBound) {
  // Form n draws form n + 1 four times: 4^10 interpretations, each within the nesting bound.
  PageFixture page;
  constexpr int kForms = 10;
  for (int n = 0; n < kForms; ++n) {
    const std::string next = "/X" + std::to_string(n + 1);
    page.AddStream(10 + n,
                   "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << " + next + " " +
                       std::to_string(11 + n) + " 0 R >> >>",
                   n + 1 < kForms ? next + " Do " + next + " Do " + next + " Do " + next + " Do" : "0 0 10 10 re f");
  }
  page.RenderContent("/X0 Do 60 60 10 10 re f", "<< /XObject << /X0 10 0 R >> >>");
  EXPECT_EQ(page.renderer.ErrorText.rfind("Rendering exception: Too many nested interpretations", 0), 0u)
      << page.renderer.ErrorText;
  EXPECT_EQ(page.At(5, 5), kBlack);    // drawn before the bound
  EXPECT_EQ(page.At(65, 65), kWhite);  // the page stops there
}

TEST(ContentInterpreter, ImagesAndInlineImagesDrawThroughTheMatrix) {
  constexpr std::uint32_t kBlue = 0xFF0000, kGreen = 0x00FF00;
  const std::string redBlue("\xFF\x00\x00\x00\x00\xFF", 6);
  const struct {
    std::string content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"q 20 0 0 10 10 10 cm /Im Do Q", 15, 15, kRed},
      {"q 20 0 0 10 10 10 cm /Im Do Q", 25, 15, kBlue},
      {"q 20 0 0 10 10 10 cm /Im Do Q", 35, 15, kWhite},
      {"q -20 0 0 10 30 10 cm /Im Do Q", 15, 15, kBlue},  // mirrored
      {"q 20 0 0 10 10 10 cm /Im Do Q q 20 0 0 10 50 10 cm /Im Do Q", 55, 15, kRed},  // cached, drawn again
      {"q 20 0 0 10 10 50 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID\n" + redBlue + "\nEI Q 0 1 0 rg 80 80 5 5 re f", 25, 55, kBlue},
      {"q 20 0 0 10 10 50 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID\n" + redBlue + "\nEI Q 0 1 0 rg 80 80 5 5 re f", 82, 82, kGreen},
      // A stencil paints its 0 samples in the fill colour.
      {"0 1 0 rg q 80 0 0 10 10 50 cm BI /IM true /W 8 /H 1 ID\n\x0F\nEI Q", 15, 55, kGreen},
      {"0 1 0 rg q 80 0 0 10 10 50 cm BI /IM true /W 8 /H 1 ID\n\x0F\nEI Q", 75, 55, kWhite},
      {"/OC /Off BDC q 20 0 0 10 10 10 cm /Im Do Q EMC", 15, 15, kWhite},
      {"q 20 0 0 10 10 10 cm /I#6d Do Q", 15, 15, kRed},  // the name's escape is decoded
      // A colour-space name the resources lack reads the samples as RGB.
      {"q 20 0 0 10 10 50 cm BI /W 2 /H 1 /BPC 8 /CS /CS9 ID\n" + redBlue + "\nEI Q", 25, 55, kBlue},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(5, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", redBlue);
    page.RenderContent(c.content, "<< /XObject << /Im 5 0 R >> /Properties << /Off << /Type /OCG /Usage << /View"
                                  " << /ViewState /OFF >> >> >> >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.content;
    EXPECT_EQ(page.At(c.x, c.y), c.want) << c.content << " at " << c.x << "," << c.y;
    EXPECT_LE(page.renderer.ImageCache.size(), 1u) << c.content;
  }
}

// Rules drawn as one-sample image masks scaled to thin rectangles, as TeX files from a
// PostScript distiller have them: each covers every pixel row (or column) it touches in full,
// even when it is thinner than a pixel or lies across a pixel edge.
TEST(ContentInterpreter, ThinImageMasksCoverWholePixels) {
  const struct {
    const char* placement;
    bool across;      // a rule across the page; else one down it
    int first, last;  // the user rows (or columns) it covers in full
  } cases[] = {
      {"60 0 0 0.48 20 50.2", true, 50, 50},   // inside one row
      {"60 0 0 0.3 20 49.85", true, 49, 50},   // across a row edge
      {"60 0 0 1.3 20 30.4", true, 30, 31},
      {"0.36 0 0 60 40.3 20", false, 40, 40},
      {"-0.25 0 0 60 70.1 20", false, 69, 70},  // mirrored: drawn left of its origin
  };
  for (const char* image : {"/R Do", "BI /IM true /W 1 /H 1 ID\n\x7F\nEI"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(image) + " at " + c.placement);
      PageFixture page;
      page.AddStream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true /Decode [1 0]",
                     std::string(1, '\xFF'));
      page.RenderContent(std::string("0 0 1 rg q ") + c.placement + " cm " + image + " Q",
                         "<< /XObject << /R 5 0 R >> >>");
      EXPECT_EQ(page.renderer.ErrorText, "");
      for (int v = c.first - 1; v <= c.last + 1; ++v) {
        const std::uint32_t want = v < c.first || v > c.last ? kWhite : 0xFF0000;
        EXPECT_EQ(c.across ? page.At(50, v) : page.At(v, 50), want) << v;
      }
    }
  }
}

namespace {

// size blank bytes Flate-compressed twice: a few kilobytes for hundreds of megabytes.
std::string BlanksFlatedTwice(std::size_t size) {
  z_stream z{};
  deflateInit(&z, 1);
  const std::string blanks(1 << 20, ' ');
  std::string once;
  char out[65536];
  for (std::size_t left = size; left > 0 || z.avail_in > 0;) {
    if (z.avail_in == 0) {
      const std::size_t take = std::min(left, blanks.size());
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blanks.data()));
      z.avail_in = static_cast<uInt>(take);
      left -= take;
    }
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    deflate(&z, Z_NO_FLUSH);
    once.append(out, sizeof out - z.avail_out);
  }
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    r = deflate(&z, Z_FINISH);
    once.append(out, sizeof out - z.avail_out);
  } while (r == Z_OK);
  deflateEnd(&z);
  return DeflateString(once);
}

// The words of the page's word boxes in order.
std::vector<std::u16string> BoxWords(TPDFRenderer& renderer) {
  std::vector<std::u16string> words;
  for (const auto& block : renderer.TextFunnel().Blocks) words.push_back(block.Text);
  return words;
}

}  // namespace

// Content is read a piece at a time: tokens, strings longer than a piece and inline images
// that run over the end of a piece read as if the content were whole, through every filter
// chain that decodes in pieces.
TEST(ContentInterpreter, ContentReadInPiecesReadsAsWhole) {
  std::string content;
  std::vector<std::u16string> want;
  const auto show = [&](const std::string& word) {
    content += "BT /F1 10 Tf 1 0 0 1 10 " + std::to_string(10 + want.size() % 80) + " Tm (" + word + ") Tj ET\n";
    want.emplace_back(word.begin(), word.end());
  };
  for (int i = 0; i < 3000; ++i) show("w" + std::to_string(i));
  show(std::string(150000, 'L'));  // a string longer than any piece
  content += "q 20 0 0 10 10 50 cm BI /W 200 /H 200 /BPC 8 /CS /G ID\n" + std::string(40000, '\x7F') + "\nEI Q\n";
  for (int i = 3000; i < 6000; ++i) show("w" + std::to_string(i));
  content += "0 1 0 rg 80 80 5 5 re f";

  const struct {
    const char* name;
    std::string entries, data;
  } chains[] = {
      {"plain", "", content},
      {"Flate", "/Filter /FlateDecode", DeflateString(content)},
      {"Flate twice", "/Filter [/FlateDecode /FlateDecode]", DeflateString(DeflateString(content))},
  };
  for (const auto& chain : chains) {
    PageFixture page;
    page.fonts.CreateRasterizers = false;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    page.AddStream(90, chain.entries, chain.data);
    page.renderer.OutputKind = TPDFRenderer::kText;
    page.renderer.TextFunnel().WordMode = true;
    page.Render("90 0 R", "<< /Font << /F1 5 0 R >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << chain.name;
    EXPECT_TRUE(BoxWords(page.renderer) == want) << chain.name << ": " << BoxWords(page.renderer).size() << " words";

    PageFixture drawn;
    drawn.AddStream(90, chain.entries, chain.data);
    drawn.Render("90 0 R");
    EXPECT_EQ(drawn.renderer.ErrorText, "") << chain.name;
    EXPECT_EQ(drawn.At(25, 55), 0x7F7F7Fu) << chain.name;  // the inline image
    EXPECT_EQ(drawn.At(82, 82), 0x00FF00u) << chain.name;  // drawn after it
  }
}

namespace {

// LZW codes (EarlyChange on) for at least size copies of byte: the table fills with ever
// longer runs of it, then its longest run is named again and again. A few kilobytes of codes
// give tens of megabytes.
std::string LzwRun(char byte, std::size_t size) {
  std::vector<unsigned> codes = {256, static_cast<unsigned char>(byte)};
  std::size_t out = 1, longest = 1;
  unsigned next = 258;
  for (; next < 4095; ++next) {
    codes.push_back(next);  // names the entry being made: the last run and one more byte
    out += ++longest;
  }
  for (; out < size; out += longest) codes.push_back(next - 1);
  codes.push_back(257);
  std::string packed;
  unsigned long long bits = 0;
  int count = 0;
  unsigned width = 9, made = 258;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    bits = (bits << width) | codes[i];
    count += static_cast<int>(width);
    for (; count >= 8; count -= 8) packed += static_cast<char>(bits >> (count - 8));
    bits &= (1ull << count) - 1;
    // Every code after the first makes one entry until the table is full; the width grows
    // one code early (EarlyChange).
    if (i >= 2 && codes[i] != 257 && made < 4096) {
      ++made;
      if (made + 1 >= (1u << width) && width < 12) ++width;
    }
  }
  if (count > 0) packed += static_cast<char>(bits << (8 - count));
  return packed;
}

}  // namespace

// Content whose second stream is one endless token (a run of one letter, four times as long
// as a token may be) is never gathered whole: reading throws once the token passes the bound,
// and what the reader holds stays within a few times the bound however the run is compressed.
TEST(ContentReader, AnEndlessTokenIsNotHeldWhole) {
  const std::size_t run = 4 * kMaxContentTokenBytes;
  struct Chain {
    const char* name;
    const char* dictionary;
    std::string data;
  };
  const Chain chains[] = {
      {"LZW", "<< /Filter /LZWDecode >>", LzwRun('a', run)},
      {"Flate", "<< /Filter /FlateDecode >>", DeflateString(std::string(run, 'a'), true)},
  };
  for (const Chain& chain : chains) {
    ASSERT_LT(chain.data.size(), run / 128) << chain.name;
    TPDFStructure pool;
    auto stream = [&](const char* dictionary, const std::string& data) {
      auto* s = pool.NewStreamFromDict(data, PDFCast<TPDFDictionary>(pool.StrToObject(dictionary)));
      s->RawData = data;
      return s;
    };
    TContentReader reader({{stream("<< >>", "0 0 1 rg"), nullptr}, {stream(chain.dictionary, chain.data), nullptr}});
    std::vector<std::string> tokens;
    std::size_t held = 0;
    bool refused = false;
    try {
      for (std::string_view token = reader.Next(); !token.empty(); token = reader.Next()) {
        held = std::max(held, reader.Text().size());
        if (token.size() < 16) tokens.emplace_back(token);
      }
    } catch (const std::runtime_error&) {
      refused = true;
    }
    held = std::max(held, reader.Text().size());
    EXPECT_TRUE(refused) << chain.name;
    EXPECT_LE(held, 3 * kMaxContentTokenBytes) << chain.name;
    EXPECT_EQ(tokens, (std::vector<std::string>{"0", "0", "1", "rg"})) << chain.name;
  }
}

// A page whose few kilobytes of content decode to more than the renderer reads stops with an
// error past the bound, keeping what it drew before.
TEST(ContentInterpreter, ContentDecodingPastTheBoundStopsWithAnError) {
  PageFixture page;
  page.AddStream(5, "", "1 0 0 rg 0 0 50 50 re f");
  const std::string bomb = BlanksFlatedTwice((std::size_t{256} << 20) + 4096);
  ASSERT_LT(bomb.size(), 4096u);
  page.AddStream(6, "/Filter [/FlateDecode /FlateDecode]", bomb);
  page.Render("[5 0 R 6 0 R]");
  EXPECT_EQ(page.renderer.ErrorText.rfind("Rendering exception: Content decodes to more than 268435456 bytes\r\n", 0), 0u)
      << page.renderer.ErrorText;
  EXPECT_EQ(page.At(20, 20), kRed);
}

// Content read a piece at a time finds the end of inline image data wherever "EI" falls
// against the pieces, and only where white space stands on both sides of it.
TEST(ContentReader, InlineImageEndIsFoundAcrossPieces) {
  std::vector<std::size_t> offsets = {131070, 200000};
  for (std::size_t at = 65515; at <= 65545; ++at) offsets.push_back(at);
  for (const std::size_t at : offsets) {
    std::string content(at, 'x');
    content[at / 2] = '\n';
    content.replace(at / 2 + 1, 3, "EIx");  // no white space after it: image data
    content += "\nEI\nQ";
    TPDFStructure pool;
    auto* stream = pool.NewStreamFromDict(content, PDFCast<TPDFDictionary>(pool.StrToObject("<< >>")));
    stream->RawData = content;
    TContentReader reader({{stream, nullptr}});
    ASSERT_TRUE(reader.FindInlineImageEnd()) << at;
    EXPECT_EQ(reader.Offset() + reader.Position(), at + 1) << at;
    EXPECT_EQ(reader.Next(), "EI") << at;
    EXPECT_EQ(reader.Next(), "Q") << at;
    EXPECT_EQ(reader.Next(), "") << at;
  }
}

namespace {

// Each of red, green and blue within tolerance of want's.
void ExpectColourNear(std::uint32_t got, std::uint32_t want, int tolerance, const std::string& what) {
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), tolerance)
        << what << std::hex << ": got " << got << ", want " << want;
}

// A graphics state /M whose soft mask is mask, a form /X (object 6), a Helvetica /F1 and a red
// shading /S (object 8).
const char* const kMaskResources =
    "<< /ExtGState << /M << /SMask 7 0 R >> /N << /SMask /None >> /Half << /ca 0.5 >> >> /XObject << /X 6 0 R >>"
    " /Font << /F1 5 0 R >> /Shading << /S 8 0 R >> >>";

}  // namespace

TEST(ContentInterpreter, SoftMasksLetThroughWhatTheirGroupDraws) {
  constexpr std::uint32_t kHalfRed = 0x8080FF;
  const std::string luminosity = "<< /S /Luminosity /G 6 0 R";
  const std::string alpha = "<< /S /Alpha /G 6 0 R";
  const std::string invert = " /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>";
  const struct {
    std::string mask;   // object 7
    std::string group;  // object 6's content; its box is the page's left half
    std::string content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      // Luminosity: the group's gray is the coverage; outside its box the backdrop's.
      {luminosity + " >>", "0.5 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kHalfRed},
      {luminosity + " >>", "1 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 75, 50, kWhite},
      {luminosity + " /BC [1] >>", "0 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kWhite},
      {luminosity + " /BC [1] >>", "0 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 75, 50, kRed},
      {luminosity + " /BC [0 0 1] >>", "", "/M gs 1 0 0 rg 0 0 100 100 re f", 75, 50, 0xE3E3FF},
      {luminosity + invert + " >>", "1 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kWhite},
      {luminosity + invert + " >>", "0 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kRed},
      // Alpha: the group's opacity is the coverage, whatever its colour.
      {alpha + " >>", "/Half gs 1 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kHalfRed},
      {alpha + " >>", "0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 100 100 re f", 75, 50, kWhite},
      // Strokes, images and forms go through the mask; /None and Q end it.
      {alpha + " >>", "/Half gs 0 0 100 100 re f", "/M gs 1 0 0 RG 20 w 0 50 m 100 50 l S", 25, 50, kHalfRed},
      {alpha + " >>", "/Half gs 0 0 100 100 re f",
       "/M gs q 100 0 0 100 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /RGB ID \xFF\x01\x01 EI Q", 25, 50, kHalfRed},
      {alpha + " >>", "/Half gs 0 0 100 100 re f", "/M gs /X Do", 25, 50, 0xBFBFBF},
      {alpha + " >>", "/Half gs 0 0 100 100 re f", "/M gs /N gs 1 0 0 rg 0 0 100 100 re f", 25, 50, kRed},
      {alpha + " >>", "/Half gs 0 0 100 100 re f", "q /M gs Q 1 0 0 rg 0 0 100 100 re f", 25, 50, kRed},
      // Text under a mask that lets nothing through is not painted; under one that lets all
      // through it is, glyph by glyph or through its outline; shadings are laid through too.
      {alpha + " >>", "", "/M gs BT /F1 80 Tf 5 20 Td (H) Tj ET", 15, 40, kWhite},
      {luminosity + " >>", "1 g 0 0 100 100 re f", "/M gs BT /F1 80 Tf 5 20 Td (H) Tj ET", 15, 40, kBlack},
      {luminosity + " >>", "1 g 0 0 100 100 re f", "/M gs BT /F1 80 Tf 2 Tr 5 20 Td (H) Tj ET", 15, 40, kBlack},
      {luminosity + " >>", "0.5 g 0 0 100 100 re f", "/M gs /S sh", 25, 50, kHalfRed},
      {luminosity + " >>", "0.5 g 0 0 100 100 re f", "/M gs /S sh", 75, 50, kWhite},
      // A mask first drawn for a small painting reaches over a larger one after it.
      {luminosity + " >>", "0.5 g 0 0 100 100 re f", "/M gs 1 0 0 rg 0 0 5 5 re f 0 0 100 100 re f", 25, 50, kHalfRed},
      // The mask is placed by the matrix of its setting, not of its use.
      {luminosity + " >>", "1 g 0 0 100 100 re f", "/M gs 1 0 0 1 50 0 cm 1 0 0 rg -50 0 100 100 re f", 75, 50,
       kWhite},
      {luminosity + " >>", "1 g 0 0 100 100 re f", "1 0 0 1 50 0 cm /M gs 1 0 0 rg -50 0 100 100 re f", 75, 50, kRed},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.fonts.CreateRasterizers = true;
    page.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    page.AddStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 50 100] /Group << /S /Transparency >>"
                      " /Resources << /ExtGState << /Half << /ca 0.5 >> >> >>", c.group);
    page.Add(7, c.mask);
    page.Add(8, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true]"
                " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >> >>");
    page.RenderContent(c.content, kMaskResources);
    EXPECT_EQ(page.renderer.ErrorText, "") << c.content;
    ExpectColourNear(page.At(c.x, c.y), c.want, 3, c.mask + " | " + c.group + " | " + c.content);
  }
}

TEST(ContentInterpreter, SoftMasksReachedAgainWhileTheyAreDrawnAreLeftOut) {
  // The mask's group sets the mask itself, or draws a form that does; the page still draws.
  for (const std::string group : {"/M gs 0.5 g 0 0 100 100 re f", "/X Do 0.5 g 0 0 100 100 re f"}) {
    PageFixture page;
    page.AddStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 8 0 R", group);
    page.Add(7, "<< /S /Luminosity /G 6 0 R >>");
    page.Add(8, "<< /ExtGState << /M << /SMask 7 0 R >> >> /XObject << /X 9 0 R >> >>");
    page.AddStream(9, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 8 0 R", "/M gs 0 0 10 10 re f");
    page.RenderContent("/M gs 1 0 0 rg 0 0 100 100 re f", kMaskResources);
    EXPECT_EQ(page.renderer.ErrorText, "") << group;
    ExpectColourNear(page.At(50, 50), 0x8080FF, 3, group);
  }
}

TEST(ContentInterpreter, BlendModesMixWithWhatTheContentPaintedBelow) {
  // Gray 0.5 painted over (0.2, 0.4, 0.6) in the lower half; the upper half has only paper
  // below, with which no mode mixes.
  const auto rgb = [](double r, double g, double b) {
    return static_cast<std::uint32_t>(std::lround(r * 255) | std::lround(g * 255) << 8 | std::lround(b * 255) << 16);
  };
  const struct {
    const char* mode;
    std::uint32_t want;
  } cases[] = {
      {"/Normal", rgb(0.5, 0.5, 0.5)},      {"/Multiply", rgb(0.1, 0.2, 0.3)},
      {"/Screen", rgb(0.6, 0.7, 0.8)},      {"/Darken", rgb(0.2, 0.4, 0.5)},
      {"/Lighten", rgb(0.5, 0.5, 0.6)},     {"/Difference", rgb(0.3, 0.1, 0.1)},
      {"/Exclusion", rgb(0.5, 0.5, 0.5)},   {"[/Unknown /Multiply]", rgb(0.1, 0.2, 0.3)},
      {"/Compatible", rgb(0.5, 0.5, 0.5)},
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.RenderContent("0.2 0.4 0.6 rg 0 0 100 50 re f /B gs 0.5 g 0 0 100 100 re f",
                       std::string("<< /ExtGState << /B << /BM ") + c.mode + " >> >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.mode;
    ExpectColourNear(page.At(50, 25), c.want, 3, c.mode);
    ExpectColourNear(page.At(50, 75), 0x808080, 3, std::string(c.mode) + " over paper");
  }
}

TEST(ContentInterpreter, GroupsKeepTheirBlendModesToThemselves) {
  // Blue below; a form whose red square multiplies with its green one. An isolated group mixes
  // its content with itself alone; a group drawn in a blend mode is mixed with the page whole,
  // also through a soft mask.
  const std::string inner = "0 1 0 rg 0 0 60 60 re f /Mul gs 1 0 0 rg 30 30 60 60 re f";
  const struct {
    std::string group;
    std::string content;
    int x, y;
    std::uint32_t want;
  } cases[] = {
      {"/I true", "/X Do", 80, 80, kRed},                     // red over blue, not multiplied
      {"/I true", "/X Do", 45, 45, kBlack},                   // red times green within the group
      {"/I false", "/X Do", 80, 80, kBlack},                  // red multiplied with the blue below
      {"/I true", "/Mul gs /X Do", 80, 80, kBlack},           // the whole group multiplied
      {"/I true", "/Mul gs /X Do", 10, 10, kBlack},           // green times blue
      {"/I true", "/MM gs /X Do", 80, 80, 0x800000},          // through a half mask: half of it
  };
  for (const auto& c : cases) {
    PageFixture page;
    page.AddStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency " + c.group +
                          " >> /Resources << /ExtGState << /Mul << /BM /Multiply >> >> >>", inner);
    page.AddStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0.5 g 0 0 100 100 re f");
    page.RenderContent("0 0 1 rg 0 0 100 100 re f " + c.content,
                       "<< /XObject << /X 6 0 R >> /ExtGState << /Mul << /BM /Multiply >>"
                       " /MM << /BM /Multiply /SMask << /S /Luminosity /G 7 0 R >> >> >> >>");
    EXPECT_EQ(page.renderer.ErrorText, "") << c.content;
    ExpectColourNear(page.At(c.x, c.y), c.want, 3, c.group + " | " + c.content);
  }
}

TEST(ContentInterpreter, PagesCalledOffWhileAMaskIsDrawnStopAsFastAsOthers) {
  // Four million small fills, drawn as a soft mask's group or on the page itself, are called off
  // a fifth of a second in; the page stops soon after either way, and a mask cut short is not
  // used: the red square is not painted.
  std::string fills;
  for (int i = 0; i < 2000; ++i) fills += "0 0 1 1 re f ";
  std::string forms;
  for (int i = 0; i < 2000; ++i) forms += "/Y Do ";
  const char* const contents[] = {"/M gs 1 0 0 rg 0 0 100 100 re f", "/X Do 1 0 0 rg 0 0 100 100 re f"};
  for (const char* content : contents) {
    PageFixture page;
    page.AddStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Y 8 0 R >> >>",
                   forms);
    page.Add(7, "<< /S /Luminosity /G 6 0 R /BC [1] >>");
    page.AddStream(8, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", fills);
    std::atomic<bool> flag{false};
    std::chrono::steady_clock::time_point calledOff;
    std::thread caller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      calledOff = std::chrono::steady_clock::now();
      flag = true;
    });
    {
      const TWorkCancellation cancellation(&flag);
      page.RenderContent(content, "<< /ExtGState << /M << /SMask 7 0 R >> >> /XObject << /X 6 0 R >> >>");
    }
    const auto ended = std::chrono::steady_clock::now();
    caller.join();
    EXPECT_TRUE(flag) << content << ": the page ended before it was called off";
    EXPECT_LT(ended - calledOff, std::chrono::seconds(2)) << content;
    EXPECT_NE(page.renderer.ErrorText, "") << content;
    EXPECT_EQ(page.At(50, 50), kWhite) << content;
  }
}
