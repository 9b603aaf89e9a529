/*
 * Serves a text file opened by Open in slices read on demand, so the file is never held whole.
 * Pages are blocks of kPageBytes bytes whose tail after the last break byte moves to the next
 * page. ReadPage, PageFirst and PageOf each work the bounds out again from CutOf, so they agree
 * while the file is unchanged. NextParagraph and PreviousParagraphStart step through lines by byte
 * offset, and Find searches blocks with both sides lowered through LowerTable. Open must come
 * first: file_ and size_ back every read, and after Close or a failed Open every read is empty.
 */
#include "app/reading/TxtPaging.h"

#include <algorithm>
#include <array>

namespace orvane::txt {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
// Every byte up to the space counts, so NUL, tab and both line break bytes are blank too.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Built once on first use: A..Z and 0xC0..0xDE except 0xD7 move up by 0x20, 0x8A, 0x8C and 0x8E
// move up by 0x10, 0x9F goes to 0xFF, and all other bytes stay; 'Q' (0x51) becomes 0x71, 'q'.
const std::array<char, 256>& LowerTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t {};
    for (int c = 0; c < 256; ++c) {
      int lower = c;
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) lower = c + 0x20;
      if (c == 0x8A || c == 0x8C || c == 0x8E) lower = c + 0x10;
      if (c == 0x9F) lower = 0xFF;
      t[static_cast<std::size_t>(c)] = static_cast<char>(lower);
    }
    return t;
  }();
  return table;
}

std::string Lowered(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerCp1252(c);
  return r;
}

}  // namespace

// A block whose last byte is one of these keeps all its bytes on its page.
bool IsPageBreak(unsigned char c) {
  switch (c) {
    case 0: case '\r': case '\n': case ' ': case ',': case '.': case ';': case ':': case '?': case '!':
      return true;
    default:
      return false;
  }
}

char LowerCp1252(char c) { return LowerTable()[static_cast<unsigned char>(c)]; }

// Rounds up, so one byte past a whole number of pages makes one more page; a zero or negative size
// gives no pages.
std::int64_t PageCountOf(std::int64_t size) { return size <= 0 ? 0 : (size + kPageBytes - 1) / kPageBytes; }

bool TxtPaging::Open(const std::string& fileName) {
  // Closing first means a failed open leaves no file and a size of zero.
  Close();
  if (!file_.Open(fileName, platform::File::Mode::Read)) return false;
  size_ = std::max<std::int64_t>(0, file_.Size());
  return true;
}

void TxtPaging::Close() {
  file_.Close();
  size_ = 0;
}

std::string TxtPaging::ReadAt(std::int64_t offset, std::int64_t count) {
  std::string bytes;
  // The count is clipped to the bytes left, so a read near the end returns fewer bytes.
  if (offset < 0 || offset >= size_ || count <= 0) return bytes;
  count = std::min(count, size_ - offset);
  bytes.resize(static_cast<std::size_t>(count));
  const std::int64_t got = file_.ReadAt(offset, bytes.data(), bytes.size());
  // A file shortened under us reads as ending where the read stopped.
  bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, got)));
  return bytes;
}

// Counts back from the block's last byte to the nearest break byte, never reaching index
// kKeptIndex, so with no break past it the page ends at that index. A block ending "ab cd" counts
// 'd' and 'c', stops at the space and gives 2.
int TxtPaging::CutOf(std::int64_t p) {
  // The last page keeps its block whole: nothing follows to take the cut bytes.
  if (p < 0 || p + 1 >= PageCount()) return 0;
  const std::string block = ReadAt(p * kPageBytes, kPageBytes);
  int cut = 0;
  for (int i = static_cast<int>(block.size()) - 1; i > kKeptIndex; --i) {
    if (IsPageBreak(static_cast<unsigned char>(block[static_cast<std::size_t>(i)]))) break;
    ++cut;
  }
  // A block read short (the file shrank) ends its page where it ends.
  return block.size() == static_cast<std::size_t>(kPageBytes) ? cut : 0;
}

Page TxtPaging::ReadPage(std::int64_t p) {
  Page page;
  if (p < 0 || p >= PageCount()) return page;
  // With CutOf(p-1) of 2 and CutOf(p) of 3 on a full block, page.first is p*kPageBytes-2 and
  // page.last is (p+1)*kPageBytes-4.
  const std::int64_t carry = p > 0 ? CutOf(p - 1) : 0;
  const std::int64_t blockStart = p * kPageBytes;
  const std::string block = ReadAt(blockStart, kPageBytes);
  const std::int64_t keep = static_cast<std::int64_t>(block.size()) - CutOf(p);
  page.first = blockStart - carry;
  page.last = blockStart + keep - 1;
  if (carry > 0) page.text = ReadAt(page.first, carry);
  page.text.append(block, 0, static_cast<std::size_t>(keep));
  return page;
}

