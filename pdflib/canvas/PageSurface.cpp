/*
 * Keeps one Cairo RGB24 image surface as a page picture. SetSize makes a new surface and drops any
 * old one, and FillWhite paints it. Every reader flushes Cairo before it touches raw memory, so
 * drawing done through CairoSurface is seen. The PNG and EPS writers stream through Cairo into a
 * string.
 */
#include "pdflib/canvas/PageSurface.h"

#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {

namespace {

// Cairo write callback shared by the PNG and PostScript writers. The closure is the std::string to
// grow, and the callback always reports success.
cairo_status_t AppendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TPDFPageSurface::~TPDFPageSurface() { Release(); }

void TPDFPageSurface::Release() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  // Sizes are zeroed so an empty picture, including one left by a failed SetSize, reads as 0 × 0.
  width_ = height_ = 0;
}

bool TPDFPageSurface::SetSize(int width, int height) {
  Release();
  if (width <= 0 || height <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports a refused size through the surface's status. That surface must still be
  // destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  surface_ = s;
  width_ = width;
  height_ = height;
  return true;
}

void TPDFPageSurface::FillWhite() {
  if (!surface_) return;
  // A band at a time: the first touch of a large page's memory is slow, and a page called off
  // stops between bands (its picture is not used).
  constexpr int kBand = 256;
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int top = 0; top < height_ && !TWorkCancellation::CalledOff(); top += kBand) {
    // The last band is cut to the rows left. For a height of 600 the bands are 256, 256 and 88
    // rows.
    cairo_rectangle(cr, 0, top, width_, std::min(kBand, height_ - top));
    cairo_fill(cr);
  }
  cairo_destroy(cr);
}

std::uint32_t TPDFPageSurface::PixelColor(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Flushing makes Cairo finish pending drawing before the memory is read directly.
  cairo_surface_flush(surface_);
  const unsigned char* row = cairo_image_surface_get_data(surface_) + static_cast<std::size_t>(y) *
                                                                            cairo_image_surface_get_stride(surface_);
  std::uint32_t pixel;
  std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
  // RGB24 keeps 0x00RRGGBB in native order.
  return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}

void TPDFPageSurface::CopyRowBGR(int y, std::uint8_t* out) const {
  if (!surface_ || y < 0 || y >= height_) return;
  cairo_surface_flush(surface_);
  const unsigned char* row = cairo_image_surface_get_data(surface_) + static_cast<std::size_t>(y) *
                                                                            cairo_image_surface_get_stride(surface_);
  for (int x = 0; x < width_; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
    // The shifts act on the native word, so bytes come out as blue, green, red whatever the byte
    // order.
    out[3 * x] = pixel & 0xFF;
    out[3 * x + 1] = pixel >> 8 & 0xFF;
    out[3 * x + 2] = pixel >> 16 & 0xFF;
  }
}

const std::uint8_t* TPDFPageSurface::Pixels() const {
  if (!surface_) return nullptr;
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

std::size_t TPDFPageSurface::Stride() const {
  return surface_ ? static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) : 0;
}

TBitmap TPDFPageSurface::ToBitmap() const {
  if (!surface_) return TBitmap();
  TBitmap bitmap(width_, height_, TPixelFormat::pf24bit);
  for (int y = 0; y < height_; ++y) CopyRowBGR(y, bitmap.ScanLine(y));
  return bitmap;
}

bool TPDFPageSurface::SaveToPNG(std::string& out) const {
  if (!surface_) return false;
  return cairo_surface_write_to_png_stream(surface_, AppendPngBytes, &out) == CAIRO_STATUS_SUCCESS;
}

bool TPDFPageSurface::SaveToEPS(std::string& out, double widthPoints, double heightPoints) const {
  // The negated comparisons also reject NaN sizes.
  if (!surface_ || !(widthPoints > 0) || !(heightPoints > 0)) return false;
  std::string eps;
  cairo_surface_t* ps = cairo_ps_surface_create_for_stream(AppendPngBytes, &eps, widthPoints, heightPoints);
  cairo_ps_surface_set_eps(ps, 1);
  cairo_t* cr = cairo_create(ps);
  // The pixels are stretched to the point size. For example, 1000 pixels at 500 points gives a
  // scale of 0.5.
  cairo_scale(cr, widthPoints / width_, heightPoints / height_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(ps);
  const bool ok = cairo_surface_status(ps) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(ps);
  // The file is built apart so out is left untouched when Cairo fails.
  if (ok) out += eps;
  return ok;
}

}  // namespace orvane::pdf
