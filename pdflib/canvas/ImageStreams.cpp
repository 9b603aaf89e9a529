#include "pdflib/canvas/ImageStreams.h"

#include <jpeglib.h>
#include <png.h>
#include <lcms2.h>

#include <jerror.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/dct/JpegLibraryObject.h"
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

cairo_surface_t* NewSurface(int width, int height, cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  if (!ImageSizeAllowed(width, height)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(format, width, height);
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

std::uint32_t LittleEndian32(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

cairo_surface_t* LoadBMP(std::string_view b) {
  // The rows the header promises must be in the file: a few bytes claiming a huge picture
  // are refused before anything is allocated for it.
  if (b.size() < 30) return nullptr;
  const std::uint64_t offset = LittleEndian32(b, 10);
  const auto width = static_cast<std::int32_t>(LittleEndian32(b, 18));
  const auto height = static_cast<std::int32_t>(LittleEndian32(b, 22));
  const std::uint64_t bits = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  if (width <= 0 || height == 0 || height == INT32_MIN || offset > b.size()) return nullptr;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  if (stride * static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height) > b.size() - offset)
    return nullptr;
  MemoryStream stream{std::string(b)};
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(stream)) return nullptr;
  TWorkCancellation::Check();
  return SurfaceFromBitmap(bitmap);
}

// --- JPEG -----------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Warnings are silent, except that data ending early (at the end of the file or at a marker
// inside a scan) counts as damage: otherwise a few bytes could claim a picture of any size
// and have it decoded as gray.
void JpegMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegErrorExit(info);
}
void JpegNoOutput(j_common_ptr) {}
// libjpeg asks between rows of blocks, also while it reads all scans of a progressive picture:
// a page called off leaves the library the way its errors do.
void JpegProgress(j_common_ptr info) {
  if (TWorkCancellation::CalledOff()) JpegErrorExit(info);
}

struct JpegHeader {
  int width = 0, height = 0;  // of the output, at the scale chosen
  int components = 0;         // coded: 1 gray, 3 colour, 4 CMYK
  bool adobe = false;
  std::string_view profile;  // the ICC profile the file carries, or empty
};

// Hands the header to start; its own frame, so that nothing with a destructor lives in the
// frame that the error handler jumps back to.
bool StartJpegRows(const jpeg_decompress_struct& info, const JOCTET* profile, unsigned int profileLength,
                   const std::function<bool(const JpegHeader&)>& start) {
  JpegHeader header;
  header.width = static_cast<int>(info.output_width);
  header.height = static_cast<int>(info.output_height);
  header.components = info.num_components;
  header.adobe = info.saw_Adobe_marker;
  if (profile) header.profile = std::string_view(reinterpret_cast<const char*>(profile), profileLength);
  return start(header);
}

// Reads a JPEG file row by row: start(header) and then every row, top first: CMYK as stored
// for four components, else opaque BGRA as a Cairo surface holds it. The picture is decoded at
// the smallest of libjpeg's scales 1/8 .. 8/8 whose size is at least minWidth x minHeight, so
// that a picture drawn smaller is never decoded whole. Each row is decoded into the memory
// place() answers for it (when that is not nullptr), else into a buffer of the reader's. False
// for damaged data, refused sizes and when start answers false; rows handed before stay handed.
bool ReadJpegRows(std::string_view b, int minWidth, int minHeight, const std::function<bool(const JpegHeader&)>& start,
                  const std::function<unsigned char*()>& place, const std::function<void(unsigned char*)>& row) {
  JpegError error;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  JpegLibraryMemory profile;
  JpegLibraryObject<jpeg_decompress_struct> decompressor;
  jpeg_decompress_struct& info = *decompressor;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegMessage;
  error.manager.output_message = JpegNoOutput;
  if (setjmp(error.jump)) {
    TWorkCancellation::Check();
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  bool ok = ImageSizeAllowed(info.image_width, info.image_height) && info.image_width <= 32767 &&
            info.image_height <= 32767 && (info.num_components == 1 || info.num_components == 3 || info.num_components == 4);
  unsigned int profileLength = 0;
  if (ok && !jpeg_read_icc_profile(&info, &profile.data, &profileLength)) profile.data = nullptr;
  info.out_color_space = info.num_components == 4 ? JCS_CMYK : JCS_EXT_BGRA;
  if (ok && minWidth > 0 && minHeight > 0) {
    // The output size at each scale is what libjpeg computes for it.
    info.scale_denom = 8;
    for (unsigned int m = 1; m <= 8; ++m) {
      info.scale_num = m;
      jpeg_calc_output_dimensions(&info);
      if (info.output_width >= static_cast<JDIMENSION>(minWidth) && info.output_height >= static_cast<JDIMENSION>(minHeight))
        break;
    }
  }
  if (ok) {
    jpeg_calc_output_dimensions(&info);
    ok = StartJpegRows(info, profile.data, profileLength, start);
  }
  if (ok) {
    // Starting a progressive picture sets up all its blocks before the first progress report.
    if (TWorkCancellation::CalledOff()) JpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    JSAMPARRAY buffer = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                  info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
      JSAMPROW target = place ? place() : nullptr;
      if (!target) target = buffer[0];
      jpeg_read_scanlines(&info, &target, 1);
      row(target);
    }
    jpeg_finish_decompress(&info);
  }
  return ok;
}

