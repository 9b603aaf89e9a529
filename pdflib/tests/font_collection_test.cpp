#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/encoding/PredefinedCMaps.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "pdflib/fonts/Type1Decoder.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "support/PostScriptFontBuilder.h"
#include "support/RecordingCanvas.h"
#include "support/TrueTypeBuilder.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

std::string EmbeddedFont() {
  TrueTypeBuilder b;
  b.Glyphs = {SimpleGlyph({{{0, 0}, {10, 0}, {0, 10}}}), SimpleGlyph({{{100, 0}, {500, 0}, {500, 700}}})};
  b.Advances = {500, 600};
  b.Cmaps = {{3, 0, CmapFormat4({{{0xF041, 0xF041}, 1 - 0xF041}})}};
  return b.Build();
}

// A document's objects by number, resolved through the collection's event.
class Document {
 public:
  Document() {
    fonts.CreateRasterizers = true;
    fonts.OnResolveObject = [this](TPDFObject* r) -> TPDFObject* {
      auto* ref = PDFCast<TPDFIndRef>(r);
      auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
      return found == objects.end() ? nullptr : found->second;
    };
  }
  TPDFObject* Add(int number, const std::string& text) { return objects[number] = pool.StrToObject(text); }
  TPDFStream* AddStream(int number, const std::string& dictionary, const std::string& data) {
    auto* s = pool.NewStream(data, false);
    s->GetDictionary()->CopyFrom(PDFCast<TPDFDictionary>(pool.StrToObject(dictionary)));
    s->GetDictionary()->SetValue("Length", pool.NewNumeric(static_cast<double>(data.size())));
    objects[number] = s;
    return s;
  }
  TPDFFontCollectionData& Select(int number) {
    fonts.SelectFont(pool.NewIndRef(number, 0));
    return *fonts.CurrentFont;
  }

  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  TPDFFontCollection fonts;
};

// Selects font, as object 20, for its texts only; toUnicode (or nullptr) is object 9.
void SelectForText(Document& d, const std::string& font, const char* toUnicode) {
  d.fonts.CreateRasterizers = false;
  d.Add(20, font);
  if (toUnicode) d.AddStream(9, "<< >>", toUnicode);
  d.Select(20);
}

// The path the font's rasterizer draws for glyph; "none" without a rasterizer or glyphs.
std::string Drawn(const TPDFFontCollectionData& f, std::string_view glyph) {
  RecordingCanvas canvas;
  if (!f.Rasterizer || !f.Rasterizer->DrawGlyph(canvas, kIdentityMatrix, glyph, 0, 0)) return "none";
  return canvas.Text();
}

