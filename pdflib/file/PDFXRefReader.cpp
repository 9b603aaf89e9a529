/*
 * Reads a PDF file's cross-reference data: the header version, the offset after the last
 * "startxref", and the tables and cross-reference streams it points to. ReadSectionAt is the entry
 * point: it follows each section's /Prev and /XRefStm offsets, ReadOneSection decides between a
 * table and a stream, and every entry reaches the OnEntry callback through Report, which drops
 * object numbers the file cannot hold. OnSection hears each offset before it is read (negated when
 * it fails), and OnTrailer receives each trailer's or stream dictionary's text. All file access
 * goes through ReadBlock, which clamps ranges to the file size, so damaged offsets yield short or
 * empty text rather than reads past the end.
 */
#include "pdflib/file/PDFXRefReader.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/NumberText.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {
namespace {

// Block size for the backward searches in FindStartXRef; each step back overlaps the previous
// block by one less than the marker's length, so a marker split across two blocks is still found.
constexpr std::int64_t kBlock = 1024;
// Bytes read where a dictionary is expected (a trailer, a cross-reference stream's
// dictionary): a small window, and a large one when the dictionary does not end inside it.
constexpr std::int64_t kDictionaryWindows[2] = {2048, 65536};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// A decimal number of at most 18 digits; def when text holds none or more.
std::int64_t DigitsValue(std::string_view text, std::int64_t def) {
  // Callers pass runs of digits only; 18 digits keep the value below 10^18, so it cannot overflow
  // int64. For example, "0" gives 0, while "" gives def.
  if (text.empty() || text.size() > 18) return def;
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

// A version comes from the first "%PDF-"; a "%!PS-Adobe-" header with "PDF-" in its next 20 bytes
// replaces it when that version is valid. For example, "%PDF-1.7\n" gives "1.7". The answer is
// empty when neither is present.
std::string ParsePDFHeader(std::string_view head) {
  auto versionAfter = [&](std::size_t at) {
    // The version is at most 10 bytes of digits and dots, kept only if IsPDFNumber accepts it; the
    // min keeps substr from throwing.
    const std::string_view text = head.substr(std::min(at, head.size()), 10);
    std::size_t n = 0;
    while (n < text.size() && (IsDigit(text[n]) || text[n] == '.')) ++n;
    const std::string version(text.substr(0, n));
    return IsPDFNumber(version) ? version : std::string();
  };
  std::string version;
  if (const std::size_t at = head.find("%PDF-"); at != std::string_view::npos) version = versionAfter(at + 5);
  if (const std::size_t at = head.find("%!PS-Adobe-"); at != std::string_view::npos) {
    const std::string_view after = head.substr(at + 11, 20);
    if (const std::size_t pdf = after.find("PDF-"); pdf != std::string_view::npos)
      if (std::string ps = versionAfter(at + 11 + pdf + 4); !ps.empty()) version = ps;
  }
  return version;
}

// Skips blanks after the keyword, then requires CR, CRLF or LF and answers the index past it. For
// example, "stream\r\nABC" with afterKeyword 6 gives 8. It answers npos when no end of line
// follows, as in "streamABC".
std::size_t StreamDataStart(std::string_view text, std::size_t afterKeyword) {
  std::size_t p = afterKeyword;
  while (p < text.size() && (text[p] == '\0' || text[p] == '\t' || text[p] == '\f' || text[p] == ' ')) ++p;
  if (p < text.size() && text[p] == '\r') {
    ++p;
    if (p < text.size() && text[p] == '\n') ++p;
    return p;
  }
  if (p < text.size() && text[p] == '\n') return p + 1;
  return std::string_view::npos;
}

// lengthOf is only called once a keyword with a valid end of line has been found. A fitting length
// is stretched by the distance from the end of its line to the next "endstream": length 50 with
// "endstream" 8 bytes past that point gives 58 bytes from start.
bool FindStreamData(std::string_view text, std::size_t from, const std::function<std::int64_t()>& lengthOf,
                    std::string_view& data) {
  const std::size_t keyword = text.find("stream", from);
  if (keyword == std::string_view::npos) return false;
  const std::size_t start = StreamDataStart(text, keyword + 6);
  if (start == std::string_view::npos) return false;
  const std::int64_t length = lengthOf();
  // start never exceeds text.size(), so the subtraction cannot wrap.
  const bool lengthFits = length >= 0 && static_cast<std::uint64_t>(length) <= text.size() - start;
  if (lengthFits) {
    std::size_t p = start + static_cast<std::size_t>(length);
    while (p < text.size() && (text[p] == '\0' || text[p] == '\t' || text[p] == '\f' || text[p] == ' ')) ++p;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
    // A length that falls short grows up to "endstream".
    if (const std::size_t end = text.find("endstream", p); end != std::string_view::npos) {
      data = text.substr(start, static_cast<std::size_t>(length) + (end - p));
      return true;
    }
  }
  // A /Length that is wrong (negative, missing, beyond the object, past its "endstream") is
  // common damage: the data then runs to the first "endstream", less the end of line before
  // it. Only for a keyword right after the dictionary: an object's text can run on into the
  // next object, whose stream is not this dictionary's.
  for (std::size_t p = from; p < keyword; ++p)
    if (!IsWhiteSpace(text[p])) return false;
  if (std::size_t end = text.find("endstream", start); end != std::string_view::npos) {
    if (end > start && text[end - 1] == '\n') --end;
    if (end > start && text[end - 1] == '\r') --end;
    data = text.substr(start, end - start);
    return true;
  }
  // No "endstream" at all: a length that fits the object's text is taken as it stands.
  if (!lengthFits) return false;
  data = text.substr(start, static_cast<std::size_t>(length));
  return true;
}

// A block with '%' in its first three bytes, or holding "trailer", is rejected. Because
// ReadXRefTable reads 20-byte blocks, this is what ends its loop at the trailer. For "0
// 6\r\n0000000000 65535 f", first is 0, count is 6 and used is 5, the position of the first entry.
bool ParseSubsectionHeader(std::string_view block, bool requireLineEnd, std::int64_t& first, std::int64_t& count,
                           std::size_t& used) {
  if (block.substr(0, 3).find('%') != std::string_view::npos || block.find("trailer") != std::string_view::npos)
    return false;
  const std::size_t n = block.size();
  std::size_t i = 0;
  while (i < n && !IsDigit(block[i])) ++i;
  const std::size_t firstStart = i;
  while (i < n && IsDigit(block[i])) ++i;
  const std::string_view firstText = block.substr(firstStart, i - firstStart);
  if (i >= n) return false;
  ++i;
  while (i < n && !IsDigit(block[i])) ++i;
  const std::size_t countStart = i;
  while (i < n && IsDigit(block[i])) ++i;
  const std::string_view countText = block.substr(countStart, i - countStart);
  if (i >= n || (requireLineEnd && block[i] != '\n' && block[i] != '\r' && block[i] != ' ')) return false;
  ++i;
  while (i < n && !IsDigit(block[i]) && block[i] != '-') ++i;
  if (i >= n) return false;
  first = DigitsValue(firstText, -1);
  count = DigitsValue(countText, 0);
  if (first < 0 || count <= 0) return false;
  used = i;
  return true;
}

namespace {

// The value of a field written as plain digits, the way table entries normally are; false for
// anything else, which then goes through the general number reader.
template <typename T>
bool PlainDigits(std::string_view field, T& value) {
  // An empty field is not plain digits; on false, value may hold a partial result that the caller
  // overwrites.
  if (field.empty()) return false;
  value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Expects the fixed layout of a 10-digit offset, a blank, a 5-digit generation, a blank and a type
// byte. For example, "0000000017 00000 n" gives Offset 17, Generation 0 and Type 'n'. The type is
// '\0' when the entry is too short to hold it.
TXRefTableEntry ParseTableEntry(std::string_view entry) {
  TXRefTableEntry result;
  // Every file of a thousand pages has a thousand entries, read at every opening.
  if (!PlainDigits(entry.substr(0, 10), result.Offset)) result.Offset = ODRStrToInt64Def(entry.substr(0, 10), 0);
  if (entry.size() < 16 || !PlainDigits(entry.substr(11, 5), result.Generation))
    result.Generation = ODRStrToIntDef(entry.substr(11, 5), 0);
  result.Type = entry.size() > 17 ? entry[17] : '\0';
  return result;
}

// /W needs at least three items; for example, [1 2 1] gives 4-byte rows. The positive sum keeps
// ForEachXRefStreamRow from dividing by zero.
bool XRefStreamWidths(const TPDFDictionary& dict, std::int64_t widths[3]) {
  const auto* w = PDFCast<TPDFArray>(dict.GetValue("W", false));
  if (!w || w->GetCount() <= 2) return false;
  for (int i = 0; i < 3; ++i) {
    widths[i] = IntegerOr(w->GetItem(i), 0);
    // Fields hold at most 8 bytes; other widths give no usable rows.
    if (widths[i] < 0 || widths[i] > 8) return false;
  }
  return widths[0] + widths[1] + widths[2] > 0;
}

// Rows are used in order across the ranges of /Index pairs, or across 0 to /Size without one; an
// odd last /Index item is ignored. For example, /Index [3 2 10 1] over 12 bytes of 4-byte rows
// gives objects 3, 4 and 10. An object outside [0, objectLimit) still uses up its row.
void ForEachXRefStreamRow(const TPDFDictionary& dict, std::string_view data, std::int64_t objectLimit,
                          const std::function<void(std::int64_t, std::int64_t, std::int64_t, std::int64_t)>& row) {
  std::int64_t widths[3];
  if (!XRefStreamWidths(dict, widths)) return;
  const std::int64_t rowWidth = widths[0] + widths[1] + widths[2];
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  if (const auto* index = PDFCast<TPDFArray>(dict.GetValue("Index", false))) {
    for (int i = 0; i + 1 < index->GetCount(); i += 2)
      ranges.emplace_back(IntegerOr(index->GetItem(i), 0), IntegerOr(index->GetItem(i + 1), 0));
  } else {
    ranges.emplace_back(0, IntegerOr(dict.GetValue("Size", false), 0));
  }
  // Fields are big-endian; a zero-width field reads as 0. For example, bytes 01 00 1F 00 under [1
  // 2 1] give type 1, second 31 and third 0.
  auto field = [&](std::size_t at, std::int64_t width) {
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < width; ++i)
      value = value << 8 | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(value);
  };
  const auto rows = static_cast<std::int64_t>(data.size()) / rowWidth;
  std::int64_t done = 0;
  for (const auto& [firstObject, count] : ranges) {
    // A range claiming more rows than the data still holds gets only those; a negative count gets
    // none.
    const std::int64_t usable = std::clamp<std::int64_t>(count, 0, rows - done);
    for (std::int64_t k = 0; k < usable; ++k, ++done) {
      const std::int64_t objNumber = firstObject + k;
      if (objNumber < 0 || objNumber >= objectLimit) continue;
      std::size_t at = static_cast<std::size_t>(done * rowWidth);
      // Without a type field, every row is type 1.
      const std::int64_t type = widths[0] ? field(at, widths[0]) : 1;
      at += static_cast<std::size_t>(widths[0]);
      const std::int64_t second = field(at, widths[1]);
      at += static_cast<std::size_t>(widths[1]);
      row(objNumber, type, second, field(at, widths[2]));
    }
  }
}

// A negative stream size counts as 0, so every read on such a stream is empty.
TPDFXRefReader::TPDFXRefReader(ByteStream& stream)
    : stream_(stream), size_(std::max<std::int64_t>(stream.GetSize(), 0)) {}

// The offset is clamped to 0 and the count to the bytes left in the file. Cancellation is checked
// only before the second and later pieces, so a block of at most 4 MiB never checks it. A short
// read ends the block at what arrived.
std::string TPDFXRefReader::ReadBlock(std::int64_t offset, std::int64_t count) {
  if (offset < 0) offset = 0;
  if (count <= 0 || offset >= size_) return std::string();
  const auto wanted = static_cast<std::size_t>(std::min(count, size_ - offset));
  // A large block (a picture's stream) is read a piece at a time: a page called off stops
  // between pieces.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  std::string block;
  block.reserve(wanted);
  while (block.size() < wanted) {
    if (!block.empty()) TWorkCancellation::Check();
    const std::size_t at = block.size(), piece = std::min(kPiece, wanted - at);
    block.resize(at + piece);
    const std::size_t read = stream_.ReadAt(offset + static_cast<std::int64_t>(at), block.data() + at, piece);
    if (read < piece) {
      block.resize(at + read);
      break;
    }
  }
  return block;
}

// The answer is 0 when there is no end marker, no "startxref" before it, or no positive number
// after it.
std::int64_t TPDFXRefReader::FindStartXRef() {
  const std::int64_t size = size_;
  if (size <= 0) return 0;

  // The end E of the text to read: just before the final end-of-file marker.
  std::int64_t end = -1;
  const std::int64_t tailStart = std::max<std::int64_t>(size - 10, 0);
  const std::string tail = ReadBlock(tailStart, 10);
  const std::size_t cut = tail.rfind("%%E");
  // If the last 10 bytes hold "%%E" that does not begin a full "%%EOF", the file ends in a cut-off
  // marker, and the text ends there. Otherwise the backward search finds the last complete marker.
  if (cut != std::string::npos && tail.compare(cut, 5, "%%EOF") != 0) {
    end = tailStart + static_cast<std::int64_t>(cut);
  } else {
    for (std::int64_t start = std::max<std::int64_t>(size - kBlock, 0);; start = std::max<std::int64_t>(start - kBlock + 4, 0)) {
      const std::string block = ReadBlock(start, kBlock);
      const std::size_t at = block.rfind("%%EOF");
      if (at != std::string::npos) {
        end = start + static_cast<std::int64_t>(at);
        break;
      }
      if (start == 0) break;
    }
  }
  if (end < 0) return 0;

  // The last "startxref" before E.
  std::int64_t keyword = -1;
  for (std::int64_t start = std::max<std::int64_t>(end - kBlock, 0);; start = std::max<std::int64_t>(start - kBlock + 8, 0)) {
    // Blocks stop at the end mark, so a "startxref" after it is never taken.
    const std::string block = ReadBlock(start, std::min(kBlock, end - start));
    const std::size_t at = block.rfind("startxref");
    if (at != std::string::npos) {
      keyword = start + static_cast<std::int64_t>(at);
      break;
    }
    if (start == 0) break;
  }
  if (keyword < 0) return 0;

  const std::int64_t from = keyword + 9;
  const std::string text = ReadBlock(from, end - from);
  std::int64_t result = 0;
  std::size_t lineStart = 0;
  // Every line between the keyword and the end mark is read, comments removed; the last positive
  // number wins. For example, "startxref\n1234\n%%EOF" gives 1234.
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = ODRTrim(std::string_view(text).substr(lineStart, lineEnd - lineStart));
    if (const std::size_t comment = line.find('%'); comment != std::string::npos) line = ODRTrim(line.substr(0, comment));
    const std::int64_t value = ODRStrToInt64Def(line, 0);
    if (value > 0) result = value;
    lineStart = lineEnd + 1;
  }
  return result;
}

// Steps overlap by one less than the keyword's length, so a keyword that straddles two blocks is
// found. A block shorter than a step means the end of the file. The answer is -1 when the keyword
// is not found.
std::int64_t TPDFXRefReader::FindKeywordForward(std::int64_t position, std::string_view keyword) {
  constexpr std::int64_t kStep = 4096;
  const auto overlap = static_cast<std::int64_t>(keyword.size()) - 1;
  for (std::int64_t start = std::max<std::int64_t>(position, 0); start < size_; start += kStep - overlap) {
    const std::string block = ReadBlock(start, kStep);
    if (const std::size_t at = block.find(keyword); at != std::string::npos)
      return start + static_cast<std::int64_t>(at);
    if (static_cast<std::int64_t>(block.size()) < kStep) break;
  }
  return -1;
}

// The throwaway probe parse checks whether the dictionary closes with ">>" inside the window. Only
// then, or in the last window, is it parsed again into pool, so pool never receives a parse of a
// cut-off dictionary. text receives the bytes from "<<" to where parsing stopped, and is set only
// when a dictionary results.
TPDFDictionary* TPDFXRefReader::ReadDictionaryAt(std::int64_t offset, TPDFStructure& pool, std::string* text) {
  for (const std::int64_t window : kDictionaryWindows) {
    const std::string block = ReadBlock(offset, window);
    // A block shorter than its window has reached the end of the file, so a larger window would
    // read nothing more.
    const bool last = static_cast<std::int64_t>(block.size()) < window || window == kDictionaryWindows[1];
    const std::size_t open = block.find("<<");
    if (open == std::string::npos || block.find(">>", open) == std::string::npos) {
      if (last) return nullptr;
      continue;
    }
    const std::string_view rest = std::string_view(block).substr(open);
    std::size_t used = 0;
    TPDFStructure probe;
    probe.ParseObject(rest, used);
    const bool closed = used >= 2 && rest.compare(used - 2, 2, ">>") == 0;
    if (closed || last) {
      auto* dict = PDFCast<TPDFDictionary>(pool.ParseObject(rest, used));
      if (dict && text) *text = std::string(rest.substr(0, used));
      return dict;
    }
  }
  return nullptr;
}

// On every early return, Data stays empty while Dictionary may already be set, so callers check
// the dictionary again.
TPDFXRefReader::XRefStreamObject TPDFXRefReader::ReadXRefStreamObject(std::int64_t position, TPDFStructure& pool,
                                                                      std::int64_t objectLimit) {
  XRefStreamObject result;
  result.Dictionary = ReadDictionaryAt(position, pool, &result.DictionaryText);
  TPDFDictionary* dict = result.Dictionary;
  if (!dict || dict->GetTypeName() != "XRef" || !PDFCast<TPDFNumeric>(dict->GetValue("Size", false))) return result;
  std::int64_t widths[3];
  if (!XRefStreamWidths(*dict, widths)) return result;
  const auto* lengthValue = PDFCast<TPDFNumeric>(dict->GetValue("Length", false));
  if (!lengthValue) return result;
  // The "stream" keyword follows the dictionary, whose own text may hold the word.
  const std::int64_t dictStart = FindKeywordForward(position, "<<");
  const std::int64_t afterDict = dictStart + static_cast<std::int64_t>(result.DictionaryText.size());
  const std::string gap = ReadBlock(afterDict, 64);
  const std::size_t keyword = gap.find("stream");
  if (dictStart < 0 || keyword == std::string::npos) return result;
  const std::size_t dataStart = StreamDataStart(gap, keyword + 6);
  if (dataStart == std::string::npos) return result;
  const std::int64_t fileDataStart = afterDict + static_cast<std::int64_t>(dataStart);
  const std::int64_t length = std::clamp<std::int64_t>(lengthValue->GetIntValue(), 0, size_ - fileDataStart);
  // The rows can describe no more objects than the file may hold.
  const std::int64_t rowWidth = widths[0] + widths[1] + widths[2];
  // For example, objectLimit 1000 with 5-byte rows caps the decoded data at 5005 bytes, unless
  // kDefaultMaxDecodedSize is smaller.
  const auto maxDecoded = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(kDefaultMaxDecodedSize), (objectLimit + 1) * rowWidth));
  TPDFStructure scratch;
  // The stream object is built in its own scratch structure from the dictionary's text, apart from
  // the caller's pool.
  auto* scratchDict = PDFCast<TPDFDictionary>(scratch.StrToObject(result.DictionaryText));
  if (!scratchDict) return result;
  result.Data = scratch.NewStreamFromDict(ReadBlock(fileDataStart, length), scratchDict)->Decode(maxDecoded);
  return result;
}

