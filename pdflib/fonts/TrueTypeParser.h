#pragma once
// Reads a TrueType or OpenType font file held in memory: the table directory and the tables
// glyph drawing and width lookup need (head, maxp, loca, glyf, post, cmap, hhea, hmtx). Every
// read is bounded by the data: a read past the end gives 0 and ends the table being read.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::pdf {

class ByteStream;

struct TPDFTTDirectoryEntry {
  std::uint32_t TagValue = 0;
  std::string Tag;  // the four tag bytes, high byte first
  std::uint32_t CheckSum = 0;
  std::int64_t Offset = 0;  // from the start of the data
  std::uint32_t Length = 0;
};

// One component of a composite glyph. Scales are 1.0 and 0.0 unless the flags give them.
struct TPDFTTComponent {
  std::int32_t Flags = 0;
  std::int32_t GlyphIndex = 0;
  std::int32_t Argument1 = 0;
  std::int32_t Argument2 = 0;
  double XScale = 1.0;
  double YScale = 1.0;
  double Scale01 = 0.0;
  double Scale10 = 0.0;
};

struct TPDFTTPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// One glyph. NumberOfContours is 0 for a composite or empty glyph; a composite glyph has
// components.
struct TPDFTTglyfTable {
  std::int32_t NumberOfContours = 0;
  std::int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<std::uint16_t> EndPoints;  // strictly increasing
  std::vector<TPDFTTPoint> Points;       // absolute font units
  std::vector<std::uint8_t> Flags;       // bit value 1: on the curve
  std::vector<TPDFTTComponent> Components;
};

// One cmap subtable: code i maps to glyph i.
struct TPDFTTEncodingRecord {
  std::uint16_t PlatformId = 0;
  std::uint16_t EncodingId = 0;
  std::uint32_t SubtableOffset = 0;
  std::uint16_t Language = 0;
  std::uint16_t Format = 0;
  std::vector<std::uint16_t> Codes;
  std::vector<std::uint16_t> Glyphs;
};

struct TPDFTTHeadInfo {
  double Version = 0;
  double FontRevision = 0;
  std::uint16_t Flags = 0;
  std::uint16_t UnitsPerEm = 2048;  // also when the head table gives 0
  std::uint32_t Created = 0;
  std::uint32_t Modified = 0;
  std::int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::uint16_t MacStyle = 0;
  std::int32_t IndexToLocFormat = 0;
  std::int32_t GlyphDataFormat = 0;
};

// The 258 glyph names of the standard Macintosh glyph order, ".notdef" to "dcroat".
constexpr int kMacGlyphNameCount = 258;
extern const char* const MacGlyphNames[kMacGlyphNameCount];

class TPDFTrueTypeParser {
 public:
  // Parses the data of a font file. A TrueType collection ("ttcf") is read at its face
  // faceIndex (0 when out of range). Data of another kind loads nothing. The bytes are copied;
  // glyphs, names and character maps are read from the copy when they are first asked for.
  void LoadFromString(std::string_view bytes, int faceIndex = 0);
  // The same over shared bytes, which are kept, not copied.
  void LoadFromShared(std::shared_ptr<const std::string> bytes, int faceIndex = 0);
  // Reads the stream from its start; the stream is not kept.
  void LoadFromStream(ByteStream& stream, int faceIndex = 0);

  // Index of the first directory entry with that tag, or -1.
  int FindTable(std::string_view tag) const;
  // Offset of the "CFF " table in the data; 0 when the font has none.
  std::int64_t CFFOffset() const;
  const TPDFTTHeadInfo& HeadInfo() const { return head_; }

  // Number of glyphs the glyph data table holds (0 without loca and glyf tables).
  int GlyphCount() const;
  // The glyph of that index; an empty glyph for an index outside 0..GlyphCount-1 or for one
  // whose data is damaged.
  TPDFTTglyfTable GetGlyph(int index) const;

  // Index of the last encoding record with that platform and encoding id, or -1.
  int FindEncoding(int platformId, int encodingId) const;
  // A copy of the record; platform and encoding 0 with no codes outside the range.
  TPDFTTEncodingRecord GetEncoding(int index) const;
  // The record itself; index must lie in 0..EncodingCount-1.
  const TPDFTTEncodingRecord& Encoding(int index) const;
  int EncodingCount() const { return static_cast<int>(encodings_.size()); }
  // The glyph of the first entry of record index whose code is code; 0 when none is.
  int GlyphOfCode(int index, std::uint32_t code) const;
  // The glyph of the last entry of record index whose code's low byte is lowByte; 0 when none.
  int GlyphOfLowByte(int index, std::uint32_t lowByte) const;

