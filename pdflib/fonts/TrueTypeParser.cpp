/*
 * Reads an sfnt font held in memory, TrueType collections included, into a table directory and
 * per-table summaries. Each load clears the parser, keeps the bytes in a shared string that data_
 * views, and runs Parse. Parse reads the directory, then head, maxp, loca, glyf, cmap, hhea and
 * hmtx in that order, because loca needs the glyph count and offset format, hhea needs the em, and
 * hmtx needs the metric count. Post names, cmap subtables and per-record lookup tables are read on
 * first request, by const methods through mutable members. Every read goes through BoundedReader,
 * so damaged data gives zeros and partial tables instead of reads outside the bytes.
 */
#include "pdflib/fonts/TrueTypeParser.h"

#include <algorithm>

#include "pdflib/base/ByteStream.h"

namespace orvane::pdf {

// Post format 1 uses the glyph index here directly; formats 2 and 2.5 use name indexes 0..257.
const char* const MacGlyphNames[kMacGlyphNameCount] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave",
    "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase",
    "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

namespace {

// Big-endian reads over the font data. A read that does not fit gives 0 and marks the reader
// failed; the table being read ends there.
class BoundedReader {
 public:
  // The position may start outside the data; the first read there fails.
  BoundedReader(std::string_view data, std::int64_t position) : data_(data), pos_(position) {}

  bool Failed() const { return failed_; }
  std::int64_t Position() const { return pos_; }
  void Seek(std::int64_t position) { pos_ = position; }
  void Skip(std::int64_t count) { pos_ += count; }

  std::uint32_t U8() { return Take(1) ? Byte(0) : 0; }
  std::int32_t S8() { return static_cast<std::int8_t>(U8()); }
  std::uint32_t U16() { return Take(2) ? (Byte(0) << 8) | Byte(1) : 0; }
  std::int32_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    return Take(4) ? (Byte(0) << 24) | (Byte(1) << 16) | (Byte(2) << 8) | Byte(3) : 0;
  }
  // Example: 0x00010000 gives 1.0 and 0x00020000 gives 2.0.
  double Fixed() { return U32() / 65536.0; }
  // 2.14: the top two bits as a signed integer part, the low 14 bits as the fraction.
  double F2Dot14() {
    std::int32_t v = S16();
    // Example: 0x4000 gives 1.0, and 0xE000 (-8192) gives -1 + 8192/16384 = -0.5.
    return (v >> 14) + (v & 0x3FFF) / 16384.0;
  }

 private:
  // Checks that count bytes are there at the position; moves past them either way.
  bool Take(std::int64_t count) {
    // The position moves even when the check fails, so later reads stay in step with the layout;
    // failed_ stays set for the reader's life.
    at_ = pos_;
    pos_ += count;
    if (failed_ || at_ < 0 || at_ + count > static_cast<std::int64_t>(data_.size())) {
      failed_ = true;
      return false;
    }
    return true;
  }
  // Reads byte i of the span the last successful Take accepted.
  std::uint32_t Byte(int i) const { return static_cast<unsigned char>(data_[static_cast<std::size_t>(at_ + i)]); }

