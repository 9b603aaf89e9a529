/*
 * Holds a picture as top-down rows, each padded to a multiple of 4 bytes, in one byte vector, with
 * a palette for the 1- and 8-bit formats. Allocate is the one place that sets the size, stride,
 * pixels and palette, and every other way of making a bitmap goes through it. SetPixelFormat and
 * LoadFromStream build a separate bitmap and move it in only at the end, so a throw or a
 * cancellation partway leaves the old bitmap as it was. Colours travel as red + 256 green + 65536
 * blue, while the pixels store blue, green, red. FileBytes writes rows bottom-up as BMP does, and
 * LoadFromStream turns them back into top-down order.
 */
#include "pdflib/image/Bitmap.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {

namespace {

// Sizes of the BMP file header and of the 40-byte info header written here; a longer info header
// can still be read.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Little-endian: the low byte goes first, and PutLE32 writes the low 16-bit half and then the high
// half.
void PutLE16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLE32(std::string& out, std::uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

std::uint32_t GetLE16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::uint32_t GetLE32(const std::uint8_t* p) {
  return GetLE16(p) | (static_cast<std::uint32_t>(GetLE16(p + 2)) << 16);
}

// Rows are rounded up to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 = 8 words =
// 32 bytes, and at 1 bit gives (10 + 31) / 32 = 1 word = 4 bytes.
std::size_t StrideFor(int width, int bits) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// Two entries give black (0) and white (255); 256 entries give level i for entry i, so an 8-bit
// pixel's byte is its gray level.
std::vector<TPaletteEntry> GrayRamp(int entries) {
  std::vector<TPaletteEntry> palette(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint8_t>(entries == 2 ? i * 255 : i);
    palette[static_cast<std::size_t>(i)] = {level, level, level, 0};
  }
  return palette;
}

// The weights 77 + 150 + 29 sum to 256, and the added 128 rounds to the nearest level, so white
// gives (255 * 256 + 128) >> 8 = 255.
std::uint8_t GrayLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return static_cast<std::uint8_t>((red * 77 + green * 150 + blue * 29 + 128) >> 8);
}

}  // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat format) { Allocate(width, height, format); }

// A value outside the enumeration counts as 24 bits.
int TBitmap::BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
  }
  return 24;
}

// Zero-area sizes skip the limit check; they get a stride but no pixel bytes, so width 0 and
// height 5 gives stride 0 and 0 bytes.
void TBitmap::Allocate(int width, int height, TPixelFormat format) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width > 0 && height > 0 && !ImageSizeAllowed(width, height))
    throw std::length_error("bitmap size beyond the image size limit");
  const int bits = BitsPerPixel(format);
  // A large picture's memory is cleared a piece at a time: touching its pages the first time is
  // what costs, and a page called off stops between pieces.
  const std::size_t bytes = StrideFor(width, bits) * static_cast<std::size_t>(height);
  // Each piece is 8 MiB. The first piece is never preceded by a check, so a bitmap up to 8 MiB
  // never checks for cancellation here.
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  std::vector<std::uint8_t> pixels;
  // Reserving the whole size first keeps each resize within capacity, so the piece loop never
  // reallocates.
  pixels.reserve(bytes);
  while (pixels.size() < bytes) {
    if (!pixels.empty()) TWorkCancellation::Check();
    pixels.resize(std::min(bytes, pixels.size() + kPiece));  // within the capacity: never moved
  }
  // The members change only once the buffer is complete, so a cancellation throw from the loop
  // leaves the bitmap unchanged.
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = StrideFor(width, bits);
  pixels_ = std::move(pixels);
  if (format == TPixelFormat::pf1bit)
    palette_ = GrayRamp(2);
  else if (format == TPixelFormat::pf8bit)
    palette_ = GrayRamp(256);
  else
    palette_.clear();
}

// The palette is copied before Allocate, because Allocate replaces it with a gray ramp. The copy
// is restored only when the format uses a palette and the old palette had entries.
void TBitmap::SetSize(int width, int height) {
  std::vector<TPaletteEntry> keep = palette_;
  const bool paletted = format_ == TPixelFormat::pf1bit || format_ == TPixelFormat::pf8bit;
  Allocate(width, height, format_);
  if (paletted && !keep.empty()) palette_ = std::move(keep);
}

// Each row starts stride_ bytes after the previous one; rows outside 0..height-1 give nullptr.
std::uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= height_) return nullptr;
  return pixels_.data() + static_cast<std::size_t>(y) * stride_;
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) return nullptr;
  return pixels_.data() + static_cast<std::size_t>(y) * stride_;
}

