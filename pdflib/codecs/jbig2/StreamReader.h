// Byte and bit reader over one JBIG2 data array. Every read checks the end: reading past it
// raises EJBIG2Error, so no byte beyond the data is ever used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdflib/codecs/jbig2/JBIG2Limits.h"

namespace orvane::pdf {

class TStreamReader {
 public:
  TStreamReader() = default;
  explicit TStreamReader(std::string_view bytes) : data_(bytes) {}

  std::uint8_t NextByte();
  // Most significant bit first; the byte position advances after its eighth bit.
  int NextBit();
  // n bits (0..32), most significant first.
  std::uint32_t NextBits(int n);
  std::uint32_t NextUInt16() { return NextBits16(); }
  std::uint32_t NextUInt32();
  // Drops the bits left of a partly read byte.
  void AlignToByte();
  // Moves by n bytes (may be negative); the new position must lie inside 0..size.
  void Skip(std::int64_t n);
  void NextBytes(std::uint8_t* out, std::size_t n);
  bool AtEnd() const { return pos_ >= data_.size(); }

  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t pos);
  std::size_t Size() const { return data_.size(); }
  std::string_view Data() const { return data_; }
  // The byte at i, or FF past the end: what the arithmetic decoder reads there.
  std::uint8_t ByteOrFF(std::size_t i) const {
    return i < data_.size() ? static_cast<std::uint8_t>(data_[i]) : 0xFF;
  }

 private:
  std::uint32_t NextBits16();
  std::string_view data_;
  std::size_t pos_ = 0;
  int bit_ = 7;  // 7: the most significant bit of the byte at pos_ comes next
};

}  // namespace orvane::pdf