  std::string_view data_;
  std::int64_t pos_;
  std::int64_t at_ = 0;
  bool failed_ = false;
};

std::string TagText(std::uint32_t tag) {
  std::string text(4, ' ');
  // Inverse of Tag: TagText(Tag("cmap")) gives "cmap".
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return text;
}

constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// More components than any real glyph has; a longer list is damage.
constexpr std::size_t kMaxComponents = 1024;
// Codes of one character map beyond this repeat earlier ones (codes are 16-bit).
constexpr std::size_t kMaxMapEntries = 65536;

void AddEntry(TPDFTTEncodingRecord& record, std::uint32_t code, std::uint32_t glyph) {
  // Beyond the cap, the entry is ignored. Both code and glyph are stored as their low 16 bits.
  if (record.Codes.size() >= kMaxMapEntries) return;
  record.Codes.push_back(static_cast<std::uint16_t>(code));
  record.Glyphs.push_back(static_cast<std::uint16_t>(glyph));
}

void ReadFormat4(std::string_view data, BoundedReader& r, TPDFTTEncodingRecord& record) {
  // The field holds twice the segment count.
  const std::uint32_t segCount = r.U16() / 2;
  r.Skip(6);  // searchRange, entrySelector, rangeShift
  // With no segments, or a truncated header, the record keeps no codes.
  if (segCount == 0 || r.Failed()) return;
  std::vector<std::uint32_t> endCode(segCount), startCode(segCount), idRangeOffset(segCount);
  std::vector<std::int32_t> idDelta(segCount);
  for (auto& v : endCode) v = r.U16();
  r.Skip(2);  // reservedPad
  for (auto& v : startCode) v = r.U16();
  for (auto& v : idDelta) v = r.S16();
  for (auto& v : idRangeOffset) v = r.U16();
  if (r.Failed()) return;
  // The glyph index array runs to the end of the subtable; its length field is often wrong
  // in large fonts (it is only 16 bits), so each element is read where it lies in the data.
  const std::int64_t glyphArrayAt = r.Position();
  for (std::uint32_t s = 0; s < segCount; ++s) {
    // The segment ending at 0xFFFF is skipped, and so are reversed segments, so code 0xFFFF never
    // gets an entry here.
    if (endCode[s] == 0xFFFF || endCode[s] < startCode[s]) continue;
    for (std::uint32_t code = startCode[s]; code <= endCode[s]; ++code) {
      if (record.Codes.size() >= kMaxMapEntries) return;
      std::uint32_t glyph = 0;
      if (idRangeOffset[s] == 0) {
        // idDelta is added modulo 65536. Example: code 0x41 with idDelta -29 gives glyph 36.
        glyph = (code + static_cast<std::uint32_t>(idDelta[s])) & 0xFFFF;
      } else {
        // The offset counts 16-bit words from the segment's own idRangeOffset slot, which lies
        // segCount - s words before the glyph array. Example: segCount 3, s 1 and idRangeOffset 6
        // give index 3 + (code - start) - 2.
        const std::int64_t index = std::int64_t(idRangeOffset[s] / 2) + (code - startCode[s]) - (segCount - s);
        if (index >= 0) {
          // A separate reader for each element, so an element outside the data gives glyph 0
          // without failing the main reader.
          BoundedReader element(data, glyphArrayAt + 2 * index);
          glyph = element.U16();
          // A zero element stays glyph 0; idDelta applies only to the others.
          if (glyph != 0) glyph = (glyph + static_cast<std::uint32_t>(idDelta[s])) & 0xFFFF;
        }
      }
      AddEntry(record, code, glyph);
    }
  }
}

// Reads the outline of a simple glyph after its header; false when the data is damaged.
bool ReadSimpleGlyph(BoundedReader& r, TPDFTTglyfTable& glyph) {
  glyph.EndPoints.resize(static_cast<std::size_t>(glyph.NumberOfContours));
  // Starting at -1 lets the first end point be 0.
  std::int64_t previous = -1;
  for (auto& end : glyph.EndPoints) {
    end = static_cast<std::uint16_t>(r.U16());
    if (end <= previous) return false;  // end points must increase
    previous = end;
  }
  r.Skip(r.U16());  // instructions
  if (r.Failed()) return false;
  // The point count is the last end point + 1, and a simple glyph has at least one contour here.
  const std::size_t count = static_cast<std::size_t>(glyph.EndPoints.back()) + 1;
  glyph.Flags.reserve(count);
  while (glyph.Flags.size() < count) {
    const std::uint8_t flag = static_cast<std::uint8_t>(r.U8());
    glyph.Flags.push_back(flag);
    // Bit 8 means the next byte repeats this flag that many more times, clipped at the point
    // count.
    if (flag & 8) {
      for (std::uint32_t n = r.U8(); n > 0 && glyph.Flags.size() < count; --n) glyph.Flags.push_back(flag);
    }
    if (r.Failed()) return false;
  }
  glyph.Points.resize(count);
  std::int32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t f = glyph.Flags[i];
    // Bit 2 reads a one-byte x delta, with bit 16 giving its sign (set is positive). Without bit
    // 2, a set bit 16 repeats the previous x, and a clear one reads a signed 16-bit delta.
    // Example: flag 0x12 with byte 5 adds 5, and flag 0x02 with byte 5 subtracts 5.
    if (f & 2) value += (f & 16) ? std::int32_t(r.U8()) : -std::int32_t(r.U8());
    else if (!(f & 16)) value += r.S16();
    glyph.Points[i].X = value;
  }
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t f = glyph.Flags[i];
    // Y uses bits 4 and 32 the same way; deltas add up to absolute coordinates.
    if (f & 4) value += (f & 32) ? std::int32_t(r.U8()) : -std::int32_t(r.U8());
    else if (!(f & 32)) value += r.S16();
    glyph.Points[i].Y = value;
  }
  return !r.Failed();
}