TEST(FontCollection, EachFontIsLoadedOnceAndFoundByNumber) {
  Document d;
  d.fonts.CreateRasterizers = false;
  d.Add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  TPDFFontCollectionData* first = &d.Select(20);
  TPDFFontCollectionData* second = &d.Select(10);
  EXPECT_EQ(&d.Select(20), first);
  EXPECT_EQ(&d.Select(10), second);
  EXPECT_EQ(d.fonts.Fonts.size(), 2u);
  EXPECT_EQ(d.fonts.FontKeys, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(d.fonts.FindFont(20), 0);
  EXPECT_EQ(d.fonts.FindFont(10), 1);
  EXPECT_EQ(d.fonts.FindFont(15), -1);
  EXPECT_EQ(second->FontName, "TimesNewRoman");
  d.fonts.SelectFontByNumber(20);
  EXPECT_EQ(d.fonts.CurrentFont, first);
  d.fonts.SelectFontByNumber(99);
  EXPECT_EQ(d.fonts.CurrentFont, first);
  // A direct dictionary is read once however often it is selected, and never indexed; another
  // dictionary, or the same one changed, is read again.
  auto* direct = PDFCast<TPDFDictionary>(d.pool.StrToObject("<< /Subtype /Type1 /BaseFont /Courier >>"));
  d.fonts.SelectFontDictionary(direct);
  TPDFFontCollectionData* courier = d.fonts.CurrentFont;
  d.Select(20);
  d.fonts.SelectFontDictionary(direct);
  EXPECT_EQ(d.fonts.CurrentFont, courier);
  EXPECT_EQ(d.fonts.Fonts.size(), 3u);
  EXPECT_EQ(d.fonts.FontKeys.size(), 2u);
  auto* other = PDFCast<TPDFDictionary>(d.pool.StrToObject("<< /Subtype /Type1 /BaseFont /Courier >>"));
  d.fonts.SelectFontDictionary(other);
  EXPECT_NE(d.fonts.CurrentFont, courier);
  EXPECT_EQ(d.fonts.Fonts.size(), 4u);
  direct->SetValue("BaseFont", d.pool.StrToObject("/Helvetica"));
  d.fonts.SelectFontDictionary(direct);
  EXPECT_EQ(d.fonts.Fonts.size(), 5u);
  EXPECT_EQ(d.fonts.CurrentFont->FontName, "Arial");
  EXPECT_EQ(d.fonts.FontKeys.size(), 2u);
}

TEST(FontCollection, StandardFontNamedByAlias) {
  Document d;
  d.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>");
  d.Add(2, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>");
  const TPDFFontCollectionData& type1 = d.Select(1);
  EXPECT_EQ(type1.FontName, "Arial,Bold");
  EXPECT_EQ(type1.Ascent, 718);
  EXPECT_EQ(type1.Descent, -207);
  EXPECT_EQ(type1.Widths['A'], 722);  // Helvetica-Bold
  EXPECT_EQ(type1.Widths['i'], 278);
  auto* tt = dynamic_cast<TPDFTrueTypeRasterizer2*>(type1.Rasterizer.get());
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(tt->InstalledFamily, "Liberation Sans");
  EXPECT_TRUE(tt->Font().Bold);

  const TPDFFontCollectionData& trueType = d.Select(2);
  EXPECT_EQ(trueType.Ascent, 800);  // no descriptor: the em's usual share, not a flat box
  auto* installed = dynamic_cast<TPDFTrueTypeRasterizer2*>(trueType.Rasterizer.get());
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->InstalledFamily, "Liberation Sans");
  EXPECT_EQ(trueType.Widths['A'], 722);  // from the installed font's metrics
}

// Standard fonts without a program: the standard names draw with URW's faces (compact font
// format outlines), the Windows aliases with the Windows faces' stand-ins (TrueType).
TEST(FontCollection, StandardNamesDrawWithTheirOwnFacesAndWindowsNamesWithWindowsOnes) {
  const struct {
    const char* name;
    bool urw;
  } cases[] = {{"Times-Roman", true}, {"Helvetica-Bold", true}, {"Courier", true},
               {"TimesNewRoman", false}, {"Arial", false}, {"CourierNew,Bold", false}};
  for (const auto& c : cases) {
    Document d;
    d.Add(1, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.name + " >>");
    const TPDFFontCollectionData& f = d.Select(1);
    EXPECT_EQ(dynamic_cast<TPDFType1Decoder*>(f.Rasterizer.get()) != nullptr, c.urw) << c.name;
    const auto* tt = dynamic_cast<TPDFTrueTypeRasterizer2*>(f.Rasterizer.get());
    if (!c.urw && tt) {
      EXPECT_EQ(tt->InstalledFamily.rfind("Liberation ", 0), 0u) << c.name;
    }
    EXPECT_NE(Drawn(f, "A"), "none") << c.name;
  }
}

// The text each font gives the codes a listener hears: ligatures as their letters, the Symbol
// font's letters as Greek, never as the Latin letters of the same codes.
TEST(FontCollection, CodeTextsAsAListenerHearsThem) {
  const struct {
    const char* font;
    const char* toUnicode;  // ToUnicode stream, or nullptr
    unsigned char code;
    std::u16string text;
  } cases[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [11 /ff /fi /fl /ffi /ffl] >> >>",
       nullptr, 11, u"ff"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [11 /ff /fi /fl /ffi /ffl] >> >>",
       nullptr, 14, u"ffi"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [140 /fi] >> >>", nullptr, 140,
       u"fi"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /ToUnicode 9 0 R >>",
       "1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfchar <0B> <FB00> <0C> <0066FB01> endbfchar", 0x0C,
       u"ffi"},
      // Qt's maps give the blank glyph a tab, which a listener hears as a blank.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /ToUnicode 9 0 R >>",
       "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <03> <0009> endbfchar", 3, u" "},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", nullptr, 'J', u"\u03D1"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", nullptr, 'a', u"\u03B1"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /Upsilon /rho] >> >>", nullptr,
       'A', u"\u03A5"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /Upsilon /rho] >> >>", nullptr,
       'C', u"\u03A7"},  // the Symbol encoding's Chi beneath the differences
  };
  for (const auto& c : cases) {
    Document d;
    SelectForText(d, c.font, c.toUnicode);
    EXPECT_EQ(d.fonts.CodeToUnicode(c.code), c.text) << c.font << " code " << int(c.code);
  }
}