// Entries are dropped when no OnEntry is set.
void TPDFXRefReader::Report(std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3) {
  // A file cannot hold more objects than it has bytes.
  if (objNumber < 0 || objNumber >= size_ || !OnEntry) return;
  OnEntry(objNumber, field2, type, field3);
}

// Works from a stack, and the set of offsets already read stops /Prev loops. A section reached
// through /Prev is required exactly when the section that named it was; /XRefStm sections and
// their chains are optional. A failed required section makes the call return false at once,
// leaving the offsets still on the stack unread.
bool TPDFXRefReader::ReadSectionAt(std::int64_t offset) {
  struct Pending {
    std::int64_t offset;
    bool required;
  };
  std::vector<Pending> pending{{offset, true}};
  std::set<std::int64_t> read;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (!read.insert(next.offset).second) continue;
    if (OnSection) OnSection(next.offset);
    const Section section = ReadOneSection(next.offset);
    if (!section.ok) {
      if (OnSection) OnSection(-next.offset);
      if (next.required) return false;
      continue;
    }
    // The top of the stack is read next: the /XRefStm section before the older /Prev.
    if (section.prev > 0) pending.push_back({section.prev, next.required});
    if (section.xrefStream > 0) pending.push_back({section.xrefStream, false});
  }
  return true;
}