// Colour conversion of a JPEG's rows to opaque BGRA: through an ICC profile to sRGB when one
// fits the picture, else CMYK by the colour manager (Adobe writes it inverted); the other rows
// come as BGRA already.
class JpegRowConverter {
 public:
  JpegRowConverter(const JpegHeader& header, std::string_view profile)
      : width_(header.width), components_(header.components), adobe_(header.adobe) {
    if (profile.empty() || components_ == 1) return;
    input_ = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    const bool fits = input_ && ((components_ == 4 && cmsGetColorSpace(input_) == cmsSigCmykData) ||
                                 (components_ == 3 && cmsGetColorSpace(input_) == cmsSigRgbData));
    if (!fits) return;
    srgb_ = cmsCreate_sRGBProfile();
    const cmsUInt32Number inputType = components_ == 4 ? (adobe_ ? TYPE_CMYK_8_REV : TYPE_CMYK_8) : TYPE_BGRA_8;
    transform_ = cmsCreateTransform(input_, inputType, srgb_, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
  }
  ~JpegRowConverter() {
    if (transform_) cmsDeleteTransform(transform_);
    if (srgb_) cmsCloseProfile(srgb_);
    if (input_) cmsCloseProfile(input_);
  }
  JpegRowConverter(const JpegRowConverter&) = delete;
  JpegRowConverter& operator=(const JpegRowConverter&) = delete;

  // Whether Convert must be given another row than the one it writes.
  bool NeedsTwoRows() const { return transform_ != nullptr; }
  // A CMYK pixel is read whole before it is written, so in and out may be the same row then.
  void Convert(const unsigned char* in, unsigned char* out) {
    if (transform_) {
      cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(width_));
      for (int x = 0; x < width_; ++x) out[4 * x + 3] = 255;
      return;
    }
    if (components_ != 4) {
      if (in != out) std::memcpy(out, in, static_cast<std::size_t>(width_) * 4);
      return;
    }
    for (int x = 0; x < width_; ++x) {
      const auto ink = [this](unsigned char v) { return (adobe_ ? 255 - v : v) / 255.0; };
      double r, g, b;
      manager_.CMYKToRGB(ink(in[4 * x]), ink(in[4 * x + 1]), ink(in[4 * x + 2]), ink(in[4 * x + 3]), r, g, b);
      out[4 * x] = ColorComponentByte(b), out[4 * x + 1] = ColorComponentByte(g), out[4 * x + 2] = ColorComponentByte(r);
      out[4 * x + 3] = 255;
    }
  }

 private:
  int width_, components_;
  bool adobe_;
  cmsHPROFILE input_ = nullptr, srgb_ = nullptr;
  cmsHTRANSFORM transform_ = nullptr;
  TPDFSimpleColorManager manager_;
};

}  // namespace

namespace {

// --- Reduction ------------------------------------------------------------------------------

// The one bits of each byte value: the processors we build for count them in a library call,
// and a page of a bitmap font counts the bits of every row of every glyph it reduces.
constexpr std::array<std::uint8_t, 256> kOneBits = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned byte = 0; byte < 256; ++byte) counts[byte] = static_cast<std::uint8_t>(std::popcount(byte));
  return counts;
}();