// TeX's bitmap (Type 3) fonts name each glyph by its code in the font's TeX encoding: in T1
// "a28" is the fi ligature and "a224" is à, in OT1 "a12" is fi and "a19" an acute accent, in
// TS1 (its symbols) "a136" is a bullet; T1's visible blank "a32" reads as a blank. The
// codes the font uses tell the encoding; a typewriter font (every glyph as wide) reads as
// ASCII. Outline fonts naming glyphs "a1", "a2" (dingbats), Type 3 fonts with other names and
// Type 3 fonts whose names number codes other than their own are not read so, and a
// ToUnicode map has the last word.
TEST(FontCollection, TeXBitmapFontsReadByTheirTeXEncoding) {
  std::string roman, typewriter;
  for (int code = 0; code < 256; ++code) {
    roman += " " + std::to_string(30 + code % 7 * 5);
    typewriter += " 43.6";
  }
  const auto type3 = [](const std::string& widths, const std::string& differences, const std::string& more = "") {
    return "<< /Type /Font /Subtype /Type3 /FontMatrix [0.012 0 0 0.012 0 0] /FontBBox [0 -20 80 70] /CharProcs << >>"
           " /FirstChar 0 /LastChar 255 /Widths [" + widths + "] /Encoding << /Type /Encoding /Differences " +
           differences + " >> " + more + ">>";
  };
  const struct {
    const char* name;
    std::string font;
    const char* toUnicode;  // ToUnicode stream, or nullptr
    std::vector<std::pair<int, std::u16string>> texts;
  } cases[] = {
      {"T1",
       type3(roman, "[16 /a16 /a17 21 /a21 27 /a27 /a28 /a29 /a30 /a31 32 /a32 39 /a39 65 /a65 224 /a224 233 /a233"
                    " 255 /a255]"),
       nullptr,
       {{16, u"\u201C"}, {21, u"\u2013"}, {32, u" "}, {27, u"ff"}, {28, u"fi"}, {29, u"fl"}, {30, u"ffi"}, {31, u"ffl"},
        {39, u"\u2019"}, {65, u"A"}, {224, u"\u00E0"}, {233, u"\u00E9"}, {255, u"\u00DF"}}},
      {"T1 without its signs but a code above 127", type3(roman, "[12 /a12 /a13 /a14 110 /a110 242 /a242]"), nullptr,
       {{12, u"\u02DB"}, {14, u"\u2039"}, {242, u"\u00F2"}}},
      {"TS1: no letter, a code above 127", type3(roman, "[36 /a36 49 /a49 136 /a136 169 /a169 171 /a171 191 /a191]"),
       nullptr, {{36, u"$"}, {49, u"1"}, {136, u"\u2022"}, {169, u"\u00A9"}, {171, u""}, {191, u"\u20AC"}}},
      {"OT1", type3(roman, "[11 /a11 /a12 /a13 /a14 /a15 18 /a18 /a19 34 /a34 60 /a60 92 /a92 123 /a123 /a124]"),
       nullptr,
       {{11, u"ff"}, {12, u"fi"}, {14, u"ffi"}, {18, u"`"}, {19, u"\u00B4"}, {34, u"\u201D"}, {60, u"\u00A1"},
        {92, u"\u201C"}, {123, u"\u2013"}, {124, u"\u2014"}}},
      {"a typewriter font as ASCII", type3(typewriter, "[34 /a34 60 /a60 92 /a92 95 /a95 123 /a123 /a124 /a125]"),
       nullptr, {{34, u"\""}, {60, u"<"}, {92, u"\\"}, {95, u"_"}, {123, u"{"}, {124, u"|"}}},
      {"names that number other codes", type3(roman, "[65 /a28 /a224]"), nullptr, {{65, u""}, {66, u""}}},
      {"a Type 3 font with other names", type3(roman, "[28 /a28 /fi]"), nullptr, {{28, u""}, {29, u"fi"}}},
      {"an outline font", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [28 /a28] >> >>",
       nullptr, {{28, u""}}},
      {"a ToUnicode map", type3(roman, "[28 /a28 /a29]", "/ToUnicode 9 0 R "),
       "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <1C> <0058> endbfchar",
       {{28, u"X"}, {29, u"fl"}}},
  };
  for (const auto& c : cases) {
    Document d;
    SelectForText(d, c.font, c.toUnicode);
    for (const auto& [code, text] : c.texts)
      EXPECT_EQ(d.fonts.CodeToUnicode(static_cast<std::uint32_t>(code)), text) << c.name << " code " << code;
  }
  // The display texts are the program's code page: ligatures as letters, à as its one byte.
  Document d;
  d.Add(20, type3(roman, "[28 /a28 224 /a224 39 /a39 138 /a138]"));
  const TPDFFontCollectionData& f = d.Select(20);
  EXPECT_EQ(f.CodeTexts[28], "fi");
  EXPECT_EQ(f.CodeTexts[224], "\xE0");
  EXPECT_EQ(f.CodeTexts[39], "\x92");
  EXPECT_EQ(f.CodeTexts[138], "?");  // Ł, which code page 1252 lacks
}

// Ascent and descent give word boxes their height: a descriptor's own, else (a subset font
// with /Ascent 0 /Descent 0, or no descriptor) the bounding box, else the em's usual share.
TEST(FontCollection, AscentAndDescentForWordBoxes) {
  const struct {
    const char* font;
    double ascent, descent;
  } cases[] = {
      {"<< /Subtype /TrueType /BaseFont /A /FontDescriptor << /Ascent 891 /Descent -216 /FontBBox [0 -300 600 900] >> >>",
       891, -216},
      {"<< /Subtype /TrueType /BaseFont /A /FontDescriptor << /Ascent 0 /Descent 0 /FontBBox [-24 -300 607 832] >> >>",
       832, -300},
      {"<< /Subtype /TrueType /BaseFont /A /FontDescriptor << /Ascent 0 /Descent 0 >> >>", 800, -200},
      {"<< /Subtype /TrueType /BaseFont /A /FontDescriptor << /Ascent 0 /Descent -250 >> >>", 800, -250},
      {"<< /Subtype /Type1 /BaseFont /NotAStandardFont >>", 800, -200},
  };
  for (const auto& c : cases) {
    Document d;
    d.fonts.CreateRasterizers = false;
    d.Add(20, c.font);
    const TPDFFontCollectionData& f = d.Select(20);
    EXPECT_EQ(f.Ascent, c.ascent) << c.font;
    EXPECT_EQ(f.Descent, c.descent) << c.font;
  }
}