  int GlyphNameCount() const { return static_cast<int>(Names().size()); }
  const std::string& GlyphName(int index) const { return Names()[static_cast<std::size_t>(index)]; }
  // The last glyph index whose post-table name equals name exactly, or -1.
  int GlyphIndexByName(std::string_view name) const;

  // Advance width of a glyph in thousandths of the em: its own metric, the last metric for
  // glyphs past the metrics, 750 for a font without metrics.
  int AdvanceWidth(int glyphIndex) const;

  const std::vector<TPDFTTDirectoryEntry>& Directory() const { return directory_; }
  std::uint32_t NumGlyphs() const { return numGlyphs_; }
  double PostVersion() const {
    Names();
    return postVersion_;
  }
  std::int32_t Ascender() const { return ascender_; }
  std::int32_t Descender() const { return descender_; }
  std::int32_t NumberOfHMetrics() const { return numberOfHMetrics_; }

 private:
  void Clear();
  void Parse(int faceIndex);
  void ReadHead(const TPDFTTDirectoryEntry& table);
  void ReadMaxp(const TPDFTTDirectoryEntry& table);
  void ReadLoca(const TPDFTTDirectoryEntry& table);
  void ReadPost(const TPDFTTDirectoryEntry& table) const;
  void ReadCmap(const TPDFTTDirectoryEntry& table);
  const std::vector<std::string>& Names() const;
  void ReadHhea(const TPDFTTDirectoryEntry& table);
  void ReadHmtx(const TPDFTTDirectoryEntry& table);
  const TPDFTTDirectoryEntry* Table(std::string_view tag) const;

  std::shared_ptr<const std::string> bytes_;
  std::string_view data_;
  double sfntVersion_ = 0;
  std::uint16_t numTables_ = 0;
  std::vector<TPDFTTDirectoryEntry> directory_;
  double maxpVersion_ = 0;
  std::uint32_t numGlyphs_ = 0;
  TPDFTTHeadInfo head_;
  // The loca table, read entry by entry: numGlyphs + 1 entries; -1 when the table is missing
  // or does not fit in the data.
  std::int64_t locaOffset_ = -1;
  std::uint32_t GlyphOffset(int index) const;
  std::int64_t glyfOffset_ = -1;             // -1: no glyph data table
  // The post table and the character maps are read on first use.
  mutable bool namesRead_ = false;
  mutable double postVersion_ = 0;
  mutable double italicAngle_ = 0;
  mutable std::int32_t underlinePosition_ = 0, underlineThickness_ = 0;
  mutable std::uint32_t isFixedPitch_ = 0;
  mutable std::vector<std::string> glyphNames_;
  // Name to the last glyph of that name, made on the first search; views into glyphNames_.
  mutable std::unordered_map<std::string_view, int> nameIndex_;
  mutable bool nameIndexMade_ = false;
  std::uint16_t cmapVersion_ = 0, cmapTableCount_ = 0;
  std::int64_t cmapOffset_ = 0;
  mutable std::vector<TPDFTTEncodingRecord> encodings_;
  mutable std::vector<bool> encodingRead_;
  // Look-up tables of each record, made on first use: glyph by code (first entry) and by low
  // byte (last entry).
  struct CodeIndex {
    std::vector<std::uint16_t> ByCode;  // 65536 entries
    std::uint16_t ByLowByte[256] = {};
  };
  mutable std::vector<std::unique_ptr<CodeIndex>> codeIndexes_;
  const CodeIndex& IndexOf(int index) const;
  bool hasHhea_ = false;
  std::int32_t ascender_ = 0, descender_ = 0, lineGap_ = 0, advanceWidthMax_ = 0;
  std::int32_t minLeftSideBearing_ = 0, minRightSideBearing_ = 0, xMaxExtent_ = 0;
  std::int32_t caretSlopeRise_ = 0, caretSlopeRun_ = 0, caretOffset_ = 0;
  std::int32_t numberOfHMetrics_ = 0;
  // The hmtx table, read entry by entry: metricCount_ (advance, bearing) pairs.
  std::int64_t hmtxOffset_ = 0;
  std::int32_t metricCount_ = 0;
};

}  // namespace orvane::pdf