void ReadComposite(BoundedReader& r, TPDFTTglyfTable& glyph) {
  std::int32_t flags = 0;
  do {
    TPDFTTComponent c;
    c.Flags = flags = static_cast<std::int32_t>(r.U16());
    c.GlyphIndex = static_cast<std::int32_t>(r.U16());
    // Bit 1 selects 16-bit arguments; otherwise they are signed bytes.
    if (flags & 1) {
      c.Argument1 = r.S16();
      c.Argument2 = r.S16();
    } else {
      c.Argument1 = r.S8();
      c.Argument2 = r.S8();
    }
    // Bit 8 gives one scale for both axes, bit 64 one scale for each axis, and bit 128 a full 2x2
    // matrix. Without any of them the defaults 1 and 0 stay.
    if (flags & 8) {
      c.XScale = c.YScale = r.F2Dot14();
    } else if (flags & 64) {
      c.XScale = r.F2Dot14();
      c.YScale = r.F2Dot14();
    } else if (flags & 128) {
      c.XScale = r.F2Dot14();
      c.Scale01 = r.F2Dot14();
      c.Scale10 = r.F2Dot14();
      c.YScale = r.F2Dot14();
    }
    // A truncated component is dropped; components read before it are kept.
    if (r.Failed()) return;
    glyph.Components.push_back(c);
  } while ((flags & 32) && glyph.Components.size() < kMaxComponents);
}

}  // namespace

// Replacing the whole object also releases the old bytes and every lazily made table.
void TPDFTrueTypeParser::Clear() { *this = TPDFTrueTypeParser(); }

void TPDFTrueTypeParser::LoadFromStream(ByteStream& stream, int faceIndex) {
  std::string bytes;
  const std::int64_t size = stream.GetSize();
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    // The string shrinks to the bytes the stream actually gave.
    bytes.resize(stream.ReadAt(0, bytes.data(), bytes.size()));
  }
  LoadFromString(bytes, faceIndex);
}

void TPDFTrueTypeParser::LoadFromString(std::string_view bytes, int faceIndex) {
  LoadFromShared(std::make_shared<const std::string>(bytes), faceIndex);
}

void TPDFTrueTypeParser::LoadFromShared(std::shared_ptr<const std::string> bytes, int faceIndex) {
  Clear();
  // Empty or null bytes leave the parser cleared: no tables, GlyphCount 0 and EncodingCount 0.
  if (!bytes || bytes->empty()) return;
  bytes_ = std::move(bytes);
  // data_ views the string that bytes_ keeps alive, so both must change together.
  data_ = *bytes_;
  Parse(faceIndex);
}

void TPDFTrueTypeParser::Parse(int faceIndex) {
  BoundedReader r(data_, 0);
  std::uint32_t version = r.U32();
  if (version == Tag("ttcf")) {
    r.Skip(4);  // collection version
    const std::uint32_t faces = r.U32();
    // A face outside 0..faces-1 falls back to face 0.
    const std::uint32_t face = faceIndex >= 0 && std::uint32_t(faceIndex) < faces ? std::uint32_t(faceIndex) : 0;
    // The offset table of the collection starts at byte 12, one 32-bit offset per face.
    r.Seek(12 + 4 * std::int64_t(face));
    r.Seek(r.U32());
    version = r.U32();
  }
  if (r.Failed()) return;
  // Anything other than these four sfnt versions loads no tables.
  if (version != 0x00010000 && version != Tag("true") && version != Tag("typ1") && version != Tag("OTTO")) return;
  // Example: 0x00010000 gives 1.0.
  sfntVersion_ = version / 65536.0;
  numTables_ = static_cast<std::uint16_t>(r.U16());
  r.Skip(6);  // searchRange, entrySelector, rangeShift
  for (std::uint32_t i = 0; i < numTables_; ++i) {
    TPDFTTDirectoryEntry e;
    e.TagValue = r.U32();
    e.Tag = TagText(e.TagValue);
    e.CheckSum = r.U32();
    e.Offset = r.U32();
    e.Length = r.U32();
    // A directory entry cut short by the data ends the directory; the entries already read are
    // kept.
    if (r.Failed()) break;
    directory_.push_back(std::move(e));
  }
  if (const auto* t = Table("head")) ReadHead(*t);
  if (const auto* t = Table("maxp")) ReadMaxp(*t);
  if (const auto* t = Table("loca")) ReadLoca(*t);
  // Glyph data is used only when loca passed its size check, so GlyphCount stays 0 without a
  // usable loca.
  if (const auto* t = Table("glyf"); t && locaOffset_ >= 0) glyfOffset_ = t->Offset;
  if (const auto* t = Table("cmap")) ReadCmap(*t);
  if (const auto* t = Table("hhea")) ReadHhea(*t);
  if (const auto* t = Table("hmtx")) ReadHmtx(*t);
}