// ZapfDingbats without a font program draws with the installed dingbats face through that
// face's own encoding: every one of its 202 codes draws, each its own glyph.
TEST(FontCollection, ZapfDingbatsDrawsEveryCodeOfItsOwnEncoding) {
  Document d;
  d.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  d.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /BaseEncoding /WinAnsiEncoding"
           " /Differences [33 /a2] >> >>");
  const TPDFFontCollectionData& f = d.Select(1);
  EXPECT_EQ(f.FontName, "ZapfDingbats");
  EXPECT_EQ(f.Widths[33], 974);
  EXPECT_EQ(f.Ascent, 699);
  // Codes of the published encoding: the circled digits of four styles, arrows, the last glyph.
  const struct {
    int code;
    const char* name;
  } named[] = {{33, "a1"}, {0xAC, "a120"}, {0xB6, "a130"}, {0xC0, "a140"}, {0xC9, "a149"},
               {0xCA, "a150"}, {0xD4, "a160"}, {0xD8, "a196"}, {0xFE, "a191"}};
  for (const auto& n : named) EXPECT_EQ(f.GlyphNames[static_cast<std::size_t>(n.code)], n.name) << n.code;
  std::set<std::string> paths;
  int codes = 0;
  for (int code = 33; code <= 254; ++code) {
    if ((code > 126 && code < 128) || (code > 141 && code < 161) || code == 240) continue;
    const std::string path = Drawn(f, f.GlyphNames[static_cast<std::size_t>(code)]);
    EXPECT_NE(path, "none") << code;
    EXPECT_NE(path, "") << code;
    paths.insert(path);
    ++codes;
  }
  EXPECT_EQ(codes, 201);  // and the space
  EXPECT_EQ(paths.size(), 201u);
  // Without a base encoding the texts are the font's own characters: list marks read as marks,
  // not as the letters of their codes ("l n u 4").
  const struct {
    int code;
    char16_t character;
  } texts[] = {{108, u'\u25CF'}, {110, u'\u25A0'}, {117, u'\u25C6'}, {52, u'\u2714'}, {'A', u'\u2721'},
               {0x80, u'\u2768'}, {0xAC, u'\u2460'}, {0xD5, u'\u2192'}, {0xFE, u'\u27BE'}, {32, u' '}};
  for (const auto& t : texts) EXPECT_EQ(f.UnicodeTexts[static_cast<std::size_t>(t.code)], std::u16string(1, t.character)) << t.code;
  // Differences amend the font's own encoding, whatever base encoding the font names; a Latin
  // base encoding keeps the texts of its Latin names.
  const TPDFFontCollectionData& differing = d.Select(2);
  EXPECT_EQ(differing.GlyphNames[33], "a2");
  EXPECT_EQ(differing.GlyphNames[34], "a2");
  EXPECT_EQ(differing.GlyphNames[0xC0], "a140");  // a Latin base encoding names no dingbat
  EXPECT_EQ(differing.UnicodeTexts['A'], u"A");
}

TEST(FontCollection, SymbolWithoutAnEncodingUsesItsOwnAndDrawsWithTheInstalledFont) {
  Document d;
  d.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
  d.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [97 /theta1] >> >>");
  const TPDFFontCollectionData& plain = d.Select(1);
  EXPECT_EQ(plain.GlyphNames['a'], "alpha");
  EXPECT_EQ(plain.GlyphNames['J'], "theta1");
  EXPECT_EQ(plain.Widths['a'], 631);
  EXPECT_EQ(plain.Widths['J'], 631);
  for (int code : {'a', 'J', 'S'}) {
    const std::string path = Drawn(plain, plain.GlyphNames[static_cast<std::size_t>(code)]);
    EXPECT_NE(path, "none") << char(code);
    EXPECT_NE(path, "") << char(code);
  }
  // Differences apply over the font's own encoding.
  const TPDFFontCollectionData& differing = d.Select(2);
  EXPECT_EQ(differing.GlyphNames['a'], "theta1");
  EXPECT_EQ(differing.GlyphNames['b'], "beta");
}

TEST(FontCollection, MissingWidthAndWidthsArray) {
  Document d;
  d.Add(7, "321");
  d.AddStream(6, "<< >>", "%!PS-AdobeFont-1.0");
  d.Add(1, "<< /Subtype /Type1 /BaseFont /Foo /FirstChar 65 /LastChar 300 /Widths [500 /x 600]"
           " /FontDescriptor << /MissingWidth 7 0 R /FontFile 6 0 R >> >>");
  d.AddStream(9, "<< >>", EmbeddedFont());
  d.Add(2, "<< /Subtype /TrueType /BaseFont /Bar /FirstChar 65 /LastChar 65 /Widths [500 600]"
           " /FontDescriptor << /FontFile2 9 0 R >> >>");
  const TPDFFontCollectionData& f = d.Select(1);
  EXPECT_EQ(f.LastChar, 255);
  EXPECT_EQ(f.Widths[64], 321);
  EXPECT_EQ(f.Widths[65], 500);
  EXPECT_EQ(f.Widths[66], 0);  // not a number
  EXPECT_EQ(f.Widths[67], 600);
  const TPDFFontCollectionData& g = d.Select(2);
  EXPECT_EQ(g.Widths[10], 750);
  EXPECT_EQ(g.Widths[65], 500);
  EXPECT_EQ(g.Widths[66], 750);  // past LastChar
}

TEST(FontCollection, FontWithoutProgramTakesTheInstalledFontsWidths) {
  Document d;
  d.Add(1, "<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /MissingWidth 321 /Flags 32 >> >>");
  const TPDFFontCollectionData& f = d.Select(1);
  auto* tt = dynamic_cast<TPDFTrueTypeRasterizer2*>(f.Rasterizer.get());
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(tt->InstalledFamily, "Liberation Sans");
  EXPECT_EQ(f.Widths['A'], 1366 * 1000 / 2048);  // Liberation Sans
  EXPECT_EQ(f.Widths[0], 365);                     // its .notdef
}

