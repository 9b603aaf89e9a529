#pragma once
// A converted text file seen as a book of pages, read in pieces with positional reads so
// that a text of any size costs a few blocks of memory: its pages, its paragraphs (one
// line each), the paragraph before a place, and a case-blind search. No Qt, no window.
//
// Page p is the 3584-byte block that starts at byte p x 3584, adjusted so that no word is
// cut in two: when a block's last bytes after index 2048 run on without a separator
// (a 0 byte, CR, LF, blank, ",", ".", ";", ":", "?", "!"), that run leaves the block and
// opens the next page. So bytes 0 to 2048 of a block always stay on its page, a page ends
// at the last separator of its block beyond index 2048 (or at index 2048), and the pages
// joined are exactly the file. The last page keeps its whole block.
//
// Offsets are 0-based byte offsets in the file. Text is code page 1252.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/Files.h"

namespace orvane::txt {

inline constexpr std::int64_t kPageBytes = 3584;
// Bytes of a block with an index up to this one always stay on the block's page.
inline constexpr int kKeptIndex = 2048;
// A paragraph is one line of at most this many bytes.
inline constexpr std::int64_t kParagraphBytes = 3584;
// The search reads blocks of kSearchBlock bytes, each kSearchStep after the one before,
// so that a text of up to kSearchBlock - kSearchStep + 1 bytes is found across their seams.
inline constexpr std::int64_t kSearchBlock = 32768;
inline constexpr std::int64_t kSearchStep = 32512;

// A byte a page may end after.
bool IsPageBreak(unsigned char c);

// Code page 1252 lower case of the letters that have one (A-Z, the accented capitals,
// and the capitals at 0x8A, 0x8C, 0x8E and 0x9F).
char LowerCp1252(char c);

// The number of pages of a text of size bytes: size / 3584 rounded up.
std::int64_t PageCountOf(std::int64_t size);

struct Page {
  std::string text;         // the page's bytes
  std::int64_t first = -1;  // offset of its first byte
  std::int64_t last = -1;   // offset of its last byte (first - 1 for an empty page)
};

class TxtPaging {
 public:
  // Opens fileName read-only and takes its size; false (and an empty book) when it cannot
  // be opened. The file stays open until the next Open, Close or the destructor: a file
  // replaced meanwhile (renamed over) is still read as it was, until it is opened again.
  bool Open(const std::string& fileName);
  void Close();

  std::int64_t Size() const { return size_; }
  std::int64_t PageCount() const { return PageCountOf(size_); }

  // The text and offsets of page p; an empty page outside 0..PageCount()-1.
  Page ReadPage(std::int64_t p);
  // Offset of page p's first byte, -1 outside the book.
  std::int64_t PageFirst(std::int64_t p);
  // The page holding the byte at offset, -1 outside the text.
  std::int64_t PageOf(std::int64_t offset);

  // The next paragraph after the byte at end (-1: from the file's start) that holds more
  // than blanks and control characters: start is end + 1, so text may begin with the line
  // breaks before the line; it runs to and includes the line's CR or LF, or to the file's
  // end. A line longer than 3584 bytes is cut after its last blank in those bytes (at 3584
  // bytes when there is none) and the next paragraph goes on from there. Never reads past
  // the file's end. False, with text empty, when no such paragraph is left.
  bool NextParagraph(std::int64_t& start, std::int64_t& end, std::string& text);

  // Where reading goes back to from the paragraph starting at start: the start of the
  // line before it, blank lines skipped, looked for in the 3584 bytes before start; the
  // file's start when start is 20 or less.
  std::int64_t PreviousParagraphStart(std::int64_t start);

  // The first place at or after from where what occurs, letter case ignored.
  std::optional<std::int64_t> Find(std::string_view what, std::int64_t from);

 private:
  // Reads up to count bytes at offset, never beyond the size taken at Open.
  std::string ReadAt(std::int64_t offset, std::int64_t count);
  // How many bytes at the end of block p (full blocks only) run on past the page.
  int CutOf(std::int64_t p);

  platform::File file_;
  std::int64_t size_ = 0;
};

// The position in a page sheet's editor of the byte at index in the page's text: the
// editor shows a CR LF pair as one line end (so the LF of a pair takes no place of its
// own) and every other byte as one character.
int SheetPosition(std::string_view pageText, std::size_t index);

}  // namespace orvane::txt
