#include "pdflib/canvas/ImageStreams.h"

#include <jpeglib.h>
#include <lcms2.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/filters/Flate.h"

namespace orvane::pdf {

namespace {

struct ReadCursor {
  std::string_view bytes;
  std::size_t position = 0;
};

cairo_status_t ReadFromCursor(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes.size() - cursor->position < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->position, length);
  cursor->position += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::uint32_t BigEndian32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<unsigned char>(b[at + 1]) << 16 | static_cast<unsigned char>(b[at + 2]) << 8 |
         static_cast<unsigned char>(b[at + 3]);
}

cairo_surface_t* NewSurface(int width, int height) {
  if (!ImageSizeAllowed(width, height)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Converts the opaque BGRA rows of surface from profile to sRGB in place.
void ApplyProfile(cairo_surface_t* surface, const std::string& profileBytes) {
  cmsHPROFILE input = cmsOpenProfileFromMem(profileBytes.data(), static_cast<cmsUInt32Number>(profileBytes.size()));
  if (!input) return;
  if (cmsGetColorSpace(input) == cmsSigRgbData) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(input, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (t) {
      cairo_surface_flush(surface);
      unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
      for (int y = 0; y < h; ++y) cmsDoTransform(t, data + static_cast<std::size_t>(y) * stride, data + static_cast<std::size_t>(y) * stride, w);
      cairo_surface_mark_dirty(surface);
      cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(input);
}

// --- PNG ------------------------------------------------------------------------------------

// The inflated profile of the iCCP chunk, or empty.
std::string PngProfile(std::string_view b) {
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint32_t length = BigEndian32(b, at);
    if (length > b.size() - at - 12) break;
    const std::string_view type = b.substr(at + 4, 4);
    if (type == "iCCP") {
      const std::string_view data = b.substr(at + 8, length);
      const std::size_t nul = data.find('\0');
      if (nul == std::string_view::npos || nul + 2 > data.size()) return {};
      return InflateString(data.substr(nul + 2), std::size_t{16} << 20);
    }
    if (type == "IDAT" || type == "IEND") break;
    at += 12 + length;
  }
  return {};
}

cairo_surface_t* LoadPNG(std::string_view b, bool colorManaged) {
  // The header's size is checked before Cairo allocates for it.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return nullptr;
  const std::uint32_t width = BigEndian32(b, 16), height = BigEndian32(b, 20);
  if (!ImageSizeAllowed(width, height) || width > 32767 || height > 32767) return nullptr;
  ReadCursor cursor{b};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadFromCursor, &cursor);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    // Opaque pictures come back as RGB24; drawing and keying want one layout.
    cairo_surface_t* argb = NewSurface(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    if (argb) {
      cairo_t* cr = cairo_create(argb);
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    cairo_surface_destroy(s);
    s = argb;
    if (!s) return nullptr;
  }
  if (colorManaged) {
    const std::string profile = PngProfile(b);
    if (!profile.empty()) ApplyProfile(s, profile);
  }
  return s;
}

// --- BMP ------------------------------------------------------------------------------------

cairo_surface_t* LoadBMP(std::string_view b) {
  MemoryStream stream{std::string(b)};
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(stream)) return nullptr;
  return SurfaceFromBitmap(bitmap);
}

// --- JPEG -----------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilent(j_common_ptr, int) {}
void JpegNoOutput(j_common_ptr) {}

struct JpegResult {
  int width = 0, height = 0, components = 0;
  bool adobe = false;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<unsigned char> pixels;  // components bytes per pixel
  std::vector<unsigned char> profile;
};

// Decodes into result; false for damaged data. Holds no object with a destructor across the
// jump back from the error handler.
bool DecodeJpeg(std::string_view b, JpegResult& result) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegSilent;
  error.manager.output_message = JpegNoOutput;
  JOCTET* profile = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(profile);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (!ImageSizeAllowed(info.image_width, info.image_height) || info.image_width > 32767 ||
      info.image_height > 32767 || (info.num_components != 1 && info.num_components != 3 && info.num_components != 4)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  unsigned int profileLength = 0;
  if (jpeg_read_icc_profile(&info, &profile, &profileLength) && profile) {
    result.profile.assign(profile, profile + profileLength);
    std::free(profile);
    profile = nullptr;
  }
  if (info.num_components == 4) {
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components == 3) {
    info.out_color_space = JCS_RGB;
  } else {
    info.out_color_space = JCS_GRAYSCALE;
  }
  jpeg_start_decompress(&info);
  result.width = static_cast<int>(info.output_width);
  result.height = static_cast<int>(info.output_height);
  result.components = info.output_components;
  result.adobe = info.saw_Adobe_marker;
  result.space = info.out_color_space;
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height * result.components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result.pixels.data() + static_cast<std::size_t>(info.output_scanline) * result.width * result.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

cairo_surface_t* LoadJPEG(std::string_view b, bool colorManaged) {
  JpegResult j;
  if (!DecodeJpeg(b, j)) return nullptr;
  cairo_surface_t* s = NewSurface(j.width, j.height);
  if (!s) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const std::size_t count = static_cast<std::size_t>(j.width) * j.height;
  // A carried profile converts CMYK and RGB pictures itself when colour management is asked.
  cmsHTRANSFORM transform = nullptr;
  cmsHPROFILE input = nullptr, srgb = nullptr;
  if (colorManaged && !j.profile.empty() && j.components != 1) {
    input = cmsOpenProfileFromMem(j.profile.data(), static_cast<cmsUInt32Number>(j.profile.size()));
    const bool fits = input && ((j.components == 4 && cmsGetColorSpace(input) == cmsSigCmykData) ||
                                (j.components == 3 && cmsGetColorSpace(input) == cmsSigRgbData));
    if (fits) {
      srgb = cmsCreate_sRGBProfile();
      const cmsUInt32Number inputType = j.components == 4 ? (j.adobe ? TYPE_CMYK_8_REV : TYPE_CMYK_8) : TYPE_RGB_8;
      transform = cmsCreateTransform(input, inputType, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    }
  }
  TPDFSimpleColorManager manager;
  for (int y = 0; y < j.height; ++y) {
    const unsigned char* in = j.pixels.data() + static_cast<std::size_t>(y) * j.width * j.components;
    unsigned char* out = data + static_cast<std::size_t>(y) * stride;
    if (transform) {
      cmsDoTransform(transform, in, out, j.width);
      for (int x = 0; x < j.width; ++x) out[4 * x + 3] = 255;
      continue;
    }
    for (int x = 0; x < j.width; ++x) {
      std::uint8_t r, g, bl;
      if (j.components == 4) {
        // Adobe writes CMYK inverted.
        const auto ink = [&j](unsigned char v) { return (j.adobe ? 255 - v : v) / 255.0; };
        double rr, gg, bb;
        manager.CMYKToRGB(ink(in[4 * x]), ink(in[4 * x + 1]), ink(in[4 * x + 2]), ink(in[4 * x + 3]), rr, gg, bb);
        r = ColorComponentByte(rr), g = ColorComponentByte(gg), bl = ColorComponentByte(bb);
      } else if (j.components == 3) {
        r = in[3 * x], g = in[3 * x + 1], bl = in[3 * x + 2];
      } else {
        r = g = bl = in[x];
      }
      out[4 * x] = bl, out[4 * x + 1] = g, out[4 * x + 2] = r, out[4 * x + 3] = 255;
    }
  }
  (void)count;
  if (transform) cmsDeleteTransform(transform);
  if (srgb) cmsCloseProfile(srgb);
  if (input) cmsCloseProfile(input);
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

cairo_surface_t* LoadImageStream(std::string_view bytes, bool colorManaged) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return LoadPNG(bytes, colorManaged);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return LoadBMP(bytes);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return LoadJPEG(bytes, colorManaged);
  return nullptr;
}

cairo_surface_t* SurfaceFromBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  cairo_surface_t* s = NewSurface(bitmap.Width(), bitmap.Height());
  if (!s) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < bitmap.Height(); ++y) {
    unsigned char* out = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t c = bitmap.PixelColor(x, y);
      out[4 * x] = c >> 16 & 0xFF, out[4 * x + 1] = c >> 8 & 0xFF, out[4 * x + 2] = c & 0xFF, out[4 * x + 3] = 255;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

bool SurfaceToBMP(cairo_surface_t* surface, std::string& out) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  TBitmap bitmap(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const unsigned char* in = data + static_cast<std::size_t>(y) * stride;
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) row[3 * x] = in[4 * x], row[3 * x + 1] = in[4 * x + 1], row[3 * x + 2] = in[4 * x + 2];
  }
  MemoryStream stream;
  if (!bitmap.SaveToStream(stream)) return false;
  out += stream.Data();
  return true;
}

bool SurfaceToPNG(cairo_surface_t* surface, std::string& out) {
  return cairo_surface_write_to_png_stream(surface, AppendToString, &out) == CAIRO_STATUS_SUCCESS;
}

}  // namespace orvane::pdf