TEST(FontCollection, SymbolicTrueTypeFontsUseCodesAsGlyphNames) {
  struct Case {
    const char* encoding;
    char16_t text65;
    char16_t text66;
  } cases[] = {
      {"<< /Differences [65 /B] >>", u'B', u'B'},  // texts from the encoding and Differences
      {"/WinAnsiEncoding", u'A', u'B'},
      {"<< >>", u'A', u'B'},  // no text at all: every code reads as itself
  };
  for (const auto& c : cases) {
    Document d;
    d.AddStream(9, "<< >>", EmbeddedFont());
    d.Add(1, std::string("<< /Subtype /TrueType /BaseFont /Sym /Encoding ") + c.encoding +
                 " /FontDescriptor << /Flags 4 /FontFile2 9 0 R >> >>");
    const TPDFFontCollectionData& f = d.Select(1);
    EXPECT_EQ(f.GlyphNames[65], "CID:65") << c.encoding;
    EXPECT_EQ(f.GlyphNames[200], "CID:200");
    EXPECT_EQ(f.UnicodeTexts[65], WideString(1, c.text65)) << c.encoding;
    EXPECT_EQ(f.UnicodeTexts[66], WideString(1, c.text66)) << c.encoding;
    EXPECT_EQ(Drawn(f, f.GlyphNames[65]), "M 100 0 L 500 0 L 500 700 Z");  // glyph 1 through the (3,0) map
  }
}

TEST(FontCollection, CompositeFontWithIdentityEncoding) {
  Document d;
  d.AddStream(9, "<< >>", EmbeddedFont());
  d.AddStream(8, "<< >>", std::string("\0\1\0\0", 4));
  d.Add(2, "<< /Subtype /CIDFontType2 /BaseFont /Cid /DW 900 /CIDToGIDMap 8 0 R"
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >>"
           " /FontDescriptor << /FontFile2 9 0 R >> >>");
  d.Add(1, "<< /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
  const TPDFFontCollectionData& f = d.Select(1);
  EXPECT_EQ(d.fonts.Fonts.size(), 1u);
  EXPECT_TRUE(f.IsCIDFont);
  EXPECT_EQ(f.ObjectNumber, 1);
  EXPECT_EQ(f.CMapName, "Identity-H");
  EXPECT_EQ(f.CIDRegistry, "Adobe-Japan1-4");
  EXPECT_EQ(f.CIDToGIDMap, std::string("\0\1\0\0", 4));
  ASSERT_NE(f.CIDWidths, nullptr);
  ASSERT_EQ(f.CIDWidths->GetCount(), 1);
  EXPECT_EQ(f.CIDWidths->Get(0), "Default");
  EXPECT_EQ(CIDWidthOf(*f.CIDWidths, 0), 900);
  TOndaraCodeList codes;
  d.fonts.StringToCodes(std::string("\0\x22\x01\x02\x03", 5), codes);
  EXPECT_EQ(codes, (TOndaraCodeList{0x22, 0x102}));
  EXPECT_EQ(d.fonts.CodeToUnicode(0x22), CIDCodeToUnicode("Identity-H", "Adobe-Japan1-4", 0x22));
  EXPECT_EQ(d.fonts.CodeToUnicode(0x22), u"A");
}

TEST(FontCollection, HeiseiKakuGoDrawsWithTheInstalledJapaneseFont) {
  Document d;
  d.Add(1, "<< /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5,Bold /FontDescriptor << /Flags 4 >> >>");
  const TPDFFontCollectionData& f = d.Select(1);
  auto* simple = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(f.Rasterizer.get());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->Font().Name, "MS UI Gothic");
  EXPECT_TRUE(simple->Font().Bold);
  EXPECT_FALSE(simple->Font().Italic);
  ASSERT_NE(f.CIDWidths, nullptr);
  EXPECT_EQ(f.CIDWidths->Get(0), "Default");
  EXPECT_EQ(CIDWidthOf(*f.CIDWidths, 0), 1000);
  std::int32_t width = 0;
  ASSERT_TRUE(f.CIDWidthIndex.Find(65, width));
  EXPECT_EQ(width, 667);
  ASSERT_TRUE(f.CIDWidthIndex.Find(0x4E00, width));
  EXPECT_EQ(width, 1000);
}

// A composite font that does not name exactly one simple descendant gets an empty record of
// its own; the font loaded before it keeps its record untouched.
TEST(FontCollection, CompositeFontWithoutOneUsableDescendantGetsItsOwnRecord) {
  const char* fonts[] = {
      "<< /Subtype /Type0 /Encoding /Identity-H >>",
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [3 0 R 3 0 R] >>",
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>",
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] >>",
  };
  for (const char* text : fonts) {
    Document d;
    d.fonts.CreateRasterizers = false;
    d.Add(1, "<< /Subtype /Type1 /BaseFont /Helvetica >>");
    d.Add(2, text);
    d.Add(3, "<< /Subtype /CIDFontType2 /BaseFont /Cid >>");
    d.Add(4, "<< /Subtype /Type0 /DescendantFonts [2 0 R] >>");
    const TPDFFontCollectionData& before = d.Select(1);
    const TPDFFontCollectionData& composite = d.Select(2);
    ASSERT_EQ(d.fonts.Fonts.size(), 2u) << text;
    EXPECT_NE(&before, &composite);
    EXPECT_FALSE(before.IsCIDFont);
    EXPECT_EQ(before.ObjectNumber, 1);
    EXPECT_TRUE(composite.IsCIDFont);
    EXPECT_EQ(composite.ObjectNumber, 2);
    EXPECT_EQ(composite.FontName, "Arial");
    EXPECT_EQ(d.fonts.FindFont(1), 0);
  }
}