const std::vector<std::string>& TPDFTrueTypeParser::Names() const {
  if (!namesRead_) {
    namesRead_ = true;
    if (const auto* t = Table("post")) ReadPost(*t);
    // A font with character maps has a name, perhaps empty, for every glyph.
    if (Table("cmap")) glyphNames_.resize(numGlyphs_);
  }
  return glyphNames_;
}

const TPDFTTDirectoryEntry* TPDFTrueTypeParser::Table(std::string_view tag) const {
  const int i = FindTable(tag);
  // The pointer points into directory_ and stays valid until the next load.
  return i < 0 ? nullptr : &directory_[static_cast<std::size_t>(i)];
}

int TPDFTrueTypeParser::FindTable(std::string_view tag) const {
  for (std::size_t i = 0; i < directory_.size(); ++i)
    if (directory_[i].Tag == tag) return static_cast<int>(i);
  return -1;
}

std::int64_t TPDFTrueTypeParser::CFFOffset() const {
  const auto* t = Table("CFF ");
  return t ? t->Offset : 0;
}

void TPDFTrueTypeParser::ReadHead(const TPDFTTDirectoryEntry& table) {
  BoundedReader r(data_, table.Offset);
  TPDFTTHeadInfo h;
  h.Version = r.Fixed();
  h.FontRevision = r.Fixed();
  // checkSumAdjustment and magicNumber, 4 bytes each.
  r.Skip(8);  // checkSumAdjustment, magicNumber
  h.Flags = static_cast<std::uint16_t>(r.U16());
  h.UnitsPerEm = static_cast<std::uint16_t>(r.U16());
  // The high half of the 64-bit creation date; only the low 32 bits are kept.
  r.U32();
  h.Created = r.U32();
  // The high half of the modification date, skipped the same way.
  r.U32();
  h.Modified = r.U32();
  h.XMin = r.S16();
  h.YMin = r.S16();
  h.XMax = r.S16();
  h.YMax = r.S16();
  h.MacStyle = static_cast<std::uint16_t>(r.U16());
  r.Skip(4);  // lowestRecPPEM, fontDirectionHint
  h.IndexToLocFormat = r.S16();
  h.GlyphDataFormat = r.S16();
  // When head is truncated, head_ keeps its defaults, including an em of 2048.
  if (r.Failed()) return;
  // Every scale divides by the em; an em of 0 is read as the default.
  if (h.UnitsPerEm == 0) h.UnitsPerEm = 2048;
  head_ = h;
}

void TPDFTrueTypeParser::ReadMaxp(const TPDFTTDirectoryEntry& table) {
  BoundedReader r(data_, table.Offset);
  const double version = r.Fixed();
  const std::uint32_t glyphs = r.U16();
  // A truncated maxp leaves numGlyphs_ at 0, and loca is then ignored.
  if (r.Failed()) return;
  maxpVersion_ = version;
  numGlyphs_ = glyphs;
}

void TPDFTrueTypeParser::ReadLoca(const TPDFTTDirectoryEntry& table) {
  if (numGlyphs_ == 0) return;
  // Short offsets take 2 bytes and long ones 4. Any other format gives 0, so the size check
  // passes, but GlyphOffset then gives 0 for every glyph and no glyph reads.
  const std::int64_t entry = head_.IndexToLocFormat == 0 ? 2 : head_.IndexToLocFormat == 1 ? 4 : 0;
  // A table that ends outside the data gives no glyphs.
  if (table.Offset + entry * (std::int64_t(numGlyphs_) + 1) > static_cast<std::int64_t>(data_.size())) return;
  locaOffset_ = table.Offset;
}

