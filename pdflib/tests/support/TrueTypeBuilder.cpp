/*
 * Assembles TrueType binaries for the tests. BigEndian writes big-endian integers; the glyph and
 * cmap helpers produce raw bytes that tests place in a TrueTypeBuilder's fields. Table turns those
 * fields into one table's bytes, Build joins the tables behind a table directory, and
 * TrueTypeCollection joins built fonts and shifts their table offsets. Checksums are always
 * written as 0.
 */
#include "TrueTypeBuilder.h"

#include <cmath>
#include <map>

namespace orvane::pdf::test {

// Keeps the low 8 bits, so U16 of a negative int writes two's complement, e.g. -1 gives ff ff.
BigEndian& BigEndian::U8(std::uint32_t v) {
  Bytes.push_back(static_cast<char>(v & 0xFF));
  return *this;
}
BigEndian& BigEndian::U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
BigEndian& BigEndian::U32(std::uint32_t v) { return U16(v >> 16).U16(v); }

// The bounding box covers every point, or stays 0 with no points. endPtsOfContours is cumulative,
// e.g. contours of 4 and 3 points give 3 and 6.
std::string SimpleGlyph(const std::vector<Contour>& contours) {
  BigEndian g;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool first = true;
  for (const auto& c : contours)
    for (const auto& p : c) {
      if (first || p.X < xMin) xMin = p.X;
      if (first || p.Y < yMin) yMin = p.Y;
      if (first || p.X > xMax) xMax = p.X;
      if (first || p.Y > yMax) yMax = p.Y;
      first = false;
    }
  g.U16(contours.size()).U16(xMin).U16(yMin).U16(xMax).U16(yMax);
  int end = -1;
  for (const auto& c : contours) g.U16(end += static_cast<int>(c.size()));
  g.U16(0);  // no instructions
  // Flag 1 marks on-curve points; no short or repeat bits are set, so every delta below takes two
  // bytes.
  for (const auto& c : contours)
    for (const auto& p : c) g.U8(p.On ? 1 : 0);
  // Deltas run on across contour boundaries from the previous point, starting at 0.
  int last = 0;
  for (const auto& c : contours)
    for (const auto& p : c) {
      g.U16(p.X - last);
      last = p.X;
    }
  last = 0;
  for (const auto& c : contours)
    for (const auto& p : c) {
      g.U16(p.Y - last);
      last = p.Y;
    }
  return g.Bytes;
}

std::string CompositeGlyph(const std::vector<ComponentSpec>& components) {
  BigEndian g;
  // numberOfContours 0xffff (-1) marks a composite; the bounding box is left 0.
  g.U16(0xFFFF).U16(0).U16(0).U16(0).U16(0);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const auto& c = components[i];
    // Bit 1: arguments are 16-bit words; bit 2: they are x and y offsets. Bit 32 is set on every
    // component but the last.
    std::uint32_t flags = 1 | 2;
    if (c.Scale != 0) flags |= 8;
    if (i + 1 < components.size()) flags |= 32;
    g.U16(flags).U16(c.Glyph).U16(c.Dx).U16(c.Dy);
    // The scale in 2.14 fixed form, e.g. 0.5 gives 8192.
    if (c.Scale != 0) g.U16(static_cast<std::uint32_t>(std::lround(c.Scale * 16384)));
  }
  return g.Bytes;
}

std::string CmapFormat4(const std::vector<std::pair<std::pair<int, int>, int>>& segments) {
  auto all = segments;
  // The closing segment maps 0xffff with delta 1, which wraps to glyph 0.
  all.push_back({{0xFFFF, 0xFFFF}, 1});
  const std::size_t n = all.size();
  BigEndian t;
  // Length is 14 header bytes + 2 pad bytes + 8 per segment; searchRange, entrySelector and
  // rangeShift are written as 0.
  t.U16(4).U16(16 + 8 * n).U16(0).U16(2 * n).U16(0).U16(0).U16(0);
  for (const auto& s : all) t.U16(s.first.second);
  t.U16(0);
  for (const auto& s : all) t.U16(s.first.first);
  for (const auto& s : all) t.U16(static_cast<std::uint32_t>(s.second));
  for (std::size_t i = 0; i < n; ++i) t.U16(0);
  return t.Bytes;
}

std::string CmapFormat0(const std::vector<int>& glyphs) {
  BigEndian t;
  // Length 262: the six header bytes and one byte for each of the 256 codes.
  t.U16(0).U16(262).U16(0);
  for (int i = 0; i < 256; ++i) t.U8(i < static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(i)] : 0);
  return t.Bytes;
}