// The 40-byte window starts 10 bytes early, so an offset slightly off still finds its keyword. A
// "xref" that ends a "startxref" is skipped. With only " obj", a stream is read after it; with
// "xref" first, a table is read. When " obj" comes before "xref", the result is an empty section
// that is not ok.
TPDFXRefReader::Section TPDFXRefReader::ReadOneSection(std::int64_t offset) {
  const std::int64_t windowStart = std::max<std::int64_t>(offset - 10, 0);
  const std::string window = ReadBlock(windowStart, 40);
  std::size_t xref = window.find("xref");
  if (const std::size_t txref = window.find("txref"); txref != std::string::npos && txref + 1 == xref)
    xref = window.find("xref", xref + 4);  // the end of a "startxref" is no table
  const std::size_t obj = window.find(" obj");
  if (xref == std::string::npos && obj != std::string::npos)
    return ReadXRefStream(windowStart + static_cast<std::int64_t>(obj) + 4);
  if (xref != std::string::npos && (obj == std::string::npos || xref < obj))
    return ReadXRefTable(windowStart + static_cast<std::int64_t>(xref) + 4);
  return {};
}

// Entries are normally 20 bytes, hence count * 20; each is parsed from 18 bytes, with CR, LF and
// blanks skipped after it. For example, the header "0 3" reports objects 0, 1 and 2. Entries
// already reported stay reported even when no trailer is found and the section fails.
TPDFXRefReader::Section TPDFXRefReader::ReadXRefTable(std::int64_t position) {
  Section result;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::size_t used = 0;
  while (ParseSubsectionHeader(ReadBlock(position, 20), false, first, count, used)) {
    position += static_cast<std::int64_t>(used);
    // An entry takes at least 18 bytes: no more entries than the rest of the file can hold,
    // and the block read is sized in 64 bits.
    count = std::min(count, (size_ - position) / 18 + 1);
    const std::string block = ReadBlock(position, count * 20);
    std::size_t at = 0;
    for (std::int64_t i = 0; i < count && at + 18 <= block.size(); ++i) {
      const TXRefTableEntry entry = ParseTableEntry(std::string_view(block).substr(at, 18));
      // A count larger than the entries written would read the next subsection or the
      // trailer as entries: the subsection ends at the first line that is no entry.
      if (entry.Type != 'n' && entry.Type != 'f') break;
      Report(first + i, entry.Offset, entry.Type, entry.Generation);
      at += 18;
      while (at < block.size() && (block[at] == '\r' || block[at] == '\n' || block[at] == ' ')) ++at;
    }
    position += static_cast<std::int64_t>(at);
  }
  const std::int64_t keyword = FindKeywordForward(position, "trailer");
  if (keyword < 0) return result;
  TPDFStructure pool;
  std::string text;
  // The trailer's dictionary starts just past the 7 letters of "trailer".
  const TPDFDictionary* trailer = ReadDictionaryAt(keyword + 7, pool, &text);
  if (!trailer) return result;
  if (OnTrailer) OnTrailer(text);
  result.ok = true;
  // A negative /Prev or /XRefStm becomes 0, which ReadSectionAt does not follow.
  result.prev = std::max<std::int64_t>(IntegerOr(trailer->GetValue("Prev", false), 0), 0);
  result.xrefStream = std::max<std::int64_t>(IntegerOr(trailer->GetValue("XRefStm", false), 0), 0);
  return result;
}

