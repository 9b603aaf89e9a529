#pragma once
// Reading a PDF file's cross-reference data: the offset named by the last "startxref", the
// pieces both readers of the library share (subsection headers, table entries, trailer
// dictionaries, cross-reference stream rows, the start of stream data), and the event-driven
// section walk of the whole-file loader, which reports every entry, trailer and section it
// meets to its owner instead of keeping them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::pdf {

class ByteStream;
class TPDFDictionary;
class TPDFStructure;

// The version digits of a PDF header in head (the file's first bytes): "%PDF-" followed by a
// number, or "%!PS-Adobe-" with "PDF-" and a number within 20 bytes after it. Empty when head
// holds neither.
std::string ParsePDFHeader(std::string_view head);

// Skips NUL, tab, form feed and space after the "stream" keyword, then the end of line that
// must follow it; answers the position of the data, or npos when no end of line follows.
std::size_t StreamDataStart(std::string_view text, std::size_t afterKeyword);

// The data of a stream whose dictionary ends at from in an object's text: it starts after the
// "stream" keyword and its end of line and is lengthOf() bytes long; a length that falls short
// of "endstream" grows up to it. When no "endstream" follows the length (a length that is
// negative, missing, beyond the text or past the keyword) and the "stream" keyword follows
// the dictionary with nothing but white space between, the data runs to the first
// "endstream" after its start instead, the end of line before the keyword left out; without
// any "endstream", a length within the text is taken as it stands. lengthOf (the dictionary's
// /Length, negative when it has none or it cannot be read) is asked only when the keyword is
// found. False when there is no such data (no "stream" keyword and end of line, or neither an
// "endstream" nor a length within the text).
bool FindStreamData(std::string_view text, std::size_t from, const std::function<std::int64_t()>& lengthOf,
                    std::string_view& data);

// A subsection header ("first count") at the start of block. Fails at a "%" in the first 3
// bytes, at "trailer" anywhere in block, for a first number below 0 or a count of 0. With
// requireLineEnd the count must be followed by CR, LF or space. used receives the characters
// up to the first entry.
bool ParseSubsectionHeader(std::string_view block, bool requireLineEnd, std::int64_t& first, std::int64_t& count,
                           std::size_t& used);

// The three fields of a classic table entry (at least 18 characters): offset (characters 1 to
// 10), generation (12 to 16) and type (18).
struct TXRefTableEntry {
  std::int64_t Offset = 0;
  std::int32_t Generation = 0;
  char Type = 0;
};
TXRefTableEntry ParseTableEntry(std::string_view entry);

// The field widths of a cross-reference stream's /W: false unless it holds at least three
// numbers of 0 to 8 bytes, not all 0.
bool XRefStreamWidths(const TPDFDictionary& dict, std::int64_t widths[3]);
// Calls row (object number, type, field 2, field 3) for every row of decoded cross-reference
// stream data, in the ranges of /Index (or 0../Size), leaving out object numbers outside
// 0..objectLimit-1. A missing type column counts as type 1. Rows beyond the data are not read.
void ForEachXRefStreamRow(const TPDFDictionary& dict, std::string_view data, std::int64_t objectLimit,
                          const std::function<void(std::int64_t, std::int64_t, std::int64_t, std::int64_t)>& row);

class TPDFXRefReader {
 public:
  // An entry: object number, second field (offset, object-stream number or next free object),
  // type ('n', 'f', 'c', or ' ' for a stream row of an unknown type) and third field
  // (generation, or index in the object stream).
  using EntryHandler = std::function<void(std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3)>;
  // A trailer dictionary's text (for a cross-reference stream, its dictionary).
  using TrailerHandler = std::function<void(std::string_view dictionaryText)>;
  // A section's offset when its reading starts; the negated offset when it failed.
  using SectionHandler = std::function<void(std::int64_t offset)>;

  // stream is not owned and must outlive the reader. Its size is taken here, once: the
  // reader reads a file that does not change while it is open.
  explicit TPDFXRefReader(ByteStream& stream);

  // The offset that the last "startxref" of the file names (the last positive number on the
  // lines between it and the final "%%EOF", comments ignored); 0 when there is none. A file
  // that ends inside its "%%EOF" marker is read as if the marker were whole.
  std::int64_t FindStartXRef();
  // Up to count bytes from offset (a negative offset counts as 0), clipped to the end of the
  // stream; empty when nothing is left. Returns a new string. One positional read of the
  // stream, which keeps no position of its own for the reader.
  std::string ReadBlock(std::int64_t offset, std::int64_t count);
  // The stream's size when the reader was made; never negative.
  std::int64_t GetSize() const { return size_; }

  // The position of the first keyword at or after position; -1 when there is none.
  std::int64_t FindKeywordForward(std::int64_t position, std::string_view keyword);
  // The dictionary that starts at the first "<<" at or after offset, parsed into pool; nullptr
  // when there is none. A dictionary that does not end in a small window is read from a larger
  // one. text, when given, receives the dictionary's text.
  TPDFDictionary* ReadDictionaryAt(std::int64_t offset, TPDFStructure& pool, std::string* text = nullptr);

  // A cross-reference stream object whose dictionary starts at or after position.
  struct XRefStreamObject {
    TPDFDictionary* Dictionary = nullptr;  // in the pool given; nullptr when none was read
    std::string DictionaryText;
    std::string Data;                      // decoded rows; empty when no data was found
  };
  // The dictionary and the data found by its /Length (clipped to the file) after "stream",
  // decoded to at most (objectLimit + 1) rows. Data is read only for a dictionary with
  // /Type /XRef, a numeric /Size and usable /W widths.
  XRefStreamObject ReadXRefStreamObject(std::int64_t position, TPDFStructure& pool, std::int64_t objectLimit);

  // Reads the section at offset and every section it leads to through /Prev and /XRefStm,
  // reporting through the events: each section's offset when its reading starts, each entry
  // (object numbers outside the file's size left out) and each trailer. A classic table is
  // read before its /XRefStm, which is read before its /Prev, so that the first report of an
  // object is its newest. Every offset is read once, so chains that loop end. True when every
  // section of the /Prev chain was read; a section that failed is withdrawn (its offset
  // reported negated), and a failed /XRefStm section does not fail the chain.
  bool ReadSectionAt(std::int64_t offset);

  EntryHandler OnEntry;
  TrailerHandler OnTrailer;
  SectionHandler OnSection;

 private:
  struct Section {
    bool ok = false;
    std::int64_t prev = 0;
    std::int64_t xrefStream = 0;
  };
  Section ReadOneSection(std::int64_t offset);
  Section ReadXRefTable(std::int64_t position);
  Section ReadXRefStream(std::int64_t position);
  void Report(std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3);

  ByteStream& stream_;
  std::int64_t size_;
};

}  // namespace orvane::pdf