// An extra table with the same tag is returned unchanged, even when empty.
std::string TrueTypeBuilder::Table(const std::string& tag) const {
  for (const auto& [t, bytes] : ExtraTables)
    if (t == tag) return bytes;
  BigEndian t;
  const std::size_t count = Glyphs.size();
  if (tag == "head") {
    t.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0).U16(UnitsPerEm);
    // The date fields are 0 and the box runs from 0,0 to UnitsPerEm; IndexToLocFormat picks the
    // loca entry size used below.
    t.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(UnitsPerEm).U16(UnitsPerEm).U16(0).U16(8).U16(2);
    t.U16(IndexToLocFormat).U16(0);
  } else if (tag == "maxp") {
    // Version 0.5 holds only numGlyphs.
    t.U32(0x00005000).U16(count);
  } else if (tag == "hhea") {
    if (Advances.empty()) return {};
    // Ascender 0.8 em and descender -0.2 em, e.g. 800 and -200 (ff38) for 1000 units;
    // numberOfHMetrics is the advance count.
    t.U32(0x00010000).U16(UnitsPerEm * 8 / 10).U16(static_cast<std::uint32_t>(-UnitsPerEm / 5)).U16(0);
    t.U16(UnitsPerEm).U16(0).U16(0).U16(UnitsPerEm).U16(1).U16(0).U16(0);
    for (int i = 0; i < 5; ++i) t.U16(0);
    t.U16(Advances.size());
  } else if (tag == "hmtx") {
    for (int a : Advances) t.U16(a).U16(0);
  } else if (tag == "post") {
    if (PostNames.empty()) return {};
    // Version 2.0: an empty name gives index 0, and each other distinct name gets 258 + its order
    // of first use, e.g. {"", "a", "b", "a"} gives 0, 258, 259, 258; names are stored as
    // length-prefixed strings.
    t.U32(0x00020000).U32(0).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    t.U16(PostNames.size());
    std::map<std::string, int> extra;
    std::string strings;
    for (const auto& name : PostNames) {
      if (name.empty()) {
        t.U16(0);
        continue;
      }
      if (!extra.count(name)) {
        const int k = 258 + static_cast<int>(extra.size());
        extra[name] = k;
        strings.push_back(static_cast<char>(name.size()));
        strings += name;
      }
      t.U16(extra[name]);
    }
    t.Raw(strings);
  } else if (tag == "cmap") {
    if (Cmaps.empty()) return {};
    t.U16(0).U16(Cmaps.size());
    // Subtable offsets count from the table start, after the 4-byte header and 8 bytes per
    // encoding record.
    std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(Cmaps.size());
    for (const auto& c : Cmaps) {
      t.U16(c.PlatformId).U16(c.EncodingId).U32(offset);
      offset += static_cast<std::uint32_t>(c.Bytes.size());
    }
    for (const auto& c : Cmaps) t.Raw(c.Bytes);
  } else if (tag == "loca") {
    std::uint32_t at = 0;
    // Writes count + 1 entries. Each glyph is counted at even length, so the short form's halving
    // is exact, e.g. glyph sizes 11 and 0 give 0, 12, 12, written short as 0, 6, 6.
    for (std::size_t i = 0; i <= count; ++i) {
      IndexToLocFormat == 0 ? t.U16(at / 2) : t.U32(at);
      if (i < count) at += static_cast<std::uint32_t>((Glyphs[i].size() + 1) / 2 * 2);
    }
  } else if (tag == "glyf") {
    for (const auto& g : Glyphs) {
      t.Raw(g);
      // Pads to the even lengths that loca counted.
      if (g.size() % 2) t.U8(0);
    }
  }
  return t.Bytes;
}

std::string TrueTypeBuilder::Build() const {
  std::vector<std::pair<std::string, std::string>> tables;
  // A table that comes out empty, such as hhea or hmtx without advances, is left out of the file.
  for (const char* tag : {"head", "hhea", "maxp", "post", "cmap", "loca", "glyf", "hmtx"}) {
    std::string bytes = Table(tag);
    if (!bytes.empty()) tables.emplace_back(tag, std::move(bytes));
  }
  for (const auto& [tag, bytes] : ExtraTables) {
    bool built = false;
    // Extra tables whose tag was not built above are appended after the built ones.
    for (const auto& t : tables) built = built || t.first == tag;
    if (!built) tables.emplace_back(tag, bytes);
  }
  BigEndian f;
  f.U32(0x00010000).U16(tables.size()).U16(0).U16(0).U16(0);
  // Data starts after the 12-byte header and 16 bytes per record; offsets step by lengths rounded
  // up to 4, which matches the zero padding written below, while the length field stays unpadded.
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (const auto& [tag, bytes] : tables) {
    f.Raw(tag).U32(0).U32(offset).U32(bytes.size());
    offset += static_cast<std::uint32_t>((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) {
    f.Raw(bytes);
    while (f.Bytes.size() % 4) f.U8(0);
  }
  return f.Bytes;
}

std::string TrueTypeCollection(const std::vector<std::string>& fonts) {
  BigEndian c;
  c.Raw("ttcf").U32(0x00010000).U32(fonts.size());
  // Fonts follow the header and one 32-bit offset per font, each placed right after the previous
  // one, e.g. two fonts make the first start at 20.
  std::uint32_t at = 12 + 4 * static_cast<std::uint32_t>(fonts.size());
  for (const auto& f : fonts) {
    c.U32(at);
    at += static_cast<std::uint32_t>(f.size());
  }
  at = 12 + 4 * static_cast<std::uint32_t>(fonts.size());
  for (std::string f : fonts) {
    // Table offsets in a collection count from the start of the collection file.
    const std::uint32_t tables = (std::uint8_t(f[4]) << 8) | std::uint8_t(f[5]);
    for (std::uint32_t i = 0; i < tables; ++i) {
      const std::size_t p = 12 + 16 * i + 8;
      std::uint32_t o = (std::uint32_t(std::uint8_t(f[p])) << 24) | (std::uint32_t(std::uint8_t(f[p + 1])) << 16) |
                        (std::uint32_t(std::uint8_t(f[p + 2])) << 8) | std::uint8_t(f[p + 3]);
      o += at;
      for (int b = 0; b < 4; ++b) f[p + static_cast<std::size_t>(b)] = static_cast<char>((o >> (24 - 8 * b)) & 0xFF);
    }
    at += static_cast<std::uint32_t>(f.size());
    c.Raw(f);
  }
  return c.Bytes;
}

}  // namespace orvane::pdf::test
