/*
 * Gives ByteStream default size and positional-read routines built on Seek and Read. It also
 * implements MemoryStream, whose bytes sit in a string with their own position, and
 * InsertIntoStream, which opens a gap inside a memory stream and fills it.
 */
#include "pdflib/base/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace orvane::pdf {

// Learns the length by seeking to the end, then returns to the saved position. A refused seek (-1)
// is passed through as the size.
std::int64_t ByteStream::GetSize() {
  std::int64_t here = Seek(0, SeekOrigin::Current);
  std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(here, SeekOrigin::Beginning);
  return size;
}

// The position ends after the bytes read. The loop is there because one Read may return fewer
// bytes than asked for.
std::size_t ByteStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (Seek(offset, SeekOrigin::Beginning) != offset) return 0;
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = Read(static_cast<char*>(buffer) + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Copies straight from the string, so the position does not move. An offset at or past the end
// gives 0.
std::size_t MemoryStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, data_.data() + offset, n);
  return n;
}

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= data_.size()) return 0;
  std::size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // Growing the string fills any gap with zero bytes. For example, writing 2 bytes at position 10
  // of a 4-byte stream gives 12 bytes, with 4 to 9 zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(data_.size());
  std::int64_t target = base + offset;
  // Negative targets are refused. Targets past the end are kept.
  if (target < 0) return -1;
  position_ = static_cast<std::size_t>(target);
  return target;
}

void MemoryStream::SetSize(std::int64_t size) {
  if (size < 0) return;
  data_.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end.
  if (position_ > data_.size()) position_ = data_.size();
}

void InsertIntoStream(MemoryStream& stream, std::string_view data, std::int64_t position) {
  const std::int64_t oldSize = stream.GetSize();
  if (data.empty() || position < 0 || position > oldSize) return;
  const std::int64_t keep = stream.GetPosition();
  const auto length = static_cast<std::int64_t>(data.size());
  stream.SetSize(oldSize + length);
  // Move the tail up from its end in blocks, so no second copy of the stream is needed.
  constexpr std::int64_t kBlock = 65536;
  std::string block;
  // Blocks are moved from the end downward, so each write lands only on bytes already moved. For
  // example, inserting 3 bytes at 4 into 10 bytes copies bytes 4..9 to 7..12, then writes the data
  // at 4.
  for (std::int64_t end = oldSize; end > position;) {
    std::int64_t start = std::max(position, end - kBlock);
    block.resize(static_cast<std::size_t>(end - start));
    stream.Seek(start, SeekOrigin::Beginning);
    stream.Read(block.data(), block.size());
    stream.Seek(start + length, SeekOrigin::Beginning);
    stream.Write(block.data(), block.size());
    end = start;
  }
  stream.Seek(position, SeekOrigin::Beginning);
  stream.Write(data.data(), data.size());
  // In the example above, a position of 8 becomes 11, and a position of 2 stays 2.
  stream.Seek(keep < position ? keep : keep + length, SeekOrigin::Beginning);
}

}  // namespace orvane::pdf
