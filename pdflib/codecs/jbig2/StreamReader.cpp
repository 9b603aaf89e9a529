/*
 * Reads bytes and bits with a byte position pos_ and a bit index bit_ into the byte at pos_. Bit
 * reads count bit_ down from 7 and move to the next byte after bit 0. Byte reads, skips and
 * position changes all reset bit_ to 7. So a byte read after some bits takes the partly read byte
 * whole unless AlignToByte came first. pos_ never exceeds the data size.
 */
#include "pdflib/codecs/jbig2/StreamReader.h"

#include <cstring>

namespace orvane::pdf {

std::uint8_t TStreamReader::NextByte() {
  if (pos_ >= data_.size()) throw EJBIG2Error("data ends early");
  bit_ = 7;
  return static_cast<std::uint8_t>(data_[pos_++]);
}

int TStreamReader::NextBit() {
  if (pos_ >= data_.size()) throw EJBIG2Error("data ends early");
  const int bit = (static_cast<std::uint8_t>(data_[pos_]) >> bit_) & 1;
  if (--bit_ < 0) {
    bit_ = 7;
    ++pos_;
  }
  return bit;
}

std::uint32_t TStreamReader::NextBits(int n) {
  std::uint32_t value = 0;
  // n 0 returns 0; each bit goes through NextBit, so its end check applies.
  for (int i = 0; i < n; ++i) value = (value << 1) | static_cast<std::uint32_t>(NextBit());
  return value;
}

std::uint32_t TStreamReader::NextBits16() {
  const std::uint32_t high = NextByte();
  // Big-endian: bytes 12 34 give 0x1234. The separate statement fixes which byte is read first.
  return (high << 8) | NextByte();
}

std::uint32_t TStreamReader::NextUInt32() {
  const std::uint32_t high = NextBits16();
  return (high << 16) | NextBits16();
}

void TStreamReader::AlignToByte() {
  // bit_ 7 means no bit of the byte at pos_ was taken, so nothing is dropped.
  if (bit_ != 7) {
    bit_ = 7;
    ++pos_;
  }
}

void TStreamReader::Skip(std::int64_t n) {
  // Computed signed so a move before the start is caught: pos 5 with n -8 gives -3, which raises.
  const std::int64_t target = static_cast<std::int64_t>(pos_) + n;
  if (target < 0 || target > static_cast<std::int64_t>(data_.size()))
    throw EJBIG2Error("skip leaves the data");
  pos_ = static_cast<std::size_t>(target);
  bit_ = 7;
}

void TStreamReader::SetPosition(std::size_t pos) {
  if (pos > data_.size()) throw EJBIG2Error("position beyond the data");
  pos_ = pos;
  bit_ = 7;
}

void TStreamReader::NextBytes(std::uint8_t* out, std::size_t n) {
  // Since pos_ never exceeds the size, this subtraction cannot wrap.
  if (n > data_.size() - pos_) throw EJBIG2Error("data ends early");
  // An empty row (a bitmap of no width) may come with no buffer at all.
  if (n) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  bit_ = 7;
}

}  // namespace orvane::pdf