// Averages the rows of a sourceWidth × sourceHeight picture, given top to bottom as
// premultiplied BGRA, into the pixels of a smaller target surface: each target pixel is the
// mean of the source pixels that fall into it (a box filter).
class BoxReducer {
 public:
  BoxReducer(int sourceWidth, int sourceHeight, cairo_surface_t* target)
      : sourceHeight_(sourceHeight),
        target_(target),
        width_(cairo_image_surface_get_width(target)),
        height_(cairo_image_surface_get_height(target)),
        column_(static_cast<std::size_t>(sourceWidth)),
        columnCount_(static_cast<std::size_t>(width_)),
        sums_(static_cast<std::size_t>(width_) * 4) {
    for (int x = 0; x < sourceWidth; ++x) {
      const int t = static_cast<int>(static_cast<std::int64_t>(x) * width_ / sourceWidth);
      column_[static_cast<std::size_t>(x)] = t;
      ++columnCount_[static_cast<std::size_t>(t)];
    }
  }

  void AddRow(const std::uint8_t* bgra) {
    const int band = static_cast<int>(static_cast<std::int64_t>(row_) * height_ / sourceHeight_);
    if (band != band_) Flush();
    band_ = band;
    const std::size_t n = column_.size();
    for (std::size_t x = 0; x < n; ++x, bgra += 4) {
      std::uint64_t* sum = &sums_[static_cast<std::size_t>(column_[x]) * 4];
      sum[0] += bgra[0], sum[1] += bgra[1], sum[2] += bgra[2], sum[3] += bgra[3];
    }
    EndRow();
  }

  // A row of one-bit pixels, most significant bit first, in the two colours (premultiplied
  // BGRA) of zero and one bits; every row of a picture must come this way or the other.
  void AddBitRow(const std::uint8_t* bits, const std::uint8_t zero[4], const std::uint8_t one[4]) {
    const int band = static_cast<int>(static_cast<std::int64_t>(row_) * height_ / sourceHeight_);
    if (band != band_) Flush();
    band_ = band;
    std::copy(zero, zero + 4, zero_);
    std::copy(one, one + 4, one_);
    if (ones_.empty()) {
      ones_.resize(columnCount_.size());
      SplitBytes();
    }
    // A byte at a time, a column of it at a time: most bytes of a scan are all one colour, and
    // fall into one or a few columns.
    const std::size_t bytes = (column_.size() + 7) / 8;
    for (std::size_t i = 0; i < bytes; ++i) {
      const unsigned byte = bits[i];
      if (byte == 0) continue;
      for (std::uint32_t part = byteParts_[i]; part < byteParts_[i + 1]; ++part)
        ones_[parts_[part].column] += kOneBits[byte & parts_[part].mask];
    }
    EndRow();
  }

 private:
  // The parts of each byte of a bit row that fall into one target column: for byte i, parts
  // byteParts_[i] to byteParts_[i + 1] - 1, each a column and the mask of its bits (those beyond
  // the row's end in none).
  void SplitBytes() {
    const std::size_t n = column_.size();
    const std::size_t bytes = (n + 7) / 8;
    byteParts_.assign(bytes + 1, 0);
    parts_.clear();
    for (std::size_t i = 0; i < bytes; ++i) {
      byteParts_[i] = static_cast<std::uint32_t>(parts_.size());
      for (std::size_t k = 0; k < 8 && i * 8 + k < n; ++k) {
        const auto column = static_cast<std::uint32_t>(column_[i * 8 + k]);
        if (parts_.size() == byteParts_[i] || parts_.back().column != column) parts_.push_back({column, 0});
        parts_.back().mask |= 0x80u >> k;
      }
    }
    byteParts_[bytes] = static_cast<std::uint32_t>(parts_.size());
  }

  void EndRow() {
    ++rowsInBand_;
    if (++row_ == sourceHeight_) Flush();
  }

