#pragma once
// MD5 message digest (RFC 1321), used for the security handler's keys, document
// identifiers and unique resource names.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::pdf {

class ByteStream;

using TMD5Digest = std::array<std::uint8_t, 16>;

// Computes the MD5 digest of bytes; empty input gives the digest of the empty message.
// Never fails; the caller owns the returned value.
TMD5Digest MD5Digest(std::string_view bytes);

// Digest of a whole stream read from its start, as a 16-byte string; the stream's position
// is left at its end. Answers the empty string only when the stream cannot be read.
std::string MD5DigestOfStream(ByteStream& stream);

// The digest as 32 lower-case hexadecimal digits, first byte first.
// Returns a new string owned by the caller.
std::string MD5ToHex(const TMD5Digest& digest);

// The digest as a 16-byte string, first byte first.
// Returns a new string owned by the caller.
std::string MD5DigestBytes(const TMD5Digest& digest);

// Incremental MD5 for callers that feed data in pieces (the stream digest reads in blocks).
class MD5Context {
 public:
  MD5Context();
  // Adds bytes to the message; may be called any number of times before Finish.
  void Update(std::string_view bytes);
  // Pads the message and answers its digest; the context must not be updated afterwards.
  TMD5Digest Finish();

 private:
  void Transform(const std::uint8_t* block);
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes seen so far
  std::uint8_t buffer_[64];
  std::size_t buffered_ = 0;
};

}  // namespace orvane::pdf