std::uint32_t TPDFTrueTypeParser::GlyphOffset(int index) const {
  BoundedReader r(data_, locaOffset_);
  if (head_.IndexToLocFormat == 0) {
    r.Skip(2 * std::int64_t(index));
    // Short loca entries store half the byte offset.
    return r.U16() * 2;
  }
  if (head_.IndexToLocFormat == 1) {
    r.Skip(4 * std::int64_t(index));
    const std::uint32_t o = r.U32();
    // A long offset above 16777215 is taken as 0.
    return o > 16777215 ? 0 : o;
  }
  return 0;
}

int TPDFTrueTypeParser::GlyphCount() const {
  // glyfOffset_ is set only when loca is usable, so both tables are needed.
  return glyfOffset_ < 0 ? 0 : static_cast<int>(numGlyphs_);
}

TPDFTTglyfTable TPDFTrueTypeParser::GetGlyph(int index) const {
  TPDFTTglyfTable glyph;
  if (index < 0 || index >= GlyphCount()) return glyph;
  const std::uint32_t start = GlyphOffset(index);
  const std::uint32_t end = GlyphOffset(index + 1);
  const std::int64_t at = glyfOffset_ + start;
  // Equal offsets mean a glyph with no outline, such as a space; it is returned empty.
  if (end <= start || at >= static_cast<std::int64_t>(data_.size())) return glyph;
  BoundedReader r(data_, at);
  const std::int32_t contours = r.S16();
  glyph.XMin = r.S16();
  glyph.YMin = r.S16();
  glyph.XMax = r.S16();
  glyph.YMax = r.S16();
  if (r.Failed()) return TPDFTTglyfTable();
  // One contour or more means a simple outline; any count below 1 is read as a component list.
  if (contours >= 1) {
    glyph.NumberOfContours = contours;
    if (!ReadSimpleGlyph(r, glyph)) return TPDFTTglyfTable();
  } else {
    ReadComposite(r, glyph);
  }
  return glyph;
}

void TPDFTrueTypeParser::ReadPost(const TPDFTTDirectoryEntry& table) const {
  // Each glyph starts with an empty name, so unlisted glyphs stay empty.
  glyphNames_.assign(numGlyphs_, std::string());
  BoundedReader r(data_, table.Offset);
  postVersion_ = r.Fixed();
  italicAngle_ = r.Fixed();
  underlinePosition_ = r.S16();
  underlineThickness_ = r.S16();
  isFixedPitch_ = r.U32();
  // The four 32-bit memory fields; the 32-byte header ends here.
  r.Skip(16);  // memory values
  if (r.Failed()) return;
  // The Fixed value goes back to its 32-bit pattern, so format 2.5 compares as 0x00025000.
  const std::uint32_t version = static_cast<std::uint32_t>(postVersion_ * 65536.0);
  if (version == 0x00010000) {
    // Format 1 names the first 258 glyphs in the standard Macintosh order.
    for (std::uint32_t i = 0; i < numGlyphs_ && i < kMacGlyphNameCount; ++i) glyphNames_[i] = MacGlyphNames[i];
  } else if (version == 0x00020000) {
    const std::uint32_t count = std::min<std::uint32_t>(r.U16(), numGlyphs_);
    std::vector<std::uint32_t> indexes(count);
    std::uint32_t strings = 0;
    for (auto& k : indexes) {
      k = r.U16();
      // Indexes above 257 point into the Pascal strings after the array; the largest index sets
      // how many strings to read. Example: a largest index of 260 reads three strings, for 258,
      // 259 and 260.
      if (k > 257) strings = std::max(strings, k - 257);
    }
    if (r.Failed()) return;
    std::vector<std::string> names;
    for (std::uint32_t s = 0; s < strings; ++s) {
      const std::uint32_t length = r.U8();
      std::string name;
      for (std::uint32_t b = 0; b < length; ++b) name.push_back(static_cast<char>(r.U8()));
      // A truncated string ends the list, and indexes past it keep empty names.
      if (r.Failed()) break;
      names.push_back(std::move(name));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t k = indexes[i];
      if (k <= 257) glyphNames_[i] = MacGlyphNames[k];
      else if (k - 258 < names.size()) glyphNames_[i] = names[k - 258];
    }
  } else if (version == 0x00025000) {
    const std::uint32_t count = std::min<std::uint32_t>(r.U16(), numGlyphs_);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Format 2.5 stores a signed byte that is added to the glyph index to give the standard name
      // index.
      const std::int64_t k = std::int64_t(i) + r.S8();
      if (r.Failed()) return;
      if (k >= 1 && k <= 257) glyphNames_[i] = MacGlyphNames[k];
    }
  } else if (version == 0x00030000) {
    // Format 3 has no names; Names may then resize to empty names.
    glyphNames_.clear();
  }
}

