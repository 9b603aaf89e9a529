#pragma once
// Byte streams of the PDF library: an abstract stream with positional reads and writes,
// and the in-memory stream that the digest, the ASCII85 encoder and InsertIntoStream use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::pdf {

enum class SeekOrigin { Beginning, Current, End };

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to count bytes into buffer at the current position and advances it.
  // Answers the number of bytes read, 0 at the end or on failure.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes from buffer at the current position and advances it.
  // Answers the number of bytes written, 0 on failure.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position relative to origin; answers the new position, or -1 when refused.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  // Sets the stream's length, truncating or extending it.
  virtual void SetSize(std::int64_t size) = 0;
  // Length of the stream in bytes.
  virtual std::int64_t GetSize();
  // Reads up to count bytes from offset into buffer; fewer only at the end of the stream or on
  // failure. Answers the number of bytes read. Whether the current position moves depends on
  // the stream, so a caller that goes on with Read sets it first.
  virtual std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  // Current position in bytes from the start.
  std::int64_t GetPosition() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Beginning); }
};

// A stream held in memory. Positions past the end are allowed; writing there fills the gap
// with zero bytes.
class MemoryStream : public ByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
  // Leaves the position where it was.
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;

  // The stream's bytes; the reference stays owned by the stream.
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  std::size_t position_ = 0;
};

// Inserts data at position (0-based): the tail from position on moves up by the data's
// length and the data is written in the gap. The stream's position stays when it lay before
// position, else moves on by the data's length. Empty data or a position outside 0..size
// changes nothing.
void InsertIntoStream(MemoryStream& stream, std::string_view data, std::int64_t position);

}  // namespace orvane::pdf
