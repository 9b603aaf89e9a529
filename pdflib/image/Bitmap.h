#pragma once
// The PDF library's bitmap: 1- and 8-bit pixels through a palette, 24-bit blue-green-red and
// 32-bit blue-green-red-x pixels, rows top-down, each row padded to a multiple of 4 bytes as
// in a BMP file. Saved and loaded as an uncompressed BMP file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

enum class TPixelFormat { pf1bit, pf8bit, pf24bit, pf32bit };

// One palette entry, in the byte order of a BMP palette.
struct TPaletteEntry {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

class TBitmap {
 public:
  TBitmap() = default;
  // A bitmap of the size and format with every byte 0; palette formats get a gray ramp
  // (black and white for 1 bit). A size beyond kMaxImagePixels throws std::length_error.
  TBitmap(int width, int height, TPixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  static int BitsPerPixel(TPixelFormat format);
  int BitsPerPixel() const { return BitsPerPixel(format_); }
  // Bytes per row including the padding to a multiple of 4.
  std::size_t Stride() const { return stride_; }

  // Resizes to width x height, every byte 0; negative sizes count as 0. Throws
  // std::length_error beyond kMaxImagePixels.
  void SetSize(int width, int height);
  // Converts the pixels: to 24 or 32 bits through the palette; to 8 bits from true colour as
  // gray levels (gray palette); to 1 bit as black (dark) and white (light) with a two-entry
  // black-and-white palette. A palette format keeps its palette when converted to itself.
  void SetPixelFormat(TPixelFormat format);

  // The first byte of row y (0 = top). Out-of-range rows give nullptr.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;

  // Palette of 1- and 8-bit bitmaps (2 and 256 entries after SetSize); empty otherwise.
  std::vector<TPaletteEntry>& Palette() { return palette_; }
  const std::vector<TPaletteEntry>& Palette() const { return palette_; }

  // Colour of pixel (x, y) as red + 256 green + 65536 blue; 0 outside the bitmap.
  std::uint32_t PixelColor(int x, int y) const;
  // Sets pixel (x, y) of a 24- or 32-bit bitmap from red + 256 green + 65536 blue; palette
  // bitmaps take the nearest palette entry. Outside the bitmap nothing happens.
  void SetPixelColor(int x, int y, std::uint32_t color);

  // Writes a BMP file (file header, 40-byte info header, palette, bottom-up rows) at the
  // stream's position. Answers false when a write failed.
  bool SaveToStream(ByteStream& stream) const;
  // The bytes of that BMP file, as a new string.
  std::string FileBytes() const;
  // Reads a BMP file from the stream's position: 1, 4, 8, 24 and 32 bits per pixel,
  // uncompressed (4-bit pictures become 8-bit), rows bottom-up or top-down. Answers false,
  // leaving the bitmap empty, for anything else, for damaged data and for sizes beyond
  // kMaxImagePixels.
  bool LoadFromStream(ByteStream& stream);

  bool operator==(const TBitmap&) const = default;

 private:
  void Allocate(int width, int height, TPixelFormat format);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<TPaletteEntry> palette_;
};

}  // namespace orvane::pdf
