#pragma once
// Writes a bitmap as a PNG file: 8-bit RGB or RGB with alpha, a resolution, an optional ICC
// profile, all image data in one IDAT chunk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// CRC-32 of ISO 3309 as PNG uses it (reflected polynomial 0xEDB88320, all-ones start, final
// complement).
std::uint32_t PNGCrc32(std::string_view bytes);

// Writes a 1-bit bitmap as a PNG file with a two-entry palette (its own two palette entries)
// and 1-bit pixels, at the stream's position; false for another format or when a write failed.
// Stencils are kept this way so that their palette can be patched for each fill colour.
bool SaveTwoColorPNG(const TBitmap& bitmap, ByteStream& stream);

// Writes a drawn page, width × height native 32-bit words 0x00RRGGBB with stride bytes from
// one row to the next, as an 8-bit RGB PNG file with dpi in pHYs; false when a write failed.
bool SaveXRGBWordsPNG(const std::uint8_t* pixels, int width, int height, std::size_t stride, int dpi,
                      ByteStream& stream);

class TPNGWriter {
 public:
  // Takes a 24-bit copy of bitmap; no alpha, no profile, DPI 0.
  explicit TPNGWriter(const TBitmap& bitmap);

  // Resolution written in pHYs; 0 (unset) writes 1 pixel per metre.
  void SetDPI(int dpi) { DPI = dpi; }
  // Alpha of each pixel from the blue byte of mask (its complement when invert is set); a
  // mask of another size is sampled to the image's size. An empty mask sets no alpha.
  void SetAlpha(const TBitmap& mask, bool invert);
  // Keeps profile compressed for an iCCP chunk; an empty profile removes it.
  void SetICCProfile(std::string_view profile);
  // Writes the PNG file at the stream's position; false when a write failed.
  bool SaveToStream(ByteStream& stream) const;

 private:
  std::uint8_t AlphaAt(int x, int y) const;

  int DPI = 0;
  TBitmap Image;
  bool HasAlpha = false;
  int AlphaWidth = 0;
  int AlphaHeight = 0;
  std::vector<std::uint8_t> AlphaRows;  // AlphaHeight rows of AlphaWidth bytes
  std::string ICCProfile;               // compressed
};

}  // namespace orvane::pdf