void TPDFTrueTypeParser::ReadCmap(const TPDFTTDirectoryEntry& table) {
  // Only the record list is read here; each subtable is parsed on its first Encoding call.
  cmapOffset_ = table.Offset;
  BoundedReader r(data_, table.Offset);
  cmapVersion_ = static_cast<std::uint16_t>(r.U16());
  cmapTableCount_ = static_cast<std::uint16_t>(r.U16());
  for (std::uint32_t i = 0; i < cmapTableCount_; ++i) {
    TPDFTTEncodingRecord record;
    record.PlatformId = static_cast<std::uint16_t>(r.U16());
    record.EncodingId = static_cast<std::uint16_t>(r.U16());
    record.SubtableOffset = r.U32();
    if (r.Failed()) break;
    encodings_.push_back(std::move(record));
  }
  // Both lazy arrays get one slot per record, so indexes checked against EncodingCount are valid
  // in them.
  encodingRead_.assign(encodings_.size(), false);
  codeIndexes_.resize(encodings_.size());
}

const TPDFTrueTypeParser::CodeIndex& TPDFTrueTypeParser::IndexOf(int index) const {
  auto& slot = codeIndexes_[static_cast<std::size_t>(index)];
  if (!slot) {
    slot = std::make_unique<CodeIndex>();
    // Every code maps to glyph 0 until an entry sets it.
    slot->ByCode.assign(65536, 0);
    std::vector<bool> seen(65536, false);
    const TPDFTTEncodingRecord& r = Encoding(index);
    for (std::size_t i = 0; i < r.Codes.size(); ++i) {
      // The first entry for a code wins in ByCode, while ByLowByte takes every entry, so the last
      // one wins. Example: codes 0xF041 then 0x0041 leave ByLowByte[0x41] at the glyph of 0x0041.
      if (!seen[r.Codes[i]]) {
        seen[r.Codes[i]] = true;
        slot->ByCode[r.Codes[i]] = r.Glyphs[i];
      }
      slot->ByLowByte[r.Codes[i] & 0xFF] = r.Glyphs[i];
    }
  }
  return *slot;
}

int TPDFTrueTypeParser::GlyphOfCode(int index, std::uint32_t code) const {
  // Out-of-range indexes and codes give glyph 0 without building a table.
  if (index < 0 || index >= EncodingCount() || code > 0xFFFF) return 0;
  return IndexOf(index).ByCode[code];
}

int TPDFTrueTypeParser::GlyphOfLowByte(int index, std::uint32_t lowByte) const {
  if (index < 0 || index >= EncodingCount() || lowByte > 0xFF) return 0;
  return IndexOf(index).ByLowByte[lowByte];
}

const TPDFTTEncodingRecord& TPDFTrueTypeParser::Encoding(int index) const {
  TPDFTTEncodingRecord& record = encodings_[static_cast<std::size_t>(index)];
  if (encodingRead_[static_cast<std::size_t>(index)]) return record;
  // The record is marked read before parsing, so a damaged subtable is not parsed again.
  encodingRead_[static_cast<std::size_t>(index)] = true;
  BoundedReader s(data_, cmapOffset_ + record.SubtableOffset);
  record.Format = static_cast<std::uint16_t>(s.U16());
  s.U16();  // length
  record.Language = static_cast<std::uint16_t>(s.U16());
  // When the subtable header does not fit, the record keeps no codes.
  if (s.Failed()) return record;
  if (record.Format == 0) {
    // Format 0 is 256 one-byte glyph ids, one for each code 0..255.
    for (std::uint32_t code = 0; code < 256; ++code) {
      const std::uint32_t glyph = s.U8();
      if (s.Failed()) break;
      AddEntry(record, code, glyph);
    }
  } else if (record.Format == 4) {
    ReadFormat4(data_, s, record);
  } else if (record.Format == 6) {
    // Format 6 maps count codes in a row, starting at first.
    const std::uint32_t first = s.U16();
    const std::uint32_t count = s.U16();
    for (std::uint32_t n = 0; n < count; ++n) {
      const std::uint32_t glyph = s.U16();
      if (s.Failed()) break;
      AddEntry(record, first + n, glyph);
    }
  }
  return record;
}

