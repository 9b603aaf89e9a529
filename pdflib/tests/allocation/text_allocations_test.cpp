// A page's text is thousands of glyphs and words: collecting them and writing their word boxes
// must not take something from the heap for each one. The program's operator new counts what
// is taken (HeapHooks).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "pdflib/tests/allocation/support/HeapHooks.h"
#include "pdflib/base/NumberText.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/DrawnGlyphs.h"
#include "pdflib/text/Extractor.h"
#include "pdflib/text/TextFunnel.h"

namespace {

using namespace orvane::pdf;

// How many allocations work makes.
template <class Work>
std::size_t AllocationsOf(Work&& work) {
  const std::size_t before = heaphooks::allocations.load();
  work();
  return heaphooks::allocations.load() - before;
}

constexpr std::array<double, 6> kIdentity{1, 0, 0, 1, 0, 0};

TEST(TextAllocations, GlyphsDrawnAgainAreFoundWithoutAnAllocationPerGlyph) {
  // 2,000 lines of ten letters each, then the first 500 lines drawn again a hair along (a
  // bold look made by drawing twice): every glyph is kept and looked up.
  constexpr int kLines = 2000, kLetters = 10;
  TDrawnGlyphs drawn;
  std::vector<TPlacedGlyph> glyphs;
  std::size_t again = 0;
  const std::size_t count = AllocationsOf([&] {
    for (int pass = 0; pass < 2; ++pass) {
      for (int line = 0; line < (pass == 0 ? kLines : 500); ++line) {
        glyphs.clear();
        for (int i = 0; i < kLetters; ++i)
          glyphs.push_back({static_cast<char16_t>(u'a' + (line + i) % 26), 72 + 6.0 * i + 0.05 * pass, 20000 - 12.0 * line});
        again += drawn.DrawnAgain(0, glyphs, 10);
      }
    }
  });
  EXPECT_EQ(again, 500u * kLetters) << "the lines drawn again must be found whole";
  // The store grows by doubling: a few dozen allocations for 20,000 glyphs, never one each.
  EXPECT_LT(count, 100u);
}

TEST(TextAllocations, WordBoxLinesAreWrittenWithoutAnAllocationPerBlock) {
  constexpr int kWords = 3000;
  TPDFTextFunnel funnel;
  funnel.WordMode = true;
  funnel.OriginCorner = 1;
  funnel.PageHeight = 792;
  for (int i = 0; i < kWords; ++i)
    funnel.AddText(kIdentity, u"parola", {}, 10.5, 31.25, 700 - 12.0 * (i / 10), 72 + 50.0 * (i % 10), 10.5,
                   "Times-Roman", "#000000");
  ASSERT_EQ(funnel.Blocks.size(), static_cast<std::size_t>(kWords));
  WideString text;
  const std::size_t count = AllocationsOf([&] { text = funnel.GetText(); });
  EXPECT_NE(text.find(u"\"Times-Roman\",#000000,10.5,72,92,103.25,92,103.25,81.5,72,81.5,\"parola\"\r\n"),
            WideString::npos);
  // The text and one buffer for a line's fields grow as they fill; nothing is made per line.
  EXPECT_LT(count, 100u);
}

TEST(TextAllocations, RunsThatContinueABlockAreJoinedWithoutAnAllocationEach) {
  // 5,000 runs of one font, matrix and colour, each starting where the one before ended: all
  // go into one block, which grows as it fills.
  constexpr int kRuns = 5000;
  TPDFTextFunnel funnel;
  const WideString text = u"ab";
  const std::vector<double> offsets;
  const std::string font = "Helvetica-Oblique", colour = "#1A2B3C";
  const std::size_t count = AllocationsOf([&] {
    for (int i = 0; i < kRuns; ++i) funnel.AddText(kIdentity, text, offsets, 10, 10, 100, 72 + 10.0 * i, 10, font, colour);
  });
  ASSERT_EQ(funnel.Blocks.size(), 1u);
  EXPECT_EQ(funnel.Blocks[0].Text.size(), 2u * kRuns);
  EXPECT_LT(count, 100u);
}

// A page's resources with F1 Times-Roman, F2 Helvetica and F3 a composite font of two-byte
// codes with a ToUnicode map and widths for 2,000 CIDs; its plain text is read once before it
// is counted, so that the fonts are loaded.
class PlainTextPage {
 public:
  PlainTextPage() {
    objects_[1] = pool_.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    objects_[2] = pool_.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects_[3] = pool_.StrToObject("<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H"
                                    " /DescendantFonts [4 0 R] /ToUnicode 5 0 R >>");
    std::string widths;
    for (int cid = 0; cid < 2000; ++cid) widths += " " + std::to_string(400 + cid % 200);
    objects_[4] = pool_.StrToObject("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /DW 1000"
                                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                    " /W [0 [" + widths + "]] >>");
    objects_[5] = pool_.NewStream("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
                                  " 1 beginbfrange <0020> <007E> <0020> endbfrange endcmap",
                                  false);
    resources_ = PDFCast<TPDFDictionary>(pool_.StrToObject("<< /Font << /F1 1 0 R /F2 2 0 R /F3 3 0 R >> >>"));
    resolve_ = [this](TPDFObject* r) -> TPDFObject* {
      auto* ref = PDFCast<TPDFIndRef>(r);
      auto found = ref ? objects_.find(ref->RefObjNumber) : objects_.end();
      return found == objects_.end() ? nullptr : found->second;
    };
    fonts_.OnResolveObject = resolve_;
  }
  // The allocations of reading content's plain text into text, after a first reading.
  std::size_t AllocationsOfText(const std::string& content, WideString& text) {
    const auto extract = [&] {
      TPDFExtractor extractor(resources_, &fonts_);
      extractor.OnResolveObject = resolve_;
      extractor.ExtractText(content, TPDFExtractor::kPlainText, text);
    };
    extract();
    return AllocationsOf(extract);
  }

