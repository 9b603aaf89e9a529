#pragma once
// A page picture: a Cairo RGB24 image surface that the canvas draws on, read back as
// blue-green-red rows for the page writers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/image/Bitmap.h"

struct _cairo_surface;

namespace orvane::pdf {

class TPDFPageSurface {
 public:
  TPDFPageSurface() = default;
  ~TPDFPageSurface();
  TPDFPageSurface(const TPDFPageSurface&) = delete;
  TPDFPageSurface& operator=(const TPDFPageSurface&) = delete;

  // A new picture of width x height, every pixel black; false (and an empty picture) when
  // the size is not positive or Cairo refuses it.
  bool SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return surface_ == nullptr; }
  // Paints the whole picture white.
  void FillWhite();
  // Colour of pixel (x, y) as red + 256 green + 65536 blue; 0 outside.
  std::uint32_t PixelColor(int x, int y) const;
  // Row y as width blue-green-red triples into out (3 × width bytes).
  void CopyRowBGR(int y, std::uint8_t* out) const;
  // The pixels as native 32-bit words 0x00RRGGBB, Stride() bytes from one row to the next, with
  // every drawing finished; nullptr for an empty picture. Valid until the next SetSize.
  const std::uint8_t* Pixels() const;
  std::size_t Stride() const;
  // The picture as a 24-bit bitmap; empty for an empty picture.
  TBitmap ToBitmap() const;
  // The picture as PNG file bytes appended to out; false on failure.
  bool SaveToPNG(std::string& out) const;
  // Appends an Encapsulated PostScript file holding the picture, widthPoints by heightPoints
  // in size, to out; false when there is no picture or Cairo fails.
  bool SaveToEPS(std::string& out, double widthPoints, double heightPoints) const;

  // The Cairo surface, for the canvas; nullptr when empty. Owned by this object.
  _cairo_surface* CairoSurface() const { return surface_; }

 private:
  void Release();
  _cairo_surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace orvane::pdf
