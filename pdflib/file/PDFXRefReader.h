#pragma once
// Locating a PDF file's cross-reference data: the offset named by the last "startxref".
#include <cstdint>
#include <string>

namespace orvane::pdf {

class ByteStream;

class TPDFXRefReader {
 public:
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

 private:
  ByteStream& stream_;
  std::int64_t size_;
};

}  // namespace orvane::pdf