TEST(FontCollection, StreamsAreDecryptedAroundEveryDecode) {
  Document d;
  auto scramble = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c ^ 0x5A);
    return s;
  };
  d.AddStream(9, "<< >>", scramble(EmbeddedFont()));
  d.AddStream(8, "<< >>", scramble(std::string("\0\1", 2)));
  d.AddStream(7, "<< >>", scramble("begincodespacerange <0000> <FFFF> endcodespacerange"));
  d.Add(2, "<< /Subtype /CIDFontType2 /BaseFont /Cid /CIDToGIDMap 8 0 R /FontDescriptor << /FontFile2 9 0 R >> >>");
  d.Add(1, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] /ToUnicode 7 0 R >>");
  std::map<int, int> decrypted, restored;
  d.fonts.OnDecryptStream = [&](TPDFStream* s, TPDFIndRef* ref) {
    ++decrypted[ref->RefObjNumber];
    s->RawData = scramble(s->RawData);
  };
  d.fonts.OnRestoreStream = [&](TPDFStream* s, TPDFIndRef* ref) {
    ++restored[ref->RefObjNumber];
    s->RawData = scramble(s->RawData);
  };
  const TPDFFontCollectionData& f = d.Select(1);
  EXPECT_EQ(decrypted, (std::map<int, int>{{7, 1}, {8, 1}, {9, 1}}));
  EXPECT_EQ(restored, decrypted);
  EXPECT_EQ(f.CIDToGIDMap, std::string("\0\1", 2));
  EXPECT_EQ(PDFCast<TPDFStream>(d.objects[9])->RawData, scramble(EmbeddedFont()));
  EXPECT_EQ(Drawn(f, "GID:1"), "M 100 0 L 500 0 L 500 700 Z");
}

TEST(FontCollection, FontThatIsNoDictionaryGetsDefaults) {
  Document d;
  d.Add(1, "42");
  const TPDFFontCollectionData& f = d.Select(1);
  EXPECT_EQ(f.FontName, "Arial");
  EXPECT_EQ(f.Widths[65], 0);
  EXPECT_EQ(f.Rasterizer, nullptr);
  EXPECT_EQ(f.CodeTexts[65], "A");
  EXPECT_EQ(f.UnicodeTexts[7], WideString(1, u'\7'));
}

TEST(FontCollection, InstalledFontChoice) {
  struct Case {
    const char* name;
    std::int64_t flags;
    const char* family;
    bool bold;
    bool italic;
  } cases[] = {
      // The standard names take URW's faces, their Windows aliases the Windows faces.
      {"Times-Roman", 0, "Nimbus Roman", false, false},
      {"Courier", 0, "Nimbus Mono PS", false, false},
      {"Courier-BoldOblique", 0, "Nimbus Mono PS", true, true},
      {"Helvetica", 0, "Nimbus Sans", false, false},
      {"Helvetica,Bold", 0, "Nimbus Sans", true, false},
      {"Symbol", 0, "Standard Symbols PS", false, false},
      {"ZapfDingbats", 0, "D050000L", false, false},
      {"CourierNew", 0, "Courier New", false, false},
      {"Arial,Bold", 0, "Arial", true, false},
      {"ABCDEF+Arial-BoldMT", 0, "Arial", true, false},
      {"Helvetica-BoldOblique", 0, "Nimbus Sans", true, true},
      {"TimesNewRoman-Italic", 0, "Times New Roman", false, true},
      {"TimesNewRomanPS-ItalicMT", 2 | 64, "Times New Roman", false, true},
      {"DejaVuSans-Bold", 0, "DejaVu Sans", true, false},
      {"DejaVu Sans", 0, "DejaVu Sans", false, false},
      {"DejaVu SansItalic", 0, "DejaVu Sans", false, true},
      {"Unknown", 0, "Arial", false, false},
      {"Unknown,Bold", 0, "Arial", true, false},  // the name's style stays with the fallback
      {"Unknown-BoldItalic", 2, "Times New Roman", true, true},
      // Standard names whose style part has no comma form in the alias lists.
      {"Times-Bold", 32, "Nimbus Roman", true, false},
      {"Times-Italic", 32, "Nimbus Roman", false, true},
      {"Times-BoldItalic", 32, "Nimbus Roman", true, true},
      {"Unknown", 1 | 2, "Courier New", false, false},
      {"Unknown", 2 | 64, "Times New Roman", false, true},
  };
  for (const auto& c : cases) {
    const TInstalledFontSpec spec = ChooseInstalledFont(c.name, c.flags);
    EXPECT_EQ(spec.Name, c.family) << c.name;
    EXPECT_EQ(spec.Bold, c.bold) << c.name;
    EXPECT_EQ(spec.Italic, c.italic) << c.name;
  }
}

}  // namespace