  void Flush() {
    if (rowsInBand_ == 0 || band_ < 0 || band_ >= height_) return;
    cairo_surface_flush(target_);
    std::uint8_t* out = cairo_image_surface_get_data(target_) +
                        static_cast<std::size_t>(band_) * static_cast<std::size_t>(cairo_image_surface_get_stride(target_));
    const bool twoColors = !ones_.empty();
    for (std::size_t x = 0; x < columnCount_.size(); ++x) {
      const std::uint64_t count = std::uint64_t{columnCount_[x]} * rowsInBand_;
      const std::uint32_t ones = twoColors ? std::exchange(ones_[x], 0u) : 0;
      if (count == 0) {
        std::fill(out + x * 4, out + x * 4 + 4, std::uint8_t{0});
        continue;
      }
      if (twoColors) {
        // The sums follow from how many pixels of the column were one bits; a pixel of one
        // colour only is that colour.
        if (ones == 0 || ones == count) {
          std::copy(ones ? one_ : zero_, (ones ? one_ : zero_) + 4, out + x * 4);
          continue;
        }
        for (std::size_t c = 0; c < 4; ++c) sums_[x * 4 + c] = ones * std::uint64_t{one_[c]} + (count - ones) * zero_[c];
      }
      const double inverse = Inverse(count);
      for (std::size_t c = 0; c < 4; ++c)
        out[x * 4 + c] = static_cast<std::uint8_t>(RoundedQuotient(sums_[x * 4 + c], count, inverse));
    }
    cairo_surface_mark_dirty(target_);
    std::fill(sums_.begin(), sums_.end(), 0);
    rowsInBand_ = 0;
  }

  // 1 / count, remembered for the few counts a picture has: a division for every channel of
  // every pixel would cost more than the rest of the reduction.
  double Inverse(std::uint64_t count) {
    for (const auto& [known, inverse] : inverses_)
      if (known == count) return inverse;
    const double inverse = 1.0 / static_cast<double>(count);
    inverses_[nextInverse_++ % inverses_.size()] = {count, inverse};
    return inverse;
  }
  // (sum + count / 2) / count, the rounded mean, by multiplying with inverse and correcting
  // the product's rounding.
  static std::uint64_t RoundedQuotient(std::uint64_t sum, std::uint64_t count, double inverse) {
    const std::uint64_t n = sum + count / 2;
    auto q = static_cast<std::uint64_t>(static_cast<double>(n) * inverse);
    if ((q + 1) * count <= n) ++q;
    else if (q * count > n) --q;
    return q;
  }

  int sourceHeight_;
  cairo_surface_t* target_;
  int width_, height_;
  std::vector<int> column_;                 // target column of each source column
  std::vector<std::uint32_t> columnCount_;  // source columns of each target column
  std::vector<std::uint64_t> sums_;  // a whole picture may fall into one pixel
  std::vector<std::uint32_t> ones_;         // one bits of each target column, for bit rows
  struct BytePart {
    std::uint32_t column;
    unsigned mask;
  };
  std::vector<BytePart> parts_;
  std::vector<std::uint32_t> byteParts_;
  std::uint8_t zero_[4] = {}, one_[4] = {};
  std::uint32_t rowsInBand_ = 0;
  int row_ = 0;
  int band_ = -1;
  std::array<std::pair<std::uint64_t, double>, 8> inverses_{};
  std::size_t nextInverse_ = 0;
};

// One row of palette (1, 4 or 8 bits) or direct (24 or 32 bits, blue first) pixels as opaque
// BGRA. Indexes beyond the palette are black.
void RowToBGRA(const std::uint8_t* in, int bits, int width, const TPaletteEntry* palette, std::size_t paletteSize,
               std::uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    if (bits == 24 || bits == 32) {
      const std::uint8_t* px = in + static_cast<std::size_t>(x) * (bits / 8);
      out[0] = px[0], out[1] = px[1], out[2] = px[2];
    } else {
      const unsigned index = bits == 1   ? in[x >> 3] >> (7 - (x & 7)) & 1
                             : bits == 4 ? in[x >> 1] >> ((x & 1) ? 0 : 4) & 0xF
                                         : in[x];
      const TPaletteEntry entry = index < paletteSize ? palette[index] : TPaletteEntry{};
      out[0] = entry.Blue, out[1] = entry.Green, out[2] = entry.Red;
    }
    out[3] = 255;
  }
}

std::uint32_t LittleEndian16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The parts of an uncompressed BMP file that the row reader needs.
struct BmpLayout {
  int width = 0, height = 0, bits = 0;
  bool topDown = false;
  std::size_t stride = 0, offset = 0;
  std::vector<TPaletteEntry> palette;
};