// A 1-bit pixel is read from the byte's high bit first: x = 10 reads bit 5 of byte 1. An index
// beyond the palette gives 0.
std::uint32_t TBitmap::PixelColor(int x, int y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  const std::uint8_t* row = ScanLine(y);
  auto fromEntry = [this](std::size_t index) -> std::uint32_t {
    if (index >= palette_.size()) return 0;
    const TPaletteEntry& e = palette_[index];
    return e.Red | (e.Green << 8) | (static_cast<std::uint32_t>(e.Blue) << 16);
  };
  switch (format_) {
    case TPixelFormat::pf1bit: return fromEntry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case TPixelFormat::pf8bit: return fromEntry(row[x]);
    case TPixelFormat::pf24bit: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      return p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
    }
    case TPixelFormat::pf32bit: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      return p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
    }
  }
  return 0;
}

// True-colour pixels take the colour directly, and a 32-bit pixel's fourth byte is left untouched.
// Palette pixels take the entry with the smallest squared RGB distance; on a tie the first such
// entry wins. An empty palette gives index 0.
void TBitmap::SetPixelColor(int x, int y, std::uint32_t color) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  const auto red = static_cast<std::uint8_t>(color & 0xFF);
  const auto green = static_cast<std::uint8_t>((color >> 8) & 0xFF);
  const auto blue = static_cast<std::uint8_t>((color >> 16) & 0xFF);
  std::uint8_t* row = ScanLine(y);
  if (format_ == TPixelFormat::pf24bit || format_ == TPixelFormat::pf32bit) {
    std::uint8_t* p = row + static_cast<std::size_t>(x) * (format_ == TPixelFormat::pf24bit ? 3 : 4);
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    return;
  }
  std::size_t best = 0;
  int bestDistance = -1;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const TPaletteEntry& e = palette_[i];
    const int d = (e.Red - red) * (e.Red - red) + (e.Green - green) * (e.Green - green) +
                  (e.Blue - blue) * (e.Blue - blue);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (format_ == TPixelFormat::pf8bit) {
    row[x] = static_cast<std::uint8_t>(best);
  } else {
    // Only the low bit of the chosen index is stored: the pixel's bit is set for an odd index and
    // cleared for an even one.
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    row[x >> 3] = static_cast<std::uint8_t>(best & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
  }
}

// The new bitmap starts zeroed with a default gray ramp, so the old palette is not carried over.
// For 1 bit, only light pixels (gray level 128 or more) set their bit and the rest stay at entry
// 0, black. For 8 bits, each pixel's gray level is its index into the ramp.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  TBitmap converted(width_, height_, format);
  for (int y = 0; y < height_; ++y) {
    // A large picture's conversion is a long loop of its own; called off, the bitmap stays as it was.
    TWorkCancellation::Check();
    std::uint8_t* out = converted.ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t c = PixelColor(x, y);
      const auto red = static_cast<std::uint8_t>(c & 0xFF);
      const auto green = static_cast<std::uint8_t>((c >> 8) & 0xFF);
      const auto blue = static_cast<std::uint8_t>((c >> 16) & 0xFF);
      switch (format) {
        case TPixelFormat::pf1bit:
          if (GrayLevel(blue, green, red) >= 128) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
          break;
        case TPixelFormat::pf8bit: out[x] = GrayLevel(blue, green, red); break;
        case TPixelFormat::pf24bit:
        case TPixelFormat::pf32bit: {
          std::uint8_t* p = out + static_cast<std::size_t>(x) * (format == TPixelFormat::pf24bit ? 3 : 4);
          p[0] = blue;
          p[1] = green;
          p[2] = red;
          break;
        }
      }
    }
  }
  *this = std::move(converted);
}

// The whole file is built in memory and written at once; the result is true only when every byte
// was written.
bool TBitmap::SaveToStream(ByteStream& stream) const {
  const std::string out = FileBytes();
  return stream.Write(out.data(), out.size()) == out.size();
}

// The pixels start after both headers and the palette: an 8-bit bitmap with 256 entries gives 14 +
// 40 + 1024 = 1078.
std::string TBitmap::FileBytes() const {
  const int bits = BitsPerPixel();
  const std::size_t paletteBytes = palette_.size() * 4;
  const std::size_t imageBytes = stride_ * static_cast<std::size_t>(height_);
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
  std::string out;
  out.reserve(offset + imageBytes);
  out += "BM";
  PutLE32(out, static_cast<std::uint32_t>(offset + imageBytes));
  PutLE32(out, 0);
  PutLE32(out, static_cast<std::uint32_t>(offset));
  PutLE32(out, kInfoHeaderSize);
  PutLE32(out, static_cast<std::uint32_t>(width_));
  PutLE32(out, static_cast<std::uint32_t>(height_));  // positive: rows bottom-up
  PutLE16(out, 1);
  PutLE16(out, static_cast<std::uint32_t>(bits));
  PutLE32(out, 0);  // BI_RGB
  PutLE32(out, static_cast<std::uint32_t>(imageBytes));
  // 3780 pixels per metre is 96 pixels per inch.
  PutLE32(out, 3780);  // 96 DPI
  PutLE32(out, 3780);
  // The colours-used field is the palette's own size, which is 0 for true colour.
  PutLE32(out, static_cast<std::uint32_t>(palette_.size()));
  PutLE32(out, 0);
  for (const TPaletteEntry& e : palette_) {
    out += static_cast<char>(e.Blue);
    out += static_cast<char>(e.Green);
    out += static_cast<char>(e.Red);
    out += static_cast<char>(e.Reserved);
  }
  // The last row is written first, matching the positive height above; cancellation is checked on
  // rows whose index is a multiple of 256.
  for (int y = height_ - 1; y >= 0; --y) {
    if (y % 256 == 0) TWorkCancellation::Check();
    out.append(reinterpret_cast<const char*>(ScanLine(y)), stride_);
  }
  return out;
}

