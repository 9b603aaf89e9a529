/*
 * Checks the embedded dingbats font from DingbatsFontData with a small TrueType reader that does
 * not use the library's font code. FontReader indexes the table directory once in its constructor.
 * Later calls are big-endian reads, cmap subtable look-ups, format 2 post names and loca glyph
 * sizes, all resolved through that index. The tests require the tables a glyph look-up reads. They
 * check that the Mac byte cmap maps exactly the ZapfDingbats codes to distinct named glyphs, and
 * that the Windows cmap agrees wherever StandardEncoding names the code. They also check that the
 * font bytes are the same on each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdflib/encoding/PDFEncodings.h"

using namespace orvane::pdf;

namespace {

// A minimal reader of the TrueType tables the glyph look-up uses, independent of the library's
// own font code.
class FontReader {
 public:
  // Directory records start at byte 12 and are 16 bytes each: tag, checksum, offset, length. A
  // record is kept only if offset plus length, summed in 64 bits so the sum cannot wrap, fits
  // inside the data. Data not starting with 0x00010000 leaves the map empty.
  explicit FontReader(std::string data) : data_(std::move(data)) {
    if (U32(0) != 0x00010000) return;
    const int count = U16(4);
    for (int i = 0; i < count; ++i) {
      const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
      std::uint32_t offset = U32(record + 8), length = U32(record + 12);
      if (offset + std::uint64_t{length} <= data_.size()) tables_[data_.substr(record, 4)] = {offset, length};
    }
  }
  // Check Has before calling Offset or Length, because map::at throws std::out_of_range for a tag
  // that is absent.
  bool Has(const std::string& tag) const { return tables_.count(tag) != 0; }
  std::uint32_t Offset(const std::string& tag) const { return tables_.at(tag).first; }
  std::uint32_t Length(const std::string& tag) const { return tables_.at(tag).second; }

  // A read past the end gives 0 instead of failing, so U16 and U32 over truncated data return
  // partly zero values.
  std::uint32_t U8(std::size_t at) const { return at < data_.size() ? static_cast<std::uint8_t>(data_[at]) : 0; }
  std::uint32_t U16(std::size_t at) const { return U8(at) << 8 | U8(at + 1); }
  std::uint32_t U32(std::size_t at) const { return U16(at) << 16 | U16(at + 2); }

  // Offset of the cmap subtable (platform, encoding); 0 when absent.
  std::size_t Subtable(int platform, int encoding) const {
    // Encoding records follow the 4-byte cmap header, 8 bytes each; the stored subtable offset is
    // relative to the cmap start, and the first match wins.
    std::size_t cmap = Offset("cmap");
    for (std::uint32_t i = 0; i < U16(cmap + 2); ++i) {
      std::size_t rec = cmap + 4 + 8 * i;
      if (static_cast<int>(U16(rec)) == platform && static_cast<int>(U16(rec + 2)) == encoding) return cmap + U32(rec + 4);
    }
    return 0;
  }
  // Glyph of code in a format 0 or format 4 subtable.
  std::uint32_t Glyph(std::size_t sub, std::uint32_t code) const {
    // Format 0 is a 256-byte glyph array after a 6-byte header, so any code of 256 or more gets
    // glyph 0.
    if (U16(sub) == 0) return code < 256 ? U8(sub + 6 + code) : 0;
    if (U16(sub) != 4) return 0;
    // Offset 6 holds twice the segment count; end codes start at 14, and start codes follow after
    // a 2-byte pad, then deltas, then range offsets.
    const std::uint32_t segs = U16(sub + 6) / 2;
    const std::size_t ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                      ranges = deltas + 2 * segs;
    for (std::uint32_t s = 0; s < segs; ++s) {
      // Segments are sorted by end code, so the first segment whose end is at least the code is
      // the only candidate; a code below its start is unmapped.
      if (code > U16(ends + 2 * s)) continue;
      if (code < U16(starts + 2 * s)) return 0;
      std::uint32_t range = U16(ranges + 2 * s);
      if (range == 0) return (code + U16(deltas + 2 * s)) & 0xFFFF;
      // A nonzero range offset counts bytes from its own slot: with range 6 and a code two past
      // the start, the index is read 6 + 4 = 10 bytes past the slot. Glyph 0 stays 0; any other
      // glyph gets the delta added modulo 65536.
      std::uint32_t g = U16(ranges + 2 * s + range + 2 * (code - U16(starts + 2 * s)));
      return g ? (g + U16(deltas + 2 * s)) & 0xFFFF : 0;
    }
    return 0;
  }
  // Glyph names of a format 2 post table.
  std::vector<std::string> PostNames() const {
    std::size_t post = Offset("post");
    std::vector<std::string> names;
    // Only a version 2.0 post table carries names; any other version yields an empty vector.
    if (U32(post) != 0x00020000) return names;
    const std::uint32_t glyphs = U16(post + 32);
    std::vector<std::string> extra;
    // Name strings begin after the glyph-index array, each prefixed by its length byte, and run to
    // the table's end.
    std::size_t at = post + 34 + 2 * glyphs;
    while (at < post + Length("post")) {
      std::size_t len = U8(at);
      extra.push_back(data_.substr(at + 1, len));
      at += 1 + len;
    }
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      std::uint32_t index = U16(post + 34 + 2 * g);
      // Indices from 258 select the extra strings. Of the standard names, only 0 and 3 are spelt
      // out; every other one becomes "#std", which no check below accepts.
      names.push_back(index >= 258 && index - 258 < extra.size() ? extra[index - 258]
                      : index == 0 ? ".notdef" : index == 3 ? "space" : "#std");
    }
    return names;
  }
  // Byte length of a glyph's outline data.
  std::uint32_t GlyphSize(std::uint32_t glyph) const {
    std::size_t loca = Offset("loca");
    // A value of 1 at head offset 50 selects 32-bit loca entries; 16-bit entries hold half the
    // byte offset, hence the doubling. An empty outline gives 0.
    bool longOffsets = U16(Offset("head") + 50) == 1;
    if (longOffsets) return U32(loca + 4 * (glyph + 1)) - U32(loca + 4 * glyph);
    return 2 * (U16(loca + 2 * (glyph + 1)) - U16(loca + 2 * glyph));
  }

 private:
  std::string data_;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> tables_;
};

// The codes are 32–126, 128–141 and 161–254 without 240: 95 + 14 + 93 = 202, one per glyph besides
// .notdef.
bool IsDingbatsCode(int code) {
  return (code >= 32 && code <= 126) || (code >= 128 && code <= 141) || (code >= 161 && code <= 254 && code != 240);
}

TEST(DingbatsFont, HasTheTablesAGlyphLookUpNeeds) {
  FontReader font(DingbatsFontData());
  for (const char* tag : {"glyf", "loca", "cmap", "post", "head", "hhea", "hmtx", "maxp"})
    EXPECT_TRUE(font.Has(tag)) << tag;
  ASSERT_TRUE(font.Has("cmap") && font.Has("post") && font.Has("loca") && font.Has("head"));
  EXPECT_EQ(font.U16(font.Offset("maxp") + 4), 203u);  // .notdef and 202 dingbats
}

TEST(DingbatsFont, CmapsMapEveryZapfDingbatsCode) {
  FontReader font(DingbatsFontData());
  ASSERT_TRUE(font.Has("cmap") && font.Has("post"));
  // Platform 1 encoding 0 is the Macintosh Roman subtable; platform 3 encoding 1 is the Windows
  // Unicode BMP subtable.
  const std::size_t mac = font.Subtable(1, 0), win = font.Subtable(3, 1);
  ASSERT_NE(mac, 0u);
  ASSERT_NE(win, 0u);
  EXPECT_EQ(font.U16(mac), 0u);  // a byte table of exactly 256 entries
  const std::vector<std::string> post = font.PostNames();
  ASSERT_EQ(post.size(), 203u);
  TPDFCharsetNames standard;
  StandardEncodingNames(kStandardEncoding, standard);
  std::map<std::uint32_t, int> glyphUse;
  int byUnicode = 0;
  for (int code = 0; code < 256; ++code) {
    const std::uint32_t glyph = font.Glyph(mac, static_cast<std::uint32_t>(code));
    if (!IsDingbatsCode(code)) {
      EXPECT_EQ(glyph, 0u) << code;
      continue;
    }
    ASSERT_NE(glyph, 0u) << code;
    ++glyphUse[glyph];
    // Space is the one mapped code allowed an empty outline.
    if (code != 32) {
      EXPECT_GT(font.GlyphSize(glyph), 0u) << code;
    }
    const std::string& name = post[glyph];
    EXPECT_TRUE(code == 32 ? name == "space" : name.size() >= 2 && name[0] == 'a') << code << " " << name;
    // Codes that StandardEncoding leaves undefined have no glyph name to turn into Unicode, so
    // only the 149 named codes are cross-checked through the Windows subtable.
    if (standard[code] != ".notdef") {
      const std::uint16_t unicode = GlyphNameToUnicode(standard[code]);
      ASSERT_NE(unicode, 0) << standard[code];
      EXPECT_EQ(font.Glyph(win, unicode), glyph) << code << " " << standard[code];
      ++byUnicode;
    }
  }
  // As many distinct glyphs as codes means no two codes share a glyph.
  EXPECT_EQ(glyphUse.size(), 202u);  // one glyph per code
  EXPECT_EQ(byUnicode, 149);
  EXPECT_EQ(post[font.Glyph(mac, 33)], "a1");
  EXPECT_EQ(post[font.Glyph(mac, 254)], "a191");
  EXPECT_EQ(post[font.Glyph(mac, 72)], "a35");
  EXPECT_EQ(post[font.Glyph(mac, 128)], "a89");
}

TEST(DingbatsFont, SameBytesOnEveryCall) {
  const std::string first = DingbatsFontData();
  // The size floor only rules out an empty or near-empty result; the equality below is what shows
  // the bytes are the same on each call.
  EXPECT_GT(first.size(), 10000u);
  EXPECT_EQ(DingbatsFontData(), first);
}

}  // namespace