// false for anything but an uncompressed 1-, 4-, 8-, 24- or 32-bit file whose rows are all there.
bool ReadBmpLayout(std::string_view b, BmpLayout& layout) {
  if (b.size() < 54 || b.substr(0, 2) != "BM") return false;
  const std::uint32_t infoSize = LittleEndian32(b, 14);
  const auto width = static_cast<std::int32_t>(LittleEndian32(b, 18));
  const auto height = static_cast<std::int32_t>(LittleEndian32(b, 22));
  const std::uint32_t bits = LittleEndian16(b, 28);
  if (infoSize < 40 || LittleEndian32(b, 30) != 0 || width <= 0 || height == 0 || height == INT32_MIN) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  layout.width = width;
  layout.topDown = height < 0;
  layout.height = height < 0 ? -height : height;
  layout.bits = static_cast<int>(bits);
  if (!ImageSizeAllowed(layout.width, layout.height)) return false;
  layout.stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  layout.offset = LittleEndian32(b, 10);
  if (layout.offset > b.size() || layout.stride * static_cast<std::size_t>(layout.height) > b.size() - layout.offset)
    return false;
  if (bits <= 8) {
    std::size_t colors = LittleEndian32(b, 46);
    if (colors == 0 || colors > (1u << bits)) colors = 1u << bits;
    const std::size_t at = 14 + static_cast<std::size_t>(infoSize);
    if (at > b.size() || colors * 4 > b.size() - at) return false;
    for (std::size_t i = 0; i < colors; ++i) {
      const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(b[at + i * 4 + k]); };
      layout.palette.push_back({byte(0), byte(1), byte(2), byte(3)});
    }
  }
  return true;
}

cairo_surface_t* ReduceBMP(std::string_view b, int width, int height) {
  BmpLayout layout;
  if (!ReadBmpLayout(b, layout)) return nullptr;
  cairo_surface_t* target = NewSurface(std::clamp(width, 1, layout.width), std::clamp(height, 1, layout.height));
  if (!target) return nullptr;
  BoxReducer reducer(layout.width, layout.height, target);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width) * 4);
  // The two colours of a one-bit picture, as RowToBGRA gives them.
  std::uint8_t colors[8];
  const std::uint8_t bitPairs[1] = {0x40};
  RowToBGRA(bitPairs, 1, 2, layout.palette.data(), layout.palette.size(), colors);
  for (int y = 0; y < layout.height; ++y) {
    // A page called off stops between rows: the picture is then not drawn.
    if (TWorkCancellation::CalledOff()) {
      cairo_surface_destroy(target);
      return nullptr;
    }
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    const auto* in = reinterpret_cast<const std::uint8_t*>(b.data() + layout.offset + layout.stride * static_cast<std::size_t>(stored));
    if (layout.bits == 1) {
      reducer.AddBitRow(in, colors, colors + 4);
      continue;
    }
    RowToBGRA(in, layout.bits, layout.width, layout.palette.data(), layout.palette.size(), row.data());
    reducer.AddRow(row.data());
  }
  return target;
}

struct PngInput {
  std::string_view bytes;
  std::size_t position = 0;
};

void PngReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (input->bytes.size() - input->position < length) png_error(png, "data end early");
  std::memcpy(out, input->bytes.data() + input->position, length);
  input->position += length;
}

void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