std::int64_t TxtPaging::PageFirst(std::int64_t p) {
  if (p < 0 || p >= PageCount()) return -1;
  return p * kPageBytes - (p > 0 ? CutOf(p - 1) : 0);
}

std::int64_t TxtPaging::PageOf(std::int64_t offset) {
  if (offset < 0 || offset >= size_) return -1;
  const std::int64_t p = offset / kPageBytes;
  // The last byte page p keeps of its block; an offset in the cut tail after it belongs to page
  // p+1.
  const std::int64_t last = (p + 1) * kPageBytes - 1 - CutOf(p);
  return offset > last ? p + 1 : p;
}

// End is the previous paragraph's last byte, below 0 meaning the file's start; text gets any
// leading line breaks and one trailing break byte.
bool TxtPaging::NextParagraph(std::int64_t& start, std::int64_t& end, std::string& text) {
  for (;;) {
    text.clear();
    if (end < -1) end = -1;
    if (end + 1 >= size_) return false;
    start = end + 1;
    const std::string bytes = ReadAt(start, kParagraphBytes);
    if (bytes.empty()) return false;  // the file shrank under us
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && IsLineBreak(bytes[i])) ++i;
    const std::size_t lineStart = i;
    while (i < n && !IsLineBreak(bytes[i])) ++i;
    std::size_t length = n;  // the file's end, or a line too long for one paragraph
    if (i < n) {
      // Only the first break byte is taken; the LF of a CR LF pair leads the next paragraph and is
      // skipped there.
      length = i + 1;
    } else if (n == static_cast<std::size_t>(kParagraphBytes) && start + static_cast<std::int64_t>(n) < size_) {
      // A full read with more file after it and no line break ends after its last blank, if one
      // follows the line start, so no word is split.
      const std::size_t blank = bytes.find_last_of(' ');
      if (blank != std::string::npos && blank > lineStart) length = blank + 1;
    }
    text.assign(bytes, 0, length);
    end = start + static_cast<std::int64_t>(length) - 1;
    // A paragraph of blank and control bytes only is passed over by looping on from its end.
    if (std::any_of(text.begin(), text.end(), [](char c) { return !IsBlankOrControl(c); })) return true;
  }
}

std::int64_t TxtPaging::PreviousParagraphStart(std::int64_t start) {
  if (start <= 20) return 0;
  start = std::min(start, size_);
  const std::int64_t blockStart = std::max<std::int64_t>(0, start - kPageBytes);
  const std::string bytes = ReadAt(blockStart, start - blockStart);
  const std::int64_t n = static_cast<std::int64_t>(bytes.size());
  auto at = [&](std::int64_t k) { return bytes[static_cast<std::size_t>(k)]; };
  // Back to the line end before the interrupted paragraph's line, over the blank lines
  // before it, back to the line end before the line found there, then on to that line.
  std::int64_t i = n - 1;
  while (i >= 0 && !IsLineBreak(at(i))) --i;
  while (i >= 0 && (IsLineBreak(at(i)) || at(i) == ' ')) --i;
  while (i >= 0 && !IsLineBreak(at(i))) --i;
  // With no line break found the block's start is used. With "one\r\ntwo\r\n\r\nth" before start,
  // the steps stop after "one\r\n" and return the offset of "two".
  if (i < 0) i = 0;
  while (i < n && IsLineBreak(at(i))) ++i;
  return std::max<std::int64_t>(0, blockStart + i);
}

// Blocks of kSearchBlock bytes are read every kSearchStep bytes from from until one reaches the
// file's end; the first match's absolute offset is returned.
std::optional<std::int64_t> TxtPaging::Find(std::string_view what, std::int64_t from) {
  if (what.empty() || from < 0) return std::nullopt;
  const std::string needle = Lowered(what);
  for (std::int64_t block = from; block < size_; block += kSearchStep) {
    const std::string bytes = Lowered(ReadAt(block, kSearchBlock));
    const std::size_t at = bytes.find(needle);
    if (at != std::string::npos) return block + static_cast<std::int64_t>(at);
    if (block + static_cast<std::int64_t>(bytes.size()) >= size_ || bytes.empty()) break;
  }
  return std::nullopt;
}

// An LF right after a CR is not counted, so in "a\r\nb" the 'b' at index 3 gets position 2.
int SheetPosition(std::string_view pageText, std::size_t index) {
  index = std::min(index, pageText.size());
  int position = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (pageText[i] == '\n' && i > 0 && pageText[i - 1] == '\r') continue;
    ++position;
  }
  return position;
}

}  // namespace orvane::txt