 private:
  TPDFStructure pool_;
  std::map<int, TPDFObject*> objects_;
  TPDFDictionary* resources_ = nullptr;
  TPDFObjectResolver resolve_;
  TPDFFontCollection fonts_;
};

TEST(TextAllocations, PlainTextTakesNoAllocationPerFontChangeOrString) {
  // Text objects of 2,000 lines each: a change between two fonts with a short string in
  // each; strings of two-byte codes, each measured, placed and decoded.
  const struct {
    const char* start;
    const char* line;
    const char16_t* text;  // how the text starts
  } cases[] = {{"72 700 Td", "/F1 10 Tf (ab) Tj /F2 10 Tf (cd) Tj", u"abcdabcd"},
               {"/F3 10 Tf 72 700 Td", "<00410042> Tj", u"ABAB"}};
  for (const auto& c : cases) {
    PlainTextPage page;
    std::string content = std::string("BT ") + c.start + "\n";
    for (int i = 0; i < 2000; ++i) content += std::string(c.line) + "\n";
    content += "ET\n";
    WideString text;
    const std::size_t count = page.AllocationsOfText(content, text);
    EXPECT_EQ(text.substr(0, std::char_traits<char16_t>::length(c.text)), c.text) << c.line;
    // The content, the text and the tables of the fonts; nothing for each Tf or each string.
    EXPECT_LT(count, 200u) << c.line;
  }
}

TEST(TextAllocations, NumbersAreWrittenInPlace) {
  char text[kPDFFloatChars];
  std::size_t length = 0;
  const std::size_t count = AllocationsOf([&] {
    for (int i = 0; i < 1000; ++i) length += PDFFloatToChars(text, 4, 1234.56789 + i);
  });
  EXPECT_EQ(std::string(text, PDFFloatToChars(text, 4, 1234.56789)), "1234.5679");
  EXPECT_GT(length, 0u);
  EXPECT_EQ(count, 0u);
}

}  // namespace