// Reads the PNG rows into reducer; false for damaged data. Everything with a destructor lives
// in the caller, so the jump back from libpng's error handler skips none.
bool ReadPngRows(png_structp png, png_infop info, BoxReducer& reducer, std::uint8_t* row, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (static_cast<int>(png_get_image_width(png, info)) != width ||
      static_cast<int>(png_get_image_height(png, info)) != height ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
    return false;
  if (png_get_bit_depth(png, info) == 1 && png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA) {
    // One-bit rows, two colours: the rows are counted as they are, not expanded.
    std::uint8_t colors[2][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      if (!png_get_PLTE(png, info, &palette, &entries) || entries < 1) return false;
      for (int i = 0; i < 2; ++i) {
        const png_color c = palette[std::min(i, entries - 1)];
        colors[i][0] = c.blue, colors[i][1] = c.green, colors[i][2] = c.red;
      }
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p grayKey = nullptr;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &grayKey)) {
      for (int i = 0; i < 2; ++i) {
        std::uint8_t alpha = 255;
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) alpha = i < alphaCount ? alphas[i] : 255;
        else if (grayKey && grayKey->gray == i) alpha = 0;
        colors[i][3] = alpha;
        for (int c = 0; c < 3; ++c) colors[i][c] = static_cast<std::uint8_t>((colors[i][c] * alpha + 127) / 255);
      }
    }
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (static_cast<std::size_t>(width) + 7) / 8) return false;
    for (int y = 0; y < height; ++y) {
      if (TWorkCancellation::CalledOff()) return false;
      png_read_row(png, row, nullptr);
      reducer.AddBitRow(row, colors[0], colors[1]);
    }
    return true;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) return false;
  for (int y = 0; y < height; ++y) {
    if (TWorkCancellation::CalledOff()) return false;
    png_read_row(png, row, nullptr);
    // Cairo's pixels are premultiplied.
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
      if (px[3] != 255)
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[c] * px[3] + 127) / 255);
    }
    reducer.AddRow(row);
  }
  return true;
}

cairo_surface_t* ReducePNG(std::string_view b, int width, int height) {
  int w = 0, h = 0;
  if (!ImageStreamSize(b, w, h) || b.substr(0, 4) != "\x89PNG") return nullptr;
  cairo_surface_t* target = NewSurface(std::clamp(width, 1, w), std::clamp(height, 1, h));
  if (!target) return nullptr;
  BoxReducer reducer(w, h, target);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
  PngInput input{b};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool read = false;
  if (png && info) {
    png_set_read_fn(png, &input, PngReadBytes);
    read = ReadPngRows(png, info, reducer, row.data(), w, h);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!read) {
    cairo_surface_destroy(target);
    return nullptr;
  }
  return target;
}

}  // namespace

bool ImageStreamSize(std::string_view bytes, int& width, int& height) {
  if (bytes.size() >= 24 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
      bytes.substr(12, 4) == "IHDR") {
    const std::uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    if (!ImageSizeAllowed(w, h) || w > 32767 || h > 32767) return false;
    width = static_cast<int>(w), height = static_cast<int>(h);
    return true;
  }
  BmpLayout layout;
  if (!ReadBmpLayout(bytes, layout)) return false;
  width = layout.width, height = layout.height;
  return true;
}

cairo_surface_t* LoadImageStreamReduced(std::string_view bytes, int width, int height) {
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return ReduceBMP(bytes, width, height);
  return ReducePNG(bytes, width, height);
}

cairo_surface_t* ReduceSurface(cairo_surface_t* surface, int width, int height) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  cairo_surface_t* target = NewSurface(std::clamp(width, 1, std::max(w, 1)), std::clamp(height, 1, std::max(h, 1)));
  if (!target || w <= 0 || h <= 0) return target;
  BoxReducer reducer(w, h, target);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  for (int y = 0; y < h; ++y) {
    if (TWorkCancellation::CalledOff()) {
      cairo_surface_destroy(target);
      return nullptr;
    }
    reducer.AddRow(data + stride * static_cast<std::size_t>(y));
  }
  return target;
}

cairo_surface_t* SurfaceFromBitRows(int width, int height, int bits, const std::uint8_t colors[2][4],
                                    const TBitRowReader& read, int targetWidth, int targetHeight) {
  if (!ImageSizeAllowed(width, height) || width <= 0 || height <= 0 || (bits != 1 && bits != 32)) return nullptr;
  cairo_surface_t* target = NewSurface(std::clamp(targetWidth, 1, width), std::clamp(targetHeight, 1, height));
  if (!target) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(target);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(target));
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  bool whole = false;
  try {
    if (w == width && h == height) {
    int y = 0;
    whole = read([&](const std::uint8_t* row) {
      if (y >= height) return;
      std::uint8_t* out = data + stride * static_cast<std::size_t>(y++);
      if (bits == 32) {
        std::memcpy(out, row, 4 * static_cast<std::size_t>(width));
        return;
      }
      for (int x = 0; x < width; ++x, out += 4) std::memcpy(out, colors[row[x >> 3] >> (7 - (x & 7)) & 1], 4);
    });
    cairo_surface_mark_dirty(target);
  } else {
    BoxReducer reducer(width, height, target);
    whole = read([&](const std::uint8_t* row) {
      if (bits == 32) reducer.AddRow(row);
      else reducer.AddBitRow(row, colors[0], colors[1]);
    });
  }
  } catch (...) {
    cairo_surface_destroy(target);
    throw;
  }
  if (!whole) {
    // The picture turned out all zero bits.
    cairo_surface_flush(target);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memcpy(data + stride * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x), colors[0], 4);
    cairo_surface_mark_dirty(target);
  }
  return target;
}

