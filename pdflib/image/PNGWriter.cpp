/*
 * Writes PNG files in three forms: 8-bit RGB or RGBA from a TBitmap with an optional alpha mask
 * and ICC profile, 8-bit RGB from 32-bit pixel words, and 1-bit palette images. The RGB paths
 * share WriteRGBPNG, which deflates rows one at a time as a callback fills them and then writes
 * the signature and chunks straight to the stream. The two-colour path builds the whole file in
 * memory with AppendChunk. All chunk CRCs come from one table computed at compile time. A
 * TPNGWriter is set up with SetAlpha and SetICCProfile before SaveToStream, which reads the alpha
 * through AlphaAt.
 */
#include "pdflib/image/PNGWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <zlib.h>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/filters/Flate.h"

namespace orvane::pdf {

namespace {

// The standard CRC-32 table (reflected polynomial 0xEDB88320) that PNG chunk CRCs use.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutBE32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// Appends length, type, data and CRC; the type is cut or padded with spaces to 4 bytes, and the
// CRC covers type and data but not the length.
void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  std::string typeAndData(type.substr(0, 4));
  typeAndData.resize(4, ' ');
  typeAndData.append(data);
  PutBE32(out, static_cast<std::uint32_t>(data.size()));
  out += typeAndData;
  PutBE32(out, PNGCrc32(typeAndData));
}

// Index into a dimension of size from one of size imageSize, as the PNG alpha sampling does.
std::size_t Sample(std::int64_t position, std::int64_t imageSize, std::int64_t size) {
  // Maps end point to end point: position 0 goes to 0 and imageSize-1 to size-1. For an image 100
  // wide and a mask 50 wide, x = 50 gives 49*50/99 = 24; a one-pixel image always samples index 0.
  if (imageSize <= 1) return 0;
  return static_cast<std::size_t>((size - 1) * position / (imageSize - 1));
}

std::uint32_t Crc32Update(std::uint32_t c, std::string_view bytes) {
  // The running CRC without PNG's initial and final inversion, so a CRC can be built over separate
  // pieces; WriteChunk applies both inversions.
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c;
}

// Writes one chunk straight to the stream, without gathering type and data in one piece.
bool WriteChunk(ByteStream& stream, std::string_view type, std::string_view data) {
  std::string head;
  PutBE32(head, static_cast<std::uint32_t>(data.size()));
  head.append(type.substr(0, 4));
  std::string tail;
  // The CRC runs over the type and then the data, giving the same value AppendChunk gets from one
  // joined string.
  PutBE32(tail, Crc32Update(Crc32Update(0xFFFFFFFFu, type.substr(0, 4)), data) ^ 0xFFFFFFFFu);
  // True only when all three writes complete.
  return stream.Write(head.data(), head.size()) == head.size() &&
         stream.Write(data.data(), data.size()) == data.size() && stream.Write(tail.data(), tail.size()) == tail.size();
}

// An 8-bit RGB (or RGBA) PNG file: fillRow(y, out) puts row y's samples at out. Rows are
// compressed as they are made, so that a page needs no second full-size copy of itself; the
// compressed data still goes out as one IDAT chunk.
template <class FillRow>
bool WriteRGBPNG(int width, int height, bool alpha, int dpi, std::string_view compressedProfile, ByteStream& stream,
                 FillRow&& fillRow) {
  std::string header;
  // IHDR: width, height, bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter
  // and interlace methods 0.
  PutBE32(header, static_cast<std::uint32_t>(width));
  PutBE32(header, static_cast<std::uint32_t>(height));
  header += '\x08';
  header += static_cast<char>(alpha ? 6 : 2);
  header.append(3, '\0');
  // Inches to metres, plus 1: dpi 96 gives 960000/254 + 1 = 3780 per metre, which PNGReader turns
  // back into 96; the unit byte 1 below means metres.
  const std::int64_t perMetre = std::clamp<std::int64_t>(std::int64_t{dpi} * 10000 / 254 + 1, 0, 0x7FFFFFFF);
  std::string physical;
  PutBE32(physical, static_cast<std::uint32_t>(perMetre));
  PutBE32(physical, static_cast<std::uint32_t>(perMetre));
  physical += '\x01';

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  // One filter byte plus 3 or 4 bytes per pixel; fillRow writes from row.data() + 1, so the filter
  // byte stays 0.
  const std::size_t rowBytes = 1 + (alpha ? 4 : 3) * static_cast<std::size_t>(std::max(width, 0));
  std::vector<std::uint8_t> row(rowBytes, 0);  // filter byte 0: no filter
  std::string compressed;
  unsigned char out[65536];
  bool ok = true;
  // Drains deflate into the 64 KiB buffer, repeating while the buffer fills, and for Z_FINISH
  // until the stream ends; Z_BUF_ERROR only means no progress was possible and counts as success.
  auto pump = [&](int flush) {
    int r = Z_OK;
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      r = deflate(&z, flush);
      compressed.append(reinterpret_cast<const char*>(out), sizeof out - z.avail_out);
    } while (r == Z_OK && (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END)));
    return r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR;
  };
  // A large picture's encoding stops between rows once the page is called off.
  for (int y = 0; y < height && ok && !TWorkCancellation::CalledOff(); ++y) {
    fillRow(y, row.data() + 1);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    ok = pump(Z_NO_FLUSH);
  }
  ok = ok && pump(Z_FINISH);
  deflateEnd(&z);
  // Runs after deflateEnd, so the zlib state is already released whatever Check does for a
  // called-off page.
  TWorkCancellation::Check();
  if (!ok) return false;

  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // Nothing is written until compression has succeeded; the order is signature, IHDR, pHYs, iCCP
  // when a profile is set, IDAT, IEND.
  if (stream.Write(kSignature, 8) != 8) return false;
  if (!WriteChunk(stream, "IHDR", header) || !WriteChunk(stream, "pHYs", physical)) return false;
  if (!compressedProfile.empty()) {
    // iCCP data: a profile name, its terminating zero, compression method 0, then the already
    // deflated profile.
    std::string profile("ODRProfile");
    profile += '\0';
    profile += '\0';
    profile += compressedProfile;
    if (!WriteChunk(stream, "iCCP", profile)) return false;
  }
  return WriteChunk(stream, "IDAT", compressed) && WriteChunk(stream, "IEND", {});
}

}  // namespace

