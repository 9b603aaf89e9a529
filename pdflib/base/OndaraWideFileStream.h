#pragma once
// A byte stream over an operating-system file.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "pdflib/base/ByteStream.h"

namespace orvane::pdf {

// Raised when a file stream cannot create or open its file; the message is "Error".
class EFCreateError : public std::runtime_error {
 public:
  EFCreateError() : std::runtime_error("Error") {}
};

// What tells one version of a file from another: the file itself (device and inode) and its
// size, last modification and last status change, the times to the nanosecond. Writing the
// file or replacing it under the same name changes at least one of them.
struct TFileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

class TOndaraWideFileStream : public ByteStream {
 public:
  // Mode kCreate creates the file (new or truncated, read and write); any other mode opens an
  // existing file through ODRFileOpen. Throws EFCreateError when that fails.
  static constexpr int kCreate = -1;
  TOndaraWideFileStream(const std::string& name, int mode);
  ~TOndaraWideFileStream() override;
  TOndaraWideFileStream(const TOndaraWideFileStream&) = delete;
  TOndaraWideFileStream& operator=(const TOndaraWideFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // One positional read per call in the usual case; the file position does not move.
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  // Moves to size and sets the end of the file there; throws std::system_error on failure.
  void SetSize(std::int64_t size) override;

  int Handle() const { return handle_; }
  // The identity of the open file (not of whatever its name names by now); none when the
  // system cannot tell.
  std::optional<TFileIdentity> Identity() const;

 private:
  int handle_ = -1;
};

}  // namespace orvane::pdf
