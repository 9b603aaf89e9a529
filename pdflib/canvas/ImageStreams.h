#pragma once
// Encoded pictures (PNG, BMP, JPEG) to Cairo surfaces and back. Internal to the canvas room.
#include <cairo.h>

#include <string>
#include <string_view>

#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// The picture of a PNG, BMP or JPEG file as an ARGB32 surface owned by the caller, or nullptr
// for anything else, damaged data and pictures beyond kMaxImagePixels. With colorManaged an
// ICC profile the file carries is applied, converting to sRGB.
cairo_surface_t* LoadImageStream(std::string_view bytes, bool colorManaged);
// An ARGB32 surface of a bitmap's pixels (opaque), owned by the caller; nullptr when empty.
cairo_surface_t* SurfaceFromBitmap(const TBitmap& bitmap);
// The surface as a 24-bit BMP file (alpha dropped over black, as premultiplied pixels are).
bool SurfaceToBMP(cairo_surface_t* surface, std::string& out);
bool SurfaceToPNG(cairo_surface_t* surface, std::string& out);

}  // namespace orvane::pdf