std::uint32_t PNGCrc32(std::string_view bytes) {
  // Standard CRC-32: start at all ones and invert at the end.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

TPNGWriter::TPNGWriter(const TBitmap& bitmap) : Image(bitmap) {
  // Forced to 24 bits so each scan line holds 3 bytes per pixel, which SaveToStream reads in blue,
  // green, red order.
  Image.SetPixelFormat(TPixelFormat::pf24bit);
}

void TPNGWriter::SetAlpha(const TBitmap& mask, bool invert) {
  // An empty mask leaves HasAlpha as it was.
  if (mask.Empty()) return;
  TBitmap copy = mask;
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  AlphaWidth = copy.Width();
  AlphaHeight = copy.Height();
  AlphaRows.resize(static_cast<std::size_t>(AlphaWidth) * static_cast<std::size_t>(AlphaHeight));
  for (int y = 0; y < AlphaHeight; ++y) {
    const std::uint8_t* row = copy.ScanLine(y);
    std::uint8_t* out = AlphaRows.data() + static_cast<std::size_t>(y) * AlphaWidth;
    for (int x = 0; x < AlphaWidth; ++x) {
      // Each mask pixel's first byte becomes its alpha, inverted on request so that 0 becomes 255.
      const std::uint8_t blue = row[static_cast<std::size_t>(x) * 3];
      out[x] = invert ? static_cast<std::uint8_t>(255 - blue) : blue;
    }
  }
  HasAlpha = true;
}

void TPNGWriter::SetICCProfile(std::string_view profile) {
  // Stored deflated, the form iCCP needs; an empty profile clears it, so no iCCP chunk is written.
  ICCProfile = profile.empty() ? std::string() : DeflateString(profile);
}

std::uint8_t TPNGWriter::AlphaAt(int x, int y) const {
  // A mask the same size as the image is read pixel for pixel; a mask of another size is scaled
  // through Sample.
  const std::size_t column = AlphaWidth == Image.Width() ? static_cast<std::size_t>(x)
                                                         : Sample(x, Image.Width(), AlphaWidth);
  const std::size_t row = AlphaHeight == Image.Height() ? static_cast<std::size_t>(y)
                                                        : Sample(y, Image.Height(), AlphaHeight);
  return AlphaRows[row * static_cast<std::size_t>(AlphaWidth) + column];
}

bool TPNGWriter::SaveToStream(ByteStream& stream) const {
  const int width = Image.Width();
  return WriteRGBPNG(width, Image.Height(), HasAlpha, DPI, ICCProfile, stream, [&](int y, std::uint8_t* out) {
    const std::uint8_t* in = Image.ScanLine(y);
    if (HasAlpha) {
      for (int x = 0; x < width; ++x, in += 3, out += 4) {
        // Scan lines are blue, green, red; PNG wants red, green, blue.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = AlphaAt(x, y);
      }
    } else {
      for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  });
}

bool SaveXRGBWordsPNG(const std::uint8_t* pixels, int width, int height, std::size_t stride, int dpi,
                      ByteStream& stream) {
  // Nothing is written without pixels or with an empty size.
  if (!pixels || width <= 0 || height <= 0) return false;
  return WriteRGBPNG(width, height, false, dpi, {}, stream, [&](int y, std::uint8_t* out) {
    // stride is the byte distance between rows and may exceed 4*width.
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, out += 3) {
      std::uint32_t word;
      // Each pixel is a 32-bit word read in host byte order, with memcpy so no alignment is
      // needed: bits 16-23 are red, 8-15 green, 0-7 blue, and the top byte is dropped.
      std::memcpy(&word, row + 4 * static_cast<std::size_t>(x), 4);
      out[0] = static_cast<std::uint8_t>(word >> 16);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word);
    }
  });
}

