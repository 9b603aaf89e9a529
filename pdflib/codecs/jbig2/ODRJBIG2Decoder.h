// The JBIG2 decoder as the image decoder sees it: data (and globals) in, page rows out, one
// byte per pixel (or eight pixels a byte), 1 for black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvane::pdf {

// The rows of a decoded page, each Width bytes, one per pixel, kept in one block.
class TJBIG2PageRows {
 public:
  // Makes room for height rows of width bytes, left unset for the decoder to write.
  void Reset(std::size_t width, std::size_t height);
  std::size_t size() const { return height_; }
  bool empty() const { return height_ == 0; }
  std::span<const std::uint8_t> operator[](std::size_t y) const { return {pixels_.get() + y * width_, width_}; }
  std::uint8_t* Row(std::size_t y) { return pixels_.get() + y * width_; }
  const std::uint8_t* data() const { return pixels_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

class TODRJBIG2Decoder {
 public:
  // Decodes page 1. False for empty data, no page or an empty page; broken data raise
  // EJBIG2Error, which the caller catches.
  bool Decode(std::string_view data, std::string_view globals);
  bool Decode(std::string_view data) { return Decode(data, {}); }
  // Row y (Width bytes) and true; Width zero bytes and false when y is outside the page.
  bool GetRow(int y, std::vector<std::uint8_t>& row) const;

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Set before decoding: the page is kept in PackedRows instead of Rows, eight pixels a byte.
  bool Packed = false;
  TJBIG2PageRows Rows;
  // Rows of (Width + 7) / 8 bytes, most significant bit leftmost, 1 for black.
  std::vector<std::uint8_t> PackedRows;
};

}  // namespace orvane::pdf
