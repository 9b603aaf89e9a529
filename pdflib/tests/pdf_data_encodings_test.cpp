/*
 * Tests the encoding and glyph-name tables. Covered are the Latin glyph table's columns and sort
 * order, the names StandardEncodingNames fills for each predefined encoding, and how
 * ApplyDifferencesArray overlays a /Differences array. Also covered are glyph names turned into
 * display bytes and UTF-16 text, standard font widths, the standard glyph index, the compressed
 * glyph list, and unknown resource numbers. Encoding builds a 256-name table for an encoding
 * number, and Filled counts the entries other than ".notdef". Most checks are counts or spot
 * values, so an edited table shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "pdflib/data/EmbeddedResources.h"
#include "pdflib/encoding/PDFEncodings.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/encoding/PDFTextString.h"
#include "pdflib/data/StandardFontData.h"

using namespace orvane::pdf;

namespace {

TPDFCharsetNames Encoding(int number) {
  TPDFCharsetNames names;
  StandardEncodingNames(number, names);
  return names;
}

int Filled(const TPDFCharsetNames& names) {
  int n = 0;
  // The comparison is a bool, so each real name adds exactly 1.
  for (const auto& name : names) n += name != ".notdef";
  return n;
}

TEST(LatinTable, CountsPerEncodingAndOrder) {
  int counts[4] = {};
  for (int i = 0; i < kLatinGlyphCount; ++i) {
    const TLatinGlyph& g = LatinGlyphNames[i];
    // Names must rise strictly in strcmp byte order; this puts every upper-case initial before
    // lower-case ones, so "zero" comes last and "zcaron" before it.
    if (i > 0) {
      EXPECT_LT(std::strcmp(LatinGlyphNames[i - 1].Name, g.Name), 0) << g.Name;
    }
    // A negative code means the glyph is not in that encoding, so each count is the number of
    // codes the encoding defines.
    counts[0] += g.StandardCode >= 0;
    counts[1] += g.MacRomanCode >= 0;
    counts[2] += g.WinAnsiCode >= 0;
    counts[3] += g.PDFDocCode >= 0;
  }
  EXPECT_EQ(counts[0], 149);
  EXPECT_EQ(counts[1], 207);
  EXPECT_EQ(counts[2], 216);
  EXPECT_EQ(counts[3], 229);
  EXPECT_STREQ(LatinGlyphNames[0].Name, "A");
  EXPECT_STREQ(LatinGlyphNames[1].Name, "AE");
  EXPECT_STREQ(LatinGlyphNames[kLatinGlyphCount - 1].Name, "zero");
  EXPECT_STREQ(LatinGlyphNames[kLatinGlyphCount - 2].Name, "zcaron");
}

TEST(LatinTable, PDFDocColumnAgreesWithTheTextStringTable) {
  // Two independent sources of the same published table: the text-string decoder's and ours.
  const auto& table = PDFDocEncodingTable();
  for (const TLatinGlyph& g : LatinGlyphNames) {
    // Every name is expected to match its Unicode column, except "minus", whose expected value is
    // fixed at U+2212.
    char16_t expected = std::strcmp(g.Name, "minus") == 0 ? u'\u2212' : g.Unicode;
    EXPECT_EQ(table[static_cast<std::size_t>(g.PDFDocCode)], expected) << g.Name;
  }
}

TEST(StandardEncodingNames, SpotValues) {
  const struct {
    int encoding;
    int code;
    const char* name;
  } cases[] = {
      {kWinAnsiEncoding, 128, "Euro"},       {kWinAnsiEncoding, 127, "bullet"},
      {kWinAnsiEncoding, 129, "bullet"},     {kWinAnsiEncoding, 32, "space"},
      {kWinAnsiEncoding, 160, "space"},      {kWinAnsiEncoding, 173, "hyphen"},
      {kWinAnsiEncoding, 31, ".notdef"},     {kWinAnsiEncoding, 45, "hyphen"},
      {kMacRomanEncoding, 202, "space"},     {kMacRomanEncoding, 128, "Adieresis"},
      {kMacRomanEncoding, 219, "currency"},  {kMacRomanEncoding, 173, ".notdef"},
      {kStandardEncoding, 39, "quoteright"}, {kStandardEncoding, 96, "quoteleft"},
      {kStandardEncoding, 128, ".notdef"},   {kPDFDocEncoding, 160, "Euro"},
      {kPDFDocEncoding, 24, "breve"},        {kPDFDocEncoding, 138, "minus"},
      {kMacExpertEncoding, 190, "AEsmall"},  {kMacExpertEncoding, 86, "ff"},
      {kMacExpertEncoding, 72, "onehalf"},   {kMacExpertEncoding, 129, "asuperior"},
      {kMacExpertEncoding, 65, ".notdef"},   {kSymbolEncoding, 65, "Alpha"},
      {kSymbolEncoding, 160, "Euro"},        {kSymbolEncoding, 45, "minus"},
      {kSymbolEncoding, 240, ".notdef"},     {6, 65, ".notdef"},
  };
  // Number 6 is not one of the named encodings, and code 65 comes back as ".notdef".
  for (const auto& c : cases) EXPECT_EQ(Encoding(c.encoding)[c.code], c.name) << c.encoding << " " << c.code;
}

// Filled counts codes, not glyphs, so a name repeated at several codes counts each time. WinAnsi
// reaches 224 = 256 − 32 against its 216-glyph column because codes 127, 129, 160 and 173 repeat
// bullet, space and hyphen.
TEST(StandardEncodingNames, FilledCodes) {
  EXPECT_EQ(Filled(Encoding(kStandardEncoding)), 149);
  EXPECT_EQ(Filled(Encoding(kMacRomanEncoding)), 208);   // 207 and the second space
  EXPECT_EQ(Filled(Encoding(kWinAnsiEncoding)), 224);    // every code from 32 up
  EXPECT_EQ(Filled(Encoding(kPDFDocEncoding)), 229);
  EXPECT_EQ(Filled(Encoding(kMacExpertEncoding)), 165);  // the whole published set
  EXPECT_EQ(Filled(Encoding(kSymbolEncoding)), 189);
}

// In a differences array, a number sets the current code and each name fills that code and then
// advances it. Here bullet goes to 32 and Euro to 33; Alpha goes to 65, the string is skipped, and
// Beta lands on 66. "last" goes to 255, while "beyond" would fall on 256 and is dropped. A code of
// -1 stores nothing.
TEST(ApplyDifferencesArray, NumbersSetTheCodeNamesFillIt) {
  TPDFStructure pool;
  TPDFCharsetNames names = Encoding(kStandardEncoding);
  TPDFArray* diffs = pool.NewArrayOf({pool.NewNumeric(32), pool.NewName("bullet"), pool.NewName("Euro"),
                                      pool.NewNumeric(65), pool.NewName("Alpha"), pool.NewString("x", 0),
                                      pool.NewName("Beta"), pool.NewNumeric(255), pool.NewName("last"),
                                      pool.NewName("beyond"), pool.NewNumeric(-1), pool.NewName("negative")});
  ApplyDifferencesArray(names, diffs);
  TPDFCharsetNames expected = Encoding(kStandardEncoding);
  expected[32] = "bullet";
  expected[33] = "Euro";
  expected[65] = "Alpha";
  expected[66] = "Beta";  // the string is skipped without moving the code
  expected[255] = "last";
  EXPECT_EQ(names, expected);

  TPDFCharsetNames untouched = Encoding(kWinAnsiEncoding);
  // A starting code of 300 is out of range, so its name is ignored; a null array changes nothing
  // either.
  ApplyDifferencesArray(untouched, pool.NewArrayOf({pool.NewNumeric(300), pool.NewName("x")}));
  ApplyDifferencesArray(untouched, nullptr);
  EXPECT_EQ(untouched, Encoding(kWinAnsiEncoding));
}

TEST(GlyphNameTexts, DisplayAndWide) {
  TPDFCharsetNames names;
  names.fill(".notdef");
  const struct {
    const char* name;
    std::string display;
    std::u16string wide;
  } cases[] = {
      {"A", "A", u"A"},
      {"minus", "-", u"-"},
      {"fi", "fi", u"fi"},  // ligatures read as their letters
      {"fl", "fl", u"fl"},
      {"ffi", "", u"ffi"},
      {"f_f_l", "", u"ffl"},
      {"ft", "", u"ft"},
      {"Euro", "\x80", u"\u20AC"},
      {"quotedblleft", "\x93", u"\u201C"},
      {"Lslash", "", u"\u0141"},  // no code page 1252 character
      {"Alpha", "", u"\u0391"},   // outside the Latin set: the glyph list's character
      {"theta1", "", u"\u03D1"},
      {"nosuchglyph", "", u""},
      {".notdef", "", u""},
      {"", "", u""},
  };
  // Names go in from code 10, so codes 0–9 stay ".notdef"; filling display with "stale" first
  // shows that every slot is overwritten, ".notdef" with an empty string.
  for (std::size_t i = 0; i < std::size(cases); ++i) names[i + 10] = cases[i].name;
  TPDFCharsetDisplay display;
  display.fill("stale");
  TPDFCharsetWide wide;
  GlyphNamesToDisplay(names, display);
  GlyphNamesToWide(names, wide);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The display text is a code page 1252 byte string. A name with no character there, or only a
    // three-letter ligature, gets an empty string; the wide text still spells it out.
    EXPECT_EQ(display[i + 10], cases[i].display) << cases[i].name;
    EXPECT_EQ(wide[i + 10], cases[i].wide) << cases[i].name;
  }
  EXPECT_EQ(display[0], "");
}

// Names made of Unicode values read as their characters; a suffix after a period is dropped.
TEST(GlyphNameTexts, UnicodeValueNames) {
  const struct {
    const char* name;
    std::u16string wide;
  } cases[] = {
      {"uni00E8", u"\u00E8"},
      {"uni0041", u"A"},
      {"uni00660069", u"fi"},       // several groups of four
      {"u1F00", u"\u1F00"},
      {"u00E0", u"\u00E0"},
      {"u1F600", u"\U0001F600"},   // beyond the basic plane: a surrogate pair
      {"uni00E9.sc", u"\u00E9"},    // a variant reads as its glyph
      {"egrave.alt", u"\u00E8"},
      {"a.sc", u"a"},
      {"uni00e8", u""},             // lower-case digits are no value
      {"uniD800", u""},             // a surrogate is no character
      {"uni00E", u""},              // not a whole group
      {"u110000", u""},             // past the last character
      {"u12", u""},
      {"u1234567", u""},
      {"unique", u""},
      {".notdef", u""},
  };
  TPDFCharsetNames names;
  names.fill(".notdef");
  // Cases again start at code 10, leaving the lower codes as ".notdef".
  for (std::size_t i = 0; i < std::size(cases); ++i) names[i + 10] = cases[i].name;
  TPDFCharsetWide wide;
  GlyphNamesToWide(names, wide);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(wide[i + 10], cases[i].wide) << cases[i].name;
  // UnicodeValuesOfGlyphName returns code points, one per four-digit group, and U+10FFFF is the
  // last value accepted.
  EXPECT_EQ(UnicodeValuesOfGlyphName("uni00E80041"), std::u32string(U"\u00E8A"));
  EXPECT_EQ(UnicodeValuesOfGlyphName("u10FFFF"), std::u32string(U"\U0010FFFF"));
}

// U+FB00 to U+FB06 become their letter sequences, for example U+FB03 becomes "ffi"; every other
// character is left as it is.
TEST(GlyphNameTexts, LigatureCharactersAreSpeltOut) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"\uFB00\uFB01\uFB02\uFB03\uFB04\uFB05\uFB06", u"fffiflffifflstst"},
      {u"in\uFB01nite", u"infinite"},
      {u"\uFB07caf\u00E9", u"\uFB07caf\u00E9"},  // no ligature: unchanged
      {u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string t = c.in;
    SpellOutLigatures(t);
    EXPECT_EQ(t, c.out);
  }
}

// The font numbers seen here are 1 to 12 in three families of four, which the Euro widths show as
// 600, 556 and 500. Courier is 1–4, Helvetica 5–8 and Times 9–12, and 13 is Symbol. A name the
// font lacks, like ".notdef" at code 0, gets kDefaultGlyphWidth.
TEST(StandardFontWidths, PublishedMetrics) {
  const TPDFCharsetNames win = Encoding(kWinAnsiEncoding);
  std::array<double, 256> w{};
  StandardFontWidths(5, win, w);  // Helvetica
  EXPECT_EQ(w['A'], 667);
  EXPECT_EQ(w[' '], 278);
  EXPECT_EQ(w[0], kDefaultGlyphWidth);  // .notdef
  // The Euro of each family, which the Adobe metrics lack.
  const double euro[] = {600, 600, 600, 600, 556, 556, 556, 556, 500, 500, 500, 500};
  for (int font = 1; font <= 12; ++font) {
    StandardFontWidths(font, win, w);
    EXPECT_EQ(w[128], euro[font - 1]) << font;
  }
  StandardFontWidths(9, win, w);  // Times-Roman
  EXPECT_EQ(w['W'], 944);
  StandardFontWidths(2, win, w);  // Courier-Bold: every glyph 600
  EXPECT_EQ(w['W'], 600);

  TPDFCharsetNames names = Encoding(kSymbolEncoding);
  names[1] = "A";  // a Latin name is not a Symbol glyph
  StandardFontWidths(13, names, w);
  EXPECT_EQ(w[65], 722);  // Alpha
  EXPECT_EQ(w[160], 750);
  EXPECT_EQ(w[1], kDefaultGlyphWidth);

  std::array<double, 256> untouched;
  untouched.fill(-3);
  // Numbers 14 and 0 are outside the known fonts and leave every width as it was.
  StandardFontWidths(14, names, untouched);
  StandardFontWidths(0, names, untouched);
  EXPECT_EQ(untouched[65], -3);
}

TEST(StandardGlyphIndex, Positions) {
  // Positions are 1-based, so 0 means not found; "alpha", a trailing space and the empty name all
  // give 0.
  EXPECT_EQ(StandardGlyphIndex("A"), 1);
  EXPECT_EQ(StandardGlyphIndex("AE"), 2);
  EXPECT_EQ(StandardGlyphIndex("zero"), 229);
  EXPECT_EQ(StandardGlyphIndex("Euro"), 19);
  // Byte order puts "a" right after "Zcaron", the last capitalised name.
  EXPECT_EQ(StandardGlyphIndex("a"), StandardGlyphIndex("Zcaron") + 1);
  EXPECT_EQ(StandardGlyphIndex("alpha"), 0);
  EXPECT_EQ(StandardGlyphIndex("zero "), 0);
  EXPECT_EQ(StandardGlyphIndex(""), 0);
}

TEST(GlyphList, SpotValues) {
  const struct {
    const char* name;
    std::uint16_t value;
  } cases[] = {
      {"Euro", 0x20AC},  {"fi", 0xFB01},           {"uni0041", 0},     {"", 0},
      {"A", 0x0041},     {"zukatakana", 0x30BA},   {"a", 0x0061},      {"minus", 0x2212},
      {"[", 0},          {"_x", 0},                {"~tilde", 0},      {"Asmall", 0xF761},
      {"dalethatafpatah", 0x05D3},  // the first value of a sequence
      {"zzz", 0},
  };
  // Only names in the glyph list are found: "uni0041" gives 0 here, although GlyphNamesToWide
  // decodes such names. A name mapped to several characters yields only the first.
  for (const auto& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.name), c.value) << c.name;
}

TEST(GlyphList, EveryRecordIsFoundThroughTheIndex) {
  const std::string data = InflateResource(kResourceGlyphList);
  ASSERT_GT(data.size(), 174u);
  // Records are read from byte 174 of the inflated data. Each is a length byte, that many name
  // bytes, then a low-byte-first 16-bit value.
  std::size_t pos = 174, count = 0;
  std::string previous;
  while (pos < data.size()) {
    std::size_t length = static_cast<std::uint8_t>(data[pos]);
    ASSERT_LE(pos + 1 + length + 2, data.size());
    std::string name = data.substr(pos + 1, length);
    std::uint16_t value = static_cast<std::uint8_t>(data[pos + 1 + length]) |
                          static_cast<std::uint8_t>(data[pos + 2 + length]) << 8;
    // Names must rise strictly and each must come back through GlyphNameToUnicode with its stored
    // value.
    EXPECT_LT(previous, name);
    ASSERT_EQ(GlyphNameToUnicode(name), value) << name;
    previous = name;
    pos += 1 + length + 2;
    ++count;
  }
  EXPECT_EQ(count, 4281u);
}

TEST(EmbeddedResources, UnknownNumbersAreEmpty) {
  // Both calls return an empty string for a resource number they do not know.
  EXPECT_EQ(CompressedResource(1), "");
  EXPECT_EQ(InflateResource(15901), "");
}

}  // namespace