bool SaveTwoColorPNG(const TBitmap& bitmap, ByteStream& stream, bool fast) {
  // Only 1-bit bitmaps with at least two palette entries are written; anything else returns false.
  if (bitmap.PixelFormat() != TPixelFormat::pf1bit || bitmap.Empty() || bitmap.Palette().size() < 2) return false;
  const int width = bitmap.Width(), height = bitmap.Height();
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  // Each row goes to zlib as it is, after its filter byte 0: a scan is not copied whole.
  std::string row(rowBytes + 1, '\0');
  // Each of the height pieces is filter byte 0 followed by the row's packed bits, copied into one
  // reused buffer.
  const std::string idat = DeflatePieces(static_cast<std::size_t>(height), [&](std::size_t y) {
    std::memcpy(row.data() + 1, bitmap.ScanLine(static_cast<int>(y)), rowBytes);
    return std::string_view(row);
  }, fast);
  std::string file("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBE32(header, static_cast<std::uint32_t>(width));
  PutBE32(header, static_cast<std::uint32_t>(height));
  // Bit depth 1 and colour type 3: one palette index per bit.
  header += '\x01';
  header += '\x03';
  header.append(3, '\0');
  AppendChunk(file, "IHDR", header);
  std::string palette;
  // Only the first two palette entries go into PLTE, the two indexes a single bit can hold.
  for (int i = 0; i < 2; ++i) {
    const TPaletteEntry& entry = bitmap.Palette()[static_cast<std::size_t>(i)];
    palette += static_cast<char>(entry.Red);
    palette += static_cast<char>(entry.Green);
    palette += static_cast<char>(entry.Blue);
  }
  AppendChunk(file, "PLTE", palette);
  AppendChunk(file, "IDAT", idat);
  AppendChunk(file, "IEND", {});
  // The whole file is built in memory and written in one call.
  return stream.Write(file.data(), file.size()) == file.size();
}

}  // namespace orvane::pdf