// The bitmap is emptied first, so every false return leaves it empty. Seeks are made relative to
// the stream position at entry, so a BMP can sit inside a larger stream.
bool TBitmap::LoadFromStream(ByteStream& stream) {
  *this = TBitmap();
  std::array<std::uint8_t, kFileHeaderSize + kInfoHeaderSize> header{};
  const std::int64_t start = stream.GetPosition();
  if (stream.Read(header.data(), header.size()) != header.size()) return false;
  if (header[0] != 'B' || header[1] != 'M') return false;
  const std::uint32_t dataOffset = GetLE32(&header[10]);
  const std::uint32_t infoSize = GetLE32(&header[14]);
  if (infoSize < kInfoHeaderSize) return false;
  const auto width = static_cast<std::int32_t>(GetLE32(&header[18]));
  const auto rawHeight = static_cast<std::int32_t>(GetLE32(&header[22]));
  const std::uint32_t bits = GetLE16(&header[28]);
  const std::uint32_t compression = GetLE32(&header[30]);
  std::uint32_t colorsUsed = GetLE32(&header[46]);
  // INT32_MIN is refused because negating it to get a top-down height would overflow.
  if (compression != 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const std::int32_t height = topDown ? -rawHeight : rawHeight;
  if (!ImageSizeAllowed(width, height)) return false;
  TPixelFormat format;
  switch (bits) {
    case 1: format = TPixelFormat::pf1bit; break;
    // A 4-bit picture is widened to one palette index per byte.
    case 4:
    case 8: format = TPixelFormat::pf8bit; break;
    case 24: format = TPixelFormat::pf24bit; break;
    case 32: format = TPixelFormat::pf32bit; break;
    default: return false;
  }
  std::vector<TPaletteEntry> palette;
  if (bits <= 8) {
    // A colours-used count of 0, or one above 2^bits, means the full table. The table follows the
    // info header at whatever size that header declares.
    const std::uint32_t maxColors = 1u << bits;
    if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(colorsUsed) * 4);
    if (stream.Seek(start + kFileHeaderSize + infoSize, SeekOrigin::Beginning) < 0 ||
        stream.Read(raw.data(), raw.size()) != raw.size())
      return false;
    palette.resize(colorsUsed);
    for (std::size_t i = 0; i < colorsUsed; ++i)
      palette[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]};
  }
  // The file's stride comes from its own bit depth: 4-bit width 5 gives 4 bytes per row, while the
  // 8-bit bitmap's stride is 8.
  const std::size_t fileStride = StrideFor(width, static_cast<int>(bits));
  std::vector<std::uint8_t> rows(fileStride * static_cast<std::size_t>(height));
  if (stream.Seek(start + dataOffset, SeekOrigin::Beginning) < 0 ||
      stream.Read(rows.data(), rows.size()) != rows.size())
    return false;
  TWorkCancellation::Check();
  TBitmap loaded(width, height, format);
  if (!palette.empty()) {
    // An 8-bit palette is padded with black entries up to 256, so that any stored byte indexes
    // inside the palette.
    if (format == TPixelFormat::pf8bit) palette.resize(256);
    loaded.palette_ = std::move(palette);
  }
  for (std::int32_t y = 0; y < height; ++y) {
    if (y % 256 == 0) TWorkCancellation::Check();
    // A bottom-up file stores the last row first, so row y is read from row height - 1 - y.
    const std::uint8_t* in = rows.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * fileStride;
    std::uint8_t* out = loaded.ScanLine(y);
    // Each byte holds two pixels, high nibble first: x = 3 reads the low nibble of byte 1.
    if (bits == 4) {
      for (std::int32_t x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(x & 1 ? in[x >> 1] & 0x0F : in[x >> 1] >> 4);
    } else {
      // Copying the smaller of the two strides stays inside both buffers.
      std::copy_n(in, std::min(fileStride, loaded.stride_), out);
    }
  }
  *this = std::move(loaded);
  // The loaded bitmap was moved in just above, only after every row was copied.
  return true;
}

}  // namespace orvane::pdf