cairo_surface_t* LoadJpegStream(std::string_view bytes, bool colorManaged, std::string_view profile, int targetWidth,
                                int targetHeight, int decoded[2], cairo_format_t format) {
  if (decoded) decoded[0] = decoded[1] = 0;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> target(nullptr, cairo_surface_destroy);
  std::unique_ptr<JpegRowConverter> converter;
  std::unique_ptr<BoxReducer> reducer;
  std::vector<unsigned char> reducedRow;
  unsigned char* pixels = nullptr;
  std::size_t stride = 0;
  const bool whole = ReadJpegRows(
      bytes, targetWidth, targetHeight,
      [&](const JpegHeader& header) {
        converter = std::make_unique<JpegRowConverter>(
            header, colorManaged ? (profile.empty() ? header.profile : profile) : std::string_view());
        int w = targetWidth > 0 ? std::clamp(targetWidth, 1, header.width) : header.width;
        int h = targetHeight > 0 ? std::clamp(targetHeight, 1, header.height) : header.height;
        // Within twice the target the drawing's own filter gives the better picture: a box
        // filter of so few pixels a bin takes one or two of them by turns.
        if (2 * w > header.width && 2 * h > header.height) w = header.width, h = header.height;
        target.reset(NewSurface(w, h, format));
        if (!target) return false;
        if (decoded) decoded[0] = header.width, decoded[1] = header.height;
        if (w != header.width || h != header.height) {
          reducer = std::make_unique<BoxReducer>(header.width, header.height, target.get());
          reducedRow.resize(static_cast<std::size_t>(header.width) * 4);
          return true;
        }
        cairo_surface_flush(target.get());
        pixels = cairo_image_surface_get_data(target.get());
        stride = static_cast<std::size_t>(cairo_image_surface_get_stride(target.get()));
        return true;
      },
      [&]() -> unsigned char* { return reducer || converter->NeedsTwoRows() ? nullptr : pixels; },
      [&](unsigned char* row) {
        if (reducer) {
          converter->Convert(row, reducedRow.data());
          reducer->AddRow(reducedRow.data());
          return;
        }
        converter->Convert(row, pixels);
        pixels += stride;
      });
  if (!whole) return nullptr;
  if (!reducer) cairo_surface_mark_dirty(target.get());
  return target.release();
}

bool JpegStreamSize(std::string_view bytes, int& width, int& height) {
  width = height = 0;
  ReadJpegRows(bytes, 0, 0,
               [&](const JpegHeader& header) {
                 width = header.width, height = header.height;
                 return false;
               },
               nullptr, [](unsigned char*) {});
  return width > 0 && height > 0;
}

cairo_surface_t* LoadImageStream(std::string_view bytes, bool colorManaged) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return LoadPNG(bytes, colorManaged);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return LoadBMP(bytes);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return LoadJpegStream(bytes, colorManaged, {}, 0, 0, nullptr, CAIRO_FORMAT_ARGB32);
  return nullptr;
}

cairo_surface_t* SurfaceFromBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  cairo_surface_t* s = NewSurface(bitmap.Width(), bitmap.Height());
  if (!s) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const TPixelFormat format = bitmap.PixelFormat();
  const int bits = format == TPixelFormat::pf24bit   ? 24
                   : format == TPixelFormat::pf32bit ? 32
                   : format == TPixelFormat::pf8bit  ? 8
                                                     : 1;
  const auto& palette = bitmap.Palette();
  for (int y = 0; y < bitmap.Height(); ++y)
    RowToBGRA(bitmap.ScanLine(y), bits, bitmap.Width(), palette.data(), palette.size(),
              data + static_cast<std::size_t>(y) * stride);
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
