/*
 * Tests StandardFontNumber, which maps a font name to the number of a standard font or 0, and
 * TPDFFont::SetStandardFont, which fills in widths, metrics and a font dictionary for such a font.
 * A latin font gets a WinAnsiEncoding dictionary and is registered once through the pool's
 * OnAddIndirect callback. Symbol and ZapfDingbats keep their own code layout with no /Encoding
 * entry, and a pool with no callback leaves the reference unnumbered.
 */
#include <gtest/gtest.h>

#include "pdflib/fonts/StandardFonts.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// Zero means the name was not recognised; this covers "Verdana" and the empty string.
TEST(StandardFonts, NamesAreRecognisedByTheHighestListHoldingThem) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"TimesNewRomanPS-BoldMT", 10}, {"CourierNew", 1},      {"Symbol", 13},  {"Arial", 5},
               {"Arial,Bold", 6},              {"Arial,BoldMT", 0},    {"Helvetica", 5}, {"ZapfDingbats", 14},
               {"Times-BoldItalic", 12},       {"CourierNewPS,BoldMT", 2}, {"Verdana", 0}, {"", 0}};
  // Suffixes matter: "Arial,Bold" gives 6 and "Arial,BoldMT" gives 0, while adding ",Bold" after
  // the latter (below) falls back to 5, the plain family's number.
  for (const auto& c : cases) EXPECT_EQ(StandardFontNumber(c.name), c.number) << c.name;
  EXPECT_EQ(StandardFontNumber("Arial,BoldMT,Bold"), 5);
}

// Records what the pool's OnAddIndirect callback received and how often it ran.
struct Added {
  TPDFObject* object = nullptr;
  int calls = 0;
};

TEST(StandardFonts, LatinFontGetsWinAnsiWidthsAndIsRegistered) {
  TPDFStructure pool;
  Added added;
  // The callback numbers the object 12, generation 0, through its reference outputs;
  // font.Reference later prints as "12 0 R".
  pool.OnAddIndirect = [&](TPDFObject* o, std::int32_t& obj, std::int32_t& gen) {
    added.object = o;
    ++added.calls;
    obj = 12;
    gen = 0;
  };
  TPDFFont font(&pool, "OndaraF1");
  // The dictionary exists only once SetStandardFont has run.
  EXPECT_FALSE(font.HasDictionary);
  font.SetStandardFont("Helvetica", 5);
  ASSERT_TRUE(font.HasDictionary);
  EXPECT_EQ(font.FirstChar, 24);
  EXPECT_EQ(font.LastChar, 255);
  // Codes 24 to 255 inclusive give 255 - 24 + 1 = 232 widths.
  ASSERT_EQ(font.Widths.size(), 232u);
  // A width is found at code - FirstChar, so code 65 reads index 41.
  auto width = [&](int code) { return font.Widths[static_cast<std::size_t>(code - font.FirstChar)]; };
  EXPECT_EQ(width(32), 278);
  EXPECT_EQ(width(160), 278);
  EXPECT_EQ(width(65), 667);
  EXPECT_EQ(width(24), 0);
  EXPECT_EQ(width(128), 556);  // the Euro
  EXPECT_EQ(font.Ascent, 718);
  EXPECT_EQ(font.BBoxRight, 1000);
  // One SetStandardFont call registers the dictionary exactly once, and the object registered is
  // the dictionary itself.
  EXPECT_EQ(added.calls, 1);
  EXPECT_EQ(added.object, font.Dictionary);
  EXPECT_EQ(font.Reference->SaveToString(), "12 0 R");
  EXPECT_EQ(font.Dictionary->GetValue("Encoding", false)->SaveToString(), "/WinAnsiEncoding");
  EXPECT_EQ(font.Dictionary->GetValue("BaseFont", false)->SaveToString(), "/Helvetica");
  EXPECT_EQ(font.Dictionary->GetValue("Subtype", false)->SaveToString(), "/Type1");
}

// Symbolic fonts span codes 32 to 254, giving 223 widths; codes with no glyph there, such as 127
// and 240 in Symbol or 142 and 160 in ZapfDingbats, have width 0.
TEST(StandardFonts, SymbolicFontsHaveTheirOwnWidthsAndNoEncoding) {
  struct Case {
    const char* name;
    int number;
    std::vector<std::pair<int, int>> widths;  // code, width
  } cases[] = {
      {"Symbol", 13, {{32, 250}, {65, 722}, {127, 0}, {160, 750}, {240, 0}, {254, 494}}},
      {"ZapfDingbats", 14, {{32, 278}, {33, 974}, {128, 390}, {141, 334}, {142, 0}, {160, 0}, {254, 918}}},
  };
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFFont font(&pool, "F");
    font.SetStandardFont(c.name, c.number);
    EXPECT_EQ(font.Dictionary->GetValue("Encoding", false), nullptr);
    EXPECT_EQ(font.FirstChar, 32);
    EXPECT_EQ(font.LastChar, 254);
    ASSERT_EQ(font.Widths.size(), 223u);
    // The index is code - 32, so code 254 reads the last entry, 222.
    for (auto [code, w] : c.widths) EXPECT_EQ(font.Widths[static_cast<std::size_t>(code - 32)], w) << c.name << code;
    // Both symbolic fonts are expected to share these ascent and bounding-box values.
    EXPECT_EQ(font.Ascent, 699);
    EXPECT_EQ(font.BBoxLeft, -180);
    EXPECT_EQ(font.BBoxTop, 1010);
    EXPECT_EQ(font.Reference->SaveToString(), "0 0 R");  // no registration event
  }
}

}  // namespace
