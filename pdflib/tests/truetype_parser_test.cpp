/*
 * Exercises the TrueType parser on fonts built in memory by TrueTypeBuilder and on one installed
 * font found through fontconfig. Most tests start from ThreeGlyphFont, replace one table or one
 * glyph's bytes, load the result with LoadFromString and read back glyphs, advance widths, post
 * names and encoding records. Damaged input is covered by every truncation of a font, malformed
 * glyphs and non-font bytes. CFF-flavoured files and collections are also covered, the latter
 * loaded through LoadFromStream with a face index.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <sstream>

#include "pdflib/base/ByteStream.h"
#include "pdflib/fonts/TrueTypeParser.h"
#include "support/TrueTypeBuilder.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

// Four corners 400 units wide and 700 high; the tests expect its four points back and its third
// corner at (500, 700).
const Contour kSquare = {{100, 0}, {500, 0}, {500, 700}, {100, 700}};

// .notdef (empty), a square, and a composite of the square at half size moved by (50, 60).
TrueTypeBuilder ThreeGlyphFont() {
  TrueTypeBuilder b;
  b.Glyphs = {"", SimpleGlyph({kSquare}), CompositeGlyph({{1, 50, 60, 0.5}})};
  // Two advances for three glyphs, so glyph 2 lies past the metrics and takes the last one, 600.
  b.Advances = {500, 600};
  b.PostNames = {".notdef", "square", "small"};
  // A delta of -0x40 maps 0x41 to glyph 1 and 0x42 to glyph 2.
  b.Cmaps = {{3, 1, CmapFormat4({{{0x41, 0x42}, -0x40}})}};
  return b;
}

// Scans the record's parallel Codes and Glyphs arrays and returns the glyph of the first matching
// code; -1 means no record for that platform and encoding, or no such code, whereas the member
// GlyphOfCode answers 0.
int GlyphOfCode(const TPDFTrueTypeParser& p, int platform, int encoding, int code) {
  const int e = p.FindEncoding(platform, encoding);
  if (e < 0) return -1;
  const auto& r = p.Encoding(e);
  for (std::size_t i = 0; i < r.Codes.size(); ++i)
    if (r.Codes[i] == code) return r.Glyphs[i];
  return -1;
}

TEST(TrueTypeParser, ReadsGlyphsMetricsNamesAndMaps) {
  TPDFTrueTypeParser p;
  p.LoadFromString(ThreeGlyphFont().Build());
  ASSERT_EQ(p.GlyphCount(), 3);
  EXPECT_EQ(p.HeadInfo().UnitsPerEm, 1000);
  EXPECT_GE(p.FindTable("glyf"), 0);
  EXPECT_EQ(p.FindTable("CFF "), -1);
  EXPECT_EQ(p.CFFOffset(), 0);

  const TPDFTTglyfTable square = p.GetGlyph(1);
  ASSERT_EQ(square.NumberOfContours, 1);
  ASSERT_EQ(square.Points.size(), 4u);
  EXPECT_EQ(square.Points[2].X, 500);
  EXPECT_EQ(square.Points[2].Y, 700);
  EXPECT_EQ(square.EndPoints, std::vector<std::uint16_t>{3});
  EXPECT_EQ(square.XMax, 500);

  const TPDFTTglyfTable composite = p.GetGlyph(2);
  EXPECT_EQ(composite.NumberOfContours, 0);
  ASSERT_EQ(composite.Components.size(), 1u);
  EXPECT_EQ(composite.Components[0].GlyphIndex, 1);
  EXPECT_EQ(composite.Components[0].Argument1, 50);
  EXPECT_EQ(composite.Components[0].Argument2, 60);
  EXPECT_DOUBLE_EQ(composite.Components[0].XScale, 0.5);
  EXPECT_DOUBLE_EQ(composite.Components[0].YScale, 0.5);

  // Glyph 0 is empty data, and 3 and -1 fall outside the three glyphs; all three come back with no
  // points.
  EXPECT_TRUE(p.GetGlyph(0).Points.empty());
  EXPECT_TRUE(p.GetGlyph(3).Points.empty());
  EXPECT_TRUE(p.GetGlyph(-1).Points.empty());

  EXPECT_EQ(p.AdvanceWidth(0), 500);
  EXPECT_EQ(p.AdvanceWidth(1), 600);
  EXPECT_EQ(p.AdvanceWidth(2), 600);  // past the metrics: the last one
  EXPECT_EQ(p.GlyphIndexByName("small"), 2);
  EXPECT_EQ(p.GlyphIndexByName("none"), -1);
  EXPECT_EQ(GlyphOfCode(p, 3, 1, 0x42), 2);
}

TEST(TrueTypeParser, ScalesMetricsByTheEmAndReadsAZeroEmAsTheDefault) {
  struct Case {
    int em;
    int advance;
    int expected;
  } cases[] = {{2048, 1139, 556}, {1000, 600, 600}, {0, 2048, 1000}};
  for (const auto& c : cases) {
    TrueTypeBuilder b = ThreeGlyphFont();
    b.UnitsPerEm = c.em;
    b.Advances = {c.advance};
    TPDFTrueTypeParser p;
    p.LoadFromString(b.Build());
    EXPECT_EQ(p.AdvanceWidth(1), c.expected) << c.em;
    EXPECT_EQ(p.HeadInfo().UnitsPerEm, c.em ? c.em : 2048);
  }
  TrueTypeBuilder b = ThreeGlyphFont();
  b.Advances.clear();
  TPDFTrueTypeParser p;
  p.LoadFromString(b.Build());
  // With no horizontal metrics at all the width read is 750.
  EXPECT_EQ(p.AdvanceWidth(1), 750);
}

TEST(TrueTypeParser, LongLocaOffsetsAbove24BitsReadAsZero) {
  TrueTypeBuilder b = ThreeGlyphFont();
  BigEndian loca;
  const std::uint32_t square = static_cast<std::uint32_t>(b.Table("glyf").size());
  // 16777216 is 1 << 24, the smallest offset needing more than 24 bits; it ends glyph 1 and starts
  // glyph 2, and both ends read as zero.
  loca.U32(0).U32(0).U32(16777216).U32(square);
  b.ExtraTables = {{"loca", loca.Bytes}};
  TPDFTrueTypeParser p;
  p.LoadFromString(b.Build());
  // Glyph 1 runs from 0 to 0 (empty); glyph 2 from 0 to the end: the square's data.
  EXPECT_TRUE(p.GetGlyph(1).Points.empty());
  EXPECT_EQ(p.GetGlyph(2).Points.size(), 4u);
}

TEST(TrueTypeParser, PostTableVersions) {
  TrueTypeBuilder b = ThreeGlyphFont();
  b.Glyphs.resize(6);
  auto post = [](std::uint32_t version) {
    BigEndian t;
    // The fixed header: version, italic angle, underline position and thickness, fixed-pitch flag
    // and four memory fields, 32 bytes before any version's own data.
    t.U32(version).U32(0).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    return t;
  };
  BigEndian v25 = post(0x00025000);
  v25.U16(5).U8(0).U8(0).U8(0).U8(2).U8(0xFF);  // glyph 3 +2 -> 5; glyph 4 -1 -> 3
  BigEndian v1 = post(0x00010000);
  BigEndian v3 = post(0x00030000);
  struct Case {
    BigEndian table;
    std::vector<std::string> names;
  } cases[] = {
      {v25, {"", ".null", "nonmarkingreturn", "quotedbl", "space", ""}},
      {v1, {".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl"}},
      {v3, {"", "", "", "", "", ""}},  // emptied, then given empty names by the cmap
  };
  for (const auto& c : cases) {
    b.ExtraTables = {{"post", c.table.Bytes}};
    TPDFTrueTypeParser p;
    p.LoadFromString(b.Build());
    // The name count follows the six glyphs even though the version 2.5 table lists five; the
    // sixth glyph reads as an empty name.
    ASSERT_EQ(p.GlyphNameCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.GlyphName(i), c.names[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_STREQ(MacGlyphNames[257], "dcroat");
  EXPECT_STREQ(MacGlyphNames[36], "A");
}

TEST(TrueTypeParser, CharacterMapFormats) {
  TrueTypeBuilder b = ThreeGlyphFont();
  // Format 4 with a glyph index array: segment 0x61..0x62 reads its glyphs from the array.
  BigEndian f4;
  f4.U16(4).U16(0).U16(0).U16(4).U16(0).U16(0).U16(0);
  // End codes 0x62 and 0xFFFF, the reserved pad, start codes 0x61 and 0xFFFF, deltas 5 and 1,
  // range offsets 4 and 0; 4 bytes on from the first range-offset word is the glyph array's first
  // entry.
  f4.U16(0x62).U16(0xFFFF).U16(0).U16(0x61).U16(0xFFFF).U16(5).U16(1).U16(4).U16(0);
  f4.U16(2).U16(0);  // array: 'a' -> 2 + 5, 'b' -> 0 (stays 0)
  BigEndian f6;
  // Format 6 from code 0x30 with two entries: 0x30 maps to glyph 1 and 0x31 to glyph 2.
  f6.U16(6).U16(0).U16(0).U16(0x30).U16(2).U16(1).U16(2);
  BigEndian segCount0;
  // A format 4 table whose segCountX2 is 0, so it yields no codes.
  segCount0.U16(4).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
  // The first record's delta of -29 maps 0x41 to 65 - 29 = 36.
  b.Cmaps = {{3, 1, CmapFormat4({{{0x20, 0x7E}, -29}})},
             {3, 1, f4.Bytes},
             {1, 0, CmapFormat0({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 2})},
             {3, 0, f6.Bytes},
             {3, 10, segCount0.Bytes}};
  TPDFTrueTypeParser p;
  p.LoadFromString(b.Build());
  ASSERT_EQ(p.EncodingCount(), 5);
  // Two (3,1) records: the later one is found.
  EXPECT_EQ(p.FindEncoding(3, 1), 1);
  EXPECT_EQ(GlyphOfCode(p, 3, 1, 0x61), 7);
  EXPECT_EQ(GlyphOfCode(p, 3, 1, 0x62), 0);
  const TPDFTTEncodingRecord first = p.GetEncoding(0);
  EXPECT_EQ(first.Codes.size(), 0x7Eu - 0x20u + 1u);
  for (std::size_t i = 0; i < first.Codes.size(); ++i)
    if (first.Codes[i] == 0x41) {
      EXPECT_EQ(first.Glyphs[i], 36);
    }
  // The format 0 list holds 65 zeros and then 2, so code 65 reads glyph 2, and the record still
  // lists all 256 codes.
  EXPECT_EQ(GlyphOfCode(p, 1, 0, 65), 2);
  EXPECT_EQ(p.GetEncoding(2).Codes.size(), 256u);
  EXPECT_EQ(GlyphOfCode(p, 3, 0, 0x31), 2);
  EXPECT_EQ(p.GetEncoding(4).Codes.size(), 0u);  // segCount 0
  EXPECT_EQ(p.GetEncoding(9).Codes.size(), 0u);
  EXPECT_EQ(p.FindEncoding(7, 7), -1);
}

TEST(TrueTypeParser, CodeLookupsTakeTheFirstCodeAndTheLastLowByte) {
  TrueTypeBuilder b = ThreeGlyphFont();
  // Three one-code segments, 0x41 to glyph 1, 0x141 to glyph 2 and 0x41 again to glyph 3, each
  // delta written as target minus code.
  b.Cmaps = {{3, 1, CmapFormat4({{{0x41, 0x41}, 1 - 0x41}, {{0x141, 0x141}, 2 - 0x141}, {{0x41, 0x41}, 3 - 0x41}})}};
  TPDFTrueTypeParser p;
  p.LoadFromString(b.Build());
  const int e = p.FindEncoding(3, 1);
  // GlyphOfCode takes the first listed match, so the repeated 0x41 reads 1, not 3.
  EXPECT_EQ(p.GlyphOfCode(e, 0x41), 1);
  EXPECT_EQ(p.GlyphOfCode(e, 0x141), 2);
  EXPECT_EQ(p.GlyphOfCode(e, 0x42), 0);
  // GlyphOfLowByte matches on the low byte: 0x41, 0x141 and the repeated 0x41 all match, and the
  // last listed wins; an argument above 0xFF matches nothing and gives 0.
  EXPECT_EQ(p.GlyphOfLowByte(e, 0x41), 3);
  EXPECT_EQ(p.GlyphOfCode(-1, 0x41), 0);
  EXPECT_EQ(p.GlyphOfLowByte(e, 0x141), 0);
}

TEST(TrueTypeParser, RepeatedFlagsStopAtThePointCount) {
  TrueTypeBuilder b = ThreeGlyphFont();
  BigEndian g;
  // One contour, a zero bounding box, last end point 2, no instructions.
  g.U16(1).U16(0).U16(0).U16(0).U16(0).U16(2).U16(0);  // one contour of three points
  g.U8(1 | 8 | 2 | 4 | 16 | 32).U8(200);                 // repeated far past the 3 points
  g.U8(10).U8(20).U8(30);                                // x bytes
  g.U8(1).U8(2).U8(3);                                   // y bytes
  b.Glyphs[1] = g.Bytes;
  TPDFTrueTypeParser p;
  p.LoadFromString(b.Build());
  const TPDFTTglyfTable glyph = p.GetGlyph(1);
  ASSERT_EQ(glyph.Points.size(), 3u);
  // Short positive deltas add up: x is 10, 30, 60 and y is 1, 3, 6, which holds only if the repeat
  // stops after three flags and the remaining bytes are read as coordinates.
  EXPECT_EQ(glyph.Points[2].X, 60);
  EXPECT_EQ(glyph.Points[2].Y, 6);
}

TEST(TrueTypeParser, DamagedGlyphsAreEmpty) {
  BigEndian decreasing;
  // Two contours whose end points, 3 then 1, run backwards.
  decreasing.U16(2).U16(0).U16(0).U16(0).U16(0).U16(3).U16(1).U16(0);
  BigEndian truncated;
  // End point 60000 asks for 60001 points while only one flag byte follows.
  truncated.U16(1).U16(0).U16(0).U16(0).U16(0).U16(60000).U16(0).U8(1);
  for (const auto& bytes : {decreasing.Bytes, truncated.Bytes}) {
    TrueTypeBuilder b = ThreeGlyphFont();
    b.Glyphs[1] = bytes;
    TPDFTrueTypeParser p;
    p.LoadFromString(b.Build());
    EXPECT_TRUE(p.GetGlyph(1).Points.empty());
    EXPECT_EQ(p.GetGlyph(1).NumberOfContours, 0);
  }
}

TEST(TrueTypeParser, EveryTruncationLoadsWithoutFault) {
  const std::string font = ThreeGlyphFont().Build();
  for (std::size_t n = 0; n <= font.size(); ++n) {
    TPDFTrueTypeParser p;
    // Every prefix of the font, from empty to whole, is loaded; each glyph read must keep its end
    // points below its point count, and the width call need only return.
    p.LoadFromString(std::string_view(font).substr(0, n));
    for (int g = 0; g < p.GlyphCount(); ++g) {
      const TPDFTTglyfTable glyph = p.GetGlyph(g);
      for (std::size_t i = 0; i < glyph.EndPoints.size(); ++i) EXPECT_LT(glyph.EndPoints[i], glyph.Points.size());
    }
    p.AdvanceWidth(1);
  }
}

TEST(TrueTypeParser, OtherKindsOfDataLoadNothing) {
  // Empty input, PDF text, and three bytes, too short for the four-byte version tag.
  for (std::string bytes : {std::string(), std::string("%PDF-1.4 not a font"), std::string("\0\1\0", 3)}) {
    TPDFTrueTypeParser p;
    p.LoadFromString(bytes);
    EXPECT_EQ(p.GlyphCount(), 0);
    EXPECT_TRUE(p.Directory().empty());
  }
}

TEST(TrueTypeParser, CompactFontFormatTableIsFoundAndGivesNoGlyphs) {
  TrueTypeBuilder b;
  b.ExtraTables = {{"CFF ", std::string(40, '\1')}};
  std::string font = b.Build();
  // OTTO is the sfnt tag for CFF outlines, written over the builder's own tag.
  font.replace(0, 4, "OTTO");
  TPDFTrueTypeParser p;
  p.LoadFromString(font);
  const int cff = p.FindTable("CFF ");
  ASSERT_GE(cff, 0);
  EXPECT_EQ(p.CFFOffset(), p.Directory()[static_cast<std::size_t>(cff)].Offset);
  EXPECT_GT(p.CFFOffset(), 0);
  EXPECT_EQ(p.GlyphCount(), 0);
}

TEST(TrueTypeParser, CollectionFacesAreFoundThroughTheHeader) {
  TrueTypeBuilder second = ThreeGlyphFont();
  second.Advances = {250};
  const std::string ttc = TrueTypeCollection({ThreeGlyphFont().Build(), second.Build()});
  // Face 7 lies past the two faces and reads as face 0; face 1's single advance of 250 shows which
  // face was loaded.
  for (int face : {0, 1, 7}) {
    TPDFTrueTypeParser p;
    MemoryStream stream(ttc);
    p.LoadFromStream(stream, face);
    ASSERT_EQ(p.GlyphCount(), 3) << face;
    EXPECT_EQ(p.GetGlyph(1).Points.size(), 4u);
    EXPECT_EQ(p.AdvanceWidth(0), face == 1 ? 250 : 500) << face;
  }
}

// In an installed font the post names and the Unicode map agree.
TEST(TrueTypeParser, InstalledFontNamesAndMapAgree) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  ASSERT_TRUE(match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch);
  std::ifstream in(reinterpret_cast<const char*>(file), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The file name points into the match's storage, so the file is read before the patterns are
  // destroyed.
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  TPDFTrueTypeParser p;
  p.LoadFromString(bytes.str());
  ASSERT_GT(p.GlyphCount(), 1000);
  for (auto [name, code] : {std::pair{"A", 0x41}, {"aring", 0xE5}, {"Euro", 0x20AC}}) {
    // Each glyph found by its post name must be the one the (3, 1) record maps the code to, and it
    // must have points or components.
    EXPECT_EQ(p.GlyphIndexByName(name), GlyphOfCode(p, 3, 1, code)) << name;
    const TPDFTTglyfTable glyph = p.GetGlyph(GlyphOfCode(p, 3, 1, code));
    EXPECT_TRUE(!glyph.Points.empty() || !glyph.Components.empty()) << name;
  }
  // Advances are per 1000 em units, so a space wider than 200 shows the metrics were read.
  EXPECT_GT(p.AdvanceWidth(p.GlyphIndexByName("space")), 200);
}

}  // namespace
