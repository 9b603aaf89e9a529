#pragma once
// Builds small TrueType font files for the font tests: tables from glyph outlines, advances,
// character maps and glyph names, or raw table bytes where a test needs damaged data.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::pdf::test {

// Big-endian byte writer.
struct BigEndian {
  std::string Bytes;
  BigEndian& U8(std::uint32_t v);
  BigEndian& U16(std::uint32_t v);
  BigEndian& U32(std::uint32_t v);
  BigEndian& Raw(const std::string& s) {
    Bytes += s;
    return *this;
  }
};

struct OutlinePoint {
  int X = 0;
  int Y = 0;
  bool On = true;
};
using Contour = std::vector<OutlinePoint>;

struct ComponentSpec {
  int Glyph = 0;
  int Dx = 0, Dy = 0;     // offsets (flag bit value 2 set; 16-bit arguments)
  double Scale = 0;       // one scale (bit value 8) when not 0
};

// The glyph data of a simple glyph: coordinates as 16-bit deltas, one flag per point.
std::string SimpleGlyph(const std::vector<Contour>& contours);
// The glyph data of a composite glyph.
std::string CompositeGlyph(const std::vector<ComponentSpec>& components);

struct CmapSubtable {
  int PlatformId = 3;
  int EncodingId = 1;
  std::string Bytes;  // the subtable, from its format field on
};
// A format 4 subtable with one segment per (start, end, idDelta) and idRangeOffset 0; the
// closing 0xFFFF segment is added.
std::string CmapFormat4(const std::vector<std::pair<std::pair<int, int>, int>>& segments);
// A format 0 subtable: code i maps to glyphs[i] (the rest 0).
std::string CmapFormat0(const std::vector<int>& glyphs);

class TrueTypeBuilder {
 public:
  int UnitsPerEm = 1000;
  int IndexToLocFormat = 1;
  std::vector<std::string> Glyphs;        // glyph data per glyph (empty: no outline)
  std::vector<int> Advances;              // hmtx advances, font units
  std::vector<std::string> PostNames;     // post 2.0 names per glyph when not empty
  std::vector<CmapSubtable> Cmaps;
  std::vector<std::pair<std::string, std::string>> ExtraTables;  // tag, bytes (replace built ones)

  // The font file: the tables in directory order head, hhea, maxp, post, cmap, loca, glyf,
  // hmtx, then the extra tables; a table given in ExtraTables replaces the built one.
  std::string Build() const;
  // The table bytes as Build makes them.
  std::string Table(const std::string& tag) const;
};

// A collection file of the given fonts.
std::string TrueTypeCollection(const std::vector<std::string>& fonts);

}  // namespace orvane::pdf::test