TPDFXRefReader::Section TPDFXRefReader::ReadXRefStream(std::int64_t position) {
  Section result;
  TPDFStructure pool;
  // The file size bounds the object numbers, just as it does in Report.
  const XRefStreamObject stream = ReadXRefStreamObject(position, pool, size_);
  const TPDFDictionary* dict = stream.Dictionary;
  if (!dict || dict->GetTypeName() != "XRef" || !PDFCast<TPDFNumeric>(dict->GetValue("Size", false))) return result;
  ForEachXRefStreamRow(*dict, stream.Data, size_,
                       [this](std::int64_t objNumber, std::int64_t type, std::int64_t second, std::int64_t third) {
                         // Types 0, 1 and 2 become 'f', 'n' and 'c', with the second and third
                         // fields passed as field2 and field3. Any other type is reported as ' '
                         // with zeros. A stream section yields no /XRefStm, only /Prev.
                         if (type == 0) Report(objNumber, second, 'f', third);
                         else if (type == 1) Report(objNumber, second, 'n', third);
                         else if (type == 2) Report(objNumber, second, 'c', third);
                         else Report(objNumber, 0, ' ', 0);
                       });
  if (OnTrailer) OnTrailer(stream.DictionaryText);
  result.ok = true;
  result.prev = std::max<std::int64_t>(IntegerOr(dict->GetValue("Prev", false), 0), 0);
  return result;
}

}  // namespace orvane::pdf