TEST(FontCollection, PostScriptProgramsDrawThroughTheirDecoder) {
  // The same glyph "A" (a 10-unit line) as a Type 1 program with its own encoding (code 66),
  // a bare CFF program, and the CFF inside an OpenType file given as /FontFile2.
  Type1Spec type1;
  type1.EncodingText = "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 66 /A put\nreadonly";
  type1.Glyphs = {{".notdef", T1().N(0).N(250).Op(13).Op(14).Bytes},
                  {"A", T1().N(0).N(600).Op(13).N(0).N(0).Op(21).N(10).Op(6).Op(9).Op(14).Bytes}};
  const Type1Program program = BuildType1(type1);
  CFFSpec cff;
  cff.Glyphs = {{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).N(10).N(0).Op(5).Op(14).Bytes}};
  const std::string bare = BuildCFF(cff);
  std::string otf("OTTO\0\x01\0\x10\0\0\0\0CFF \0\0\0\0\0\0\0\x1c", 24);
  for (int s = 24; s >= 0; s -= 8) otf.push_back(static_cast<char>((bare.size() >> s) & 0xff));
  otf += bare;

  Document d;
  d.Add(20, std::to_string(program.Lengths[0]));
  d.AddStream(6, "<< /Length1 20 0 R /Length2 " + std::to_string(program.Lengths[1]) + " /Length3 " +
                     std::to_string(program.Lengths[2]) + " >>",
              program.Data);
  d.Add(1, "<< /Subtype /Type1 /BaseFont /T /FontDescriptor << /Flags 4 /FontFile 6 0 R >> >>");
  d.AddStream(7, "<< /Subtype /Type1C >>", bare);
  d.Add(2, "<< /Subtype /Type1 /BaseFont /C /Encoding /WinAnsiEncoding /FontDescriptor << /FontFile3 7 0 R >> >>");
  d.AddStream(8, "<< >>", otf);
  d.Add(3, "<< /Subtype /TrueType /BaseFont /O /FontDescriptor << /FontFile2 8 0 R >> >>");
  const TPDFFontCollectionData& t = d.Select(1);
  EXPECT_EQ(t.GlyphNames[66], "A");  // the program's own encoding
  EXPECT_EQ(Drawn(t, "A"), "M 0 0 L 10 0 Z");
  const TPDFFontCollectionData& c = d.Select(2);
  EXPECT_EQ(c.GlyphNames[65], "A");
  EXPECT_EQ(Drawn(c, "A"), "M 0 0 L 10 0 Z");
  EXPECT_EQ(Drawn(d.Select(3), "A"), "M 0 0 L 10 0 Z");

  // Symbol, not embedded, draws with the installed Standard Symbols PS (OpenType-CFF).
  d.Add(4, "<< /Subtype /Type1 /BaseFont /Symbol >>");
  const TPDFFontCollectionData& symbol = d.Select(4);
  RecordingCanvas canvas;
  ASSERT_TRUE(symbol.Rasterizer);
  EXPECT_TRUE(symbol.Rasterizer->DrawGlyph(canvas, kIdentityMatrix, "alpha", 0, 0));
  EXPECT_GT(canvas.Commands.size(), 5u);
}

// A program whose own encoding holds only Greek glyphs: its codes read as Greek, and codes it
// leaves empty read as nothing, not as the Latin letters of their numbers.
TEST(FontCollection, GreekOnlyProgramGivesNoLatinLetters) {
  Type1Spec type1;
  type1.EncodingText = "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 97 /alpha put\nreadonly";
  type1.Glyphs = {{".notdef", T1().N(0).N(250).Op(13).Op(14).Bytes}, {"alpha", T1().N(0).N(500).Op(13).Op(14).Bytes}};
  const Type1Program program = BuildType1(type1);
  Document d;
  d.AddStream(6, "<< /Length1 " + std::to_string(program.Lengths[0]) + " /Length2 " +
                     std::to_string(program.Lengths[1]) + " /Length3 " + std::to_string(program.Lengths[2]) + " >>",
              program.Data);
  d.Add(1, "<< /Subtype /Type1 /BaseFont /GreekLetters /FontDescriptor << /Flags 4 /FontFile 6 0 R >> >>");
  d.Select(1);
  EXPECT_EQ(d.fonts.CodeToUnicode(97), u"\u03B1");
  EXPECT_EQ(d.fonts.CodeToUnicode(65), u"");
}

