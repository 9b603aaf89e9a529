// The JBIG2 decoder as the image decoder sees it: data (and globals) in, page rows out, one
// byte per pixel, 1 for black.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::pdf {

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
  std::vector<std::vector<std::uint8_t>> Rows;
};

}  // namespace orvane::pdf