void TPDFTrueTypeParser::ReadHhea(const TPDFTTDirectoryEntry& table) {
  BoundedReader r(data_, table.Offset);
  // Only hhea version 1.0 is read; any other leaves hasHhea_ false, and then hmtx is ignored.
  if (r.U32() != 0x00010000) return;
  // ReadHead has run before this, and UnitsPerEm is never 0, so the divisions are defined.
  const std::int32_t em = head_.UnitsPerEm;
  // Values are in thousandths of the em, with the integer division truncating. Example: 1854 units
  // at an em of 2048 give 905.
  ascender_ = r.S16() * 1000 / em;
  descender_ = r.S16() * 1000 / em;
  lineGap_ = r.S16() * 1000 / em;
  advanceWidthMax_ = std::int32_t(r.U16()) * 1000 / em;
  minLeftSideBearing_ = r.S16() * 1000 / em;
  minRightSideBearing_ = r.S16() * 1000 / em;
  xMaxExtent_ = r.S16() * 1000 / em;
  caretSlopeRise_ = r.S16();
  caretSlopeRun_ = r.S16();
  caretOffset_ = r.S16();
  // Four reserved 16-bit fields and metricDataFormat.
  r.Skip(10);
  numberOfHMetrics_ = r.S16();
  // A truncated table leaves no metrics, and AdvanceWidth then gives 750.
  if (r.Failed()) numberOfHMetrics_ = 0;
  hasHhea_ = true;
}

void TPDFTrueTypeParser::ReadHmtx(const TPDFTTDirectoryEntry& table) {
  if (!hasHhea_ || numberOfHMetrics_ <= 0 || table.Offset >= static_cast<std::int64_t>(data_.size())) return;
  // As many metrics as the data holds whole.
  const std::int64_t fit = (static_cast<std::int64_t>(data_.size()) - table.Offset) / 4;
  hmtxOffset_ = table.Offset;
  metricCount_ = static_cast<std::int32_t>(std::min<std::int64_t>(numberOfHMetrics_, fit));
}

int TPDFTrueTypeParser::FindEncoding(int platformId, int encodingId) const {
  // The search runs from the end, so the last matching record wins.
  for (std::size_t i = encodings_.size(); i-- > 0;)
    if (encodings_[i].PlatformId == platformId && encodings_[i].EncodingId == encodingId) return static_cast<int>(i);
  return -1;
}

TPDFTTEncodingRecord TPDFTrueTypeParser::GetEncoding(int index) const {
  if (index < 0 || index >= EncodingCount()) return TPDFTTEncodingRecord();
  return Encoding(index);
}

int TPDFTrueTypeParser::GlyphIndexByName(std::string_view name) const {
  if (!nameIndexMade_) {
    nameIndexMade_ = true;
    const std::vector<std::string>& names = Names();
    nameIndex_.reserve(names.size());
    // Later glyphs overwrite earlier ones under the same name, so the last glyph wins. The keys
    // view glyphNames_, which must not change after this.
    for (std::size_t i = 0; i < names.size(); ++i) nameIndex_[names[i]] = static_cast<int>(i);
  }
  const auto found = nameIndex_.find(name);
  return found == nameIndex_.end() ? -1 : found->second;
}

int TPDFTrueTypeParser::AdvanceWidth(int glyphIndex) const {
  // 750 is the width of every glyph in a font without usable horizontal metrics.
  if (metricCount_ <= 0) return 750;
  // Negative indexes, like indexes past the metrics, use the last metric.
  const std::int32_t i = glyphIndex >= 0 && glyphIndex < metricCount_ ? glyphIndex : metricCount_ - 1;
  BoundedReader r(data_, hmtxOffset_ + 4 * std::int64_t(i));
  // Example: an advance of 1229 at an em of 2048 gives 600.
  return static_cast<std::int32_t>(r.U16()) * 1000 / head_.UnitsPerEm;
}

}  // namespace orvane::pdf