TEST(FontCollection, CIDFontWidthsComeFromTheWArray) {
  const struct {
    const char* descendant;
    std::uint32_t cid;
    std::int32_t width;
  } cases[] = {
      {"/Subtype /CIDFontType2 /DW 900 /W [1 [500 600] 5 7 300]", 2, 600},
      {"/Subtype /CIDFontType2 /DW 900 /W [1 [500 600] 5 7 300]", 6, 300},
      {"/Subtype /CIDFontType2 /DW 900 /W [1 [500 600] 5 7 300]", 4, 900},
      {"/Subtype /CIDFontType2 /W 7 0 R", 3, 250},
      {"/Subtype /CIDFontType0 /BaseFont /Other /W [65 [10]]", 65, 10},
      {"/Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /W [65 [10]]", 65, 667},  // the built-in table
  };
  for (const auto& c : cases) {
    Document d;
    d.Add(7, "[3 [250]]");
    d.Add(2, std::string("<< ") + c.descendant + " >>");
    d.Add(1, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
    const TPDFFontCollectionData& f = d.Select(1);
    std::int32_t width = -1;
    ASSERT_TRUE(f.CIDWidthIndex.Find(c.cid, width)) << c.descendant;
    EXPECT_EQ(width, c.width) << c.descendant << " CID " << c.cid;
  }
}

// A Type 3 font kept beyond the objects it was loaded from (the engine reads every call's objects
// anew) lets go of them, keeps what it decoded, and takes up the next call's objects when that
// call selects it: the procedures it had not decoded come from there. A /CharProcs that no
// longer names its glyphs loads it afresh; a reading called off is not kept as an empty procedure.
TEST(FontCollection, AType3FontTakesUpTheObjectsOfTheCallThatSelectsIt) {
  const std::string font =
      "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 5 0 R /b 6 0 R >>"
      " /FirstChar 97 /LastChar 98 /Widths [750 750] /Encoding << /Differences [97 /a /b] >> >>";
  // One call's objects: the font as object 1, its two procedures (b's compressed).
  const auto call = [&font](Document& d, const std::string& a, const std::string& b, const std::string& text) {
    d.AddStream(5, "<< >>", a);
    d.AddStream(6, "<< /Filter /FlateDecode >>", DeflateString(b));
    d.Add(1, text.empty() ? font : text);
  };
  Document first;
  call(first, "0 0 m 1 0 l h f", "0 0 m 2 0 l h f", "");
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(first.Select(1).Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  EXPECT_EQ(type3->GetCharProc("a"), "0 0 m 1 0 l h f");
  first.fonts.LetGoOfDocumentObjects();
  ASSERT_EQ(first.fonts.Fonts.size(), 1u);
  EXPECT_TRUE(type3->Detached());
  EXPECT_EQ(type3->FontDictionary, nullptr);
  EXPECT_EQ(type3->GetCharProc("b"), "");  // nothing to read it from

  // The next call reads the same objects anew (here with b's procedure told apart).
  Document second;
  call(second, "0 0 m 9 0 l h f", "0 0 m 3 0 l h f", "");
  second.fonts.AddLoadedFonts(first.fonts.TakeReusableFonts());
  EXPECT_EQ(second.fonts.FindFont(1), 0);
  {
    std::atomic<bool> stop{true};
    const TWorkCancellation cancellation(&stop);
    EXPECT_EQ(&second.Select(1), second.fonts.Fonts[0].get());
    EXPECT_FALSE(type3->Detached());
    EXPECT_EQ(type3->FontDictionary, second.objects[1]);
    EXPECT_EQ(type3->GetCharProc("b"), "");  // called off while it was read
  }
  EXPECT_EQ(type3->GetCharProc("b"), "0 0 m 3 0 l h f");
  EXPECT_EQ(type3->GetCharProc("a"), "0 0 m 1 0 l h f");  // decoded in the first call
  EXPECT_EQ(type3->ProceduresRun, 0u);

  // A third call whose /CharProcs names other glyphs: the font is read from it afresh.
  second.fonts.LetGoOfDocumentObjects();
  Document third;
  call(third, "0 0 m 4 0 l h f", "", "<< /Subtype /Type3 /CharProcs << /c 5 0 R >> >>");
  third.fonts.AddLoadedFonts(second.fonts.TakeReusableFonts());
  third.Select(1);
  EXPECT_EQ(type3->CharNames.GetCount(), 1);
  EXPECT_EQ(type3->GetCharProc("a"), "");
  EXPECT_EQ(type3->GetCharProc("c"), "0 0 m 4 0 l h f");
}

TEST(FontCollection, Type3FontKeepsItsProceduresAndMatrix) {
  for (bool rasterizers : {true, false}) {
    Document d;
    d.fonts.CreateRasterizers = rasterizers;
    d.AddStream(5, "<< >>", "0 0 m 10 0 l 10 10 l h f");
    d.Add(1, "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.002 0 /x] /CharProcs << /a 5 0 R /b << >> /c 9 0 R >>"
             " /FontBBox [0 -200 1000 800] /FirstChar 97 /LastChar 97 /Widths [750] /Encoding << /Differences [97 /a] >> >>");
    const TPDFFontCollectionData& f = d.Select(1);
    auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(f.Rasterizer.get());
    ASSERT_NE(type3, nullptr) << rasterizers;
    EXPECT_EQ(type3->FontMatrix, (TPDFMatrix{0.001, 0, 0, 0.002, 0, 0}));
    EXPECT_EQ(type3->GetCharProc("a"), "0 0 m 10 0 l 10 10 l h f");
    EXPECT_EQ(type3->GetCharProc("A"), "");
    EXPECT_EQ(type3->GetCharProc("b"), "");
    EXPECT_EQ(type3->CharNames.GetCount(), 3);
    EXPECT_EQ(type3->GlyphScale(), 1.0);
    EXPECT_EQ(f.Widths[97], 750);
    EXPECT_EQ(f.Ascent, 800);
    EXPECT_EQ(f.Descent, -200);
    EXPECT_EQ(f.UnicodeTexts[97], u"a");
    EXPECT_EQ(Drawn(f, "a"), "M 0 0 L 10 0 L 10 10 Z");  // the outline; painting is the caller's
    EXPECT_EQ(Drawn(f, "A"), "none");
  }
}
