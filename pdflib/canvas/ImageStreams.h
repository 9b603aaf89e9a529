#pragma once
// Encoded pictures (PNG, BMP, JPEG) to Cairo surfaces and back. Internal to the canvas room.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// The picture of a PNG, BMP or JPEG file as an ARGB32 surface owned by the caller, or nullptr
// for anything else, damaged data and pictures beyond kMaxImagePixels. With colorManaged an
// ICC profile the file carries is applied, converting to sRGB.
cairo_surface_t* LoadImageStream(std::string_view bytes, bool colorManaged);
// The picture of a JPEG file as an ARGB32 surface owned by the caller, decoded row by row at
// the smallest of libjpeg's scales that is not smaller than targetWidth x targetHeight (0: its
// own size), so that a picture drawn small is never held whole; when that scale still gives
// twice the target or more, it is box-filtered down to the target as it is read. With colorManaged the colours are
// converted to sRGB from profile (an ICC profile), or when that is empty from the one the file
// carries. decoded (may be nullptr) receives the size it was decoded at. format: ARGB32, or
// RGB24 for a picture drawn as it is (opaque, it is then copied rather than blended). nullptr
// for damaged data and pictures beyond kMaxImagePixels.
cairo_surface_t* LoadJpegStream(std::string_view bytes, bool colorManaged, std::string_view profile, int targetWidth,
                                int targetHeight, int decoded[2], cairo_format_t format);
// The pixel size of a JPEG file from its header, without decoding it.
bool JpegStreamSize(std::string_view bytes, int& width, int& height);
// The pixel size of a PNG or BMP file from its header; false for other files and for sizes
// LoadImageStream refuses.
bool ImageStreamSize(std::string_view bytes, int& width, int& height);
// The picture of a PNG or BMP file box-filtered down to width × height pixels (each at most
// the picture's own), as an ARGB32 surface owned by the caller. The file is read row by row,
// so the picture is never held whole at 32 bits per pixel. nullptr for other files, damaged
// data and interlaced PNG files.
cairo_surface_t* LoadImageStreamReduced(std::string_view bytes, int width, int height);
// Hands every row of a picture, top first, to the sink it is given; false when the picture
// turned out all zero bits (samples), whatever rows were handed before.
using TBitRowReader = std::function<bool(const std::function<void(const std::uint8_t*)>&)>;
// The width × height picture that read hands over as an ARGB32 surface owned by the caller:
// box-filtered down to targetWidth × targetHeight (each at most the picture's own) as its rows
// come, so that it is never held whole. bits 1: rows of (width + 7) / 8 bytes, most significant
// bit leftmost, in the two colours of zero and one bits (premultiplied BGRA); bits 32: rows of
// opaque BGRA pixels, colors[0] that of a picture read answering false. nullptr for sizes
// beyond kMaxImagePixels.
cairo_surface_t* SurfaceFromBitRows(int width, int height, int bits, const std::uint8_t colors[2][4],
                                    const TBitRowReader& read, int targetWidth, int targetHeight);
// A new surface owned by the caller: surface (ARGB32) box-filtered down to width × height.
cairo_surface_t* ReduceSurface(cairo_surface_t* surface, int width, int height);
// An ARGB32 surface of a bitmap's pixels (opaque), owned by the caller; nullptr when empty.
cairo_surface_t* SurfaceFromBitmap(const TBitmap& bitmap);
// The surface as a 24-bit BMP file (alpha dropped over black, as premultiplied pixels are).
bool SurfaceToBMP(cairo_surface_t* surface, std::string& out);
bool SurfaceToPNG(cairo_surface_t* surface, std::string& out);

}  // namespace orvane::pdf
