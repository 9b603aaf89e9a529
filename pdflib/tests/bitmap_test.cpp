/*
 * Checks TBitmap's row padding, BMP saving and loading, format conversion and size limits.
 * Patterned gives any pixel format a picture whose neighbouring pixels differ, so a round trip
 * that swaps rows, channels or palette entries fails the equality check. Le32 and BmpHeader build
 * raw BMP bytes by hand, so the loader is also fed files the saver never writes: top-down,
 * four-bit, cut short, or with a bad width or height. Each failed load must leave the bitmap
 * empty, even one that held pixels before.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/image/Bitmap.h"

using namespace orvane::pdf;

namespace {

// A bitmap whose every pixel differs from its neighbours, so a swapped row or channel shows.
TBitmap Patterned(int width, int height, TPixelFormat format) {
  TBitmap bitmap(width, height, format);
  // All 256 palette indices get different colours, so a palette lost or reordered on the way
  // through a file changes the colours read back.
  if (format == TPixelFormat::pf8bit) {
    for (int i = 0; i < 256; ++i)
      bitmap.Palette()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 7), 0};
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* row = bitmap.ScanLine(y);
      switch (format) {
        case TPixelFormat::pf1bit:
          // One-bit rows hold x = 0 in the top bit of byte 0: x = 10 sets mask 0x20 in byte 1.
          // Only the set bits are written; the others keep what the constructor left.
          if ((x * 3 + y) % 5 < 2) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
          break;
        // The value wraps modulo 256: x = 1, y = 1 gives 44.
        case TPixelFormat::pf8bit: row[x] = static_cast<std::uint8_t>(x * 13 + y * 31); break;
        // The x ^ y term changes the third byte from pixel to pixel, so the channels do not rise
        // together.
        default: bitmap.SetPixelColor(x, y, static_cast<std::uint32_t>(x * 40 + y * 0x1301 + 0x50000 * (x ^ y)));
      }
    }
  return bitmap;
}

// Lowest byte first, as BMP stores numbers: 40 gives the bytes 0x28, 0, 0, 0.
std::string Le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A BMP header for a width x height picture of the given bits, data right after the palette.
std::string BmpHeader(std::int32_t width, std::int32_t height, int bits, int colors) {
  // The 40-byte BITMAPINFOHEADER: size, width, height (a negative value is stored in two's
  // complement), one plane, the bit depth, four zero fields from compression on, the colours used,
  // then colours important.
  std::string info = Le32(40) + Le32(static_cast<std::uint32_t>(width)) +
                     Le32(static_cast<std::uint32_t>(height)) + std::string("\x01\x00", 2) +
                     static_cast<char>(bits) + '\0' + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                     Le32(static_cast<std::uint32_t>(colors)) + Le32(0);
  // Data follows the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry: three colours give 66.
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(colors);
  return "BM" + Le32(0) + Le32(0) + Le32(offset) + info;
}

}  // namespace

// The stride is the row's bytes rounded up to a multiple of four: 33 one-bit pixels need 5 bytes
// and get 8; 5 pixels of 24 bits need 15 and get 16.
TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct Case { int width; TPixelFormat format; std::size_t stride; };
  for (const Case& c : {Case{1, TPixelFormat::pf1bit, 4}, Case{33, TPixelFormat::pf1bit, 8},
                        Case{5, TPixelFormat::pf8bit, 8}, Case{3, TPixelFormat::pf24bit, 12},
                        Case{5, TPixelFormat::pf24bit, 16}, Case{3, TPixelFormat::pf32bit, 12}}) {
    TBitmap bitmap(c.width, 2, c.format);
    EXPECT_EQ(bitmap.Stride(), c.stride) << c.width;
  }
}

TEST(Bitmap, SavedBmpLoadsBackUnchanged) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                              TPixelFormat::pf32bit}) {
    const TBitmap original = Patterned(13, 7, format);
    MemoryStream stream;
    // The three leading bytes make the saver start at the stream's position and the loader start
    // from position 3, not from the beginning.
    stream.Write("xyz", 3);  // saving and loading work at the stream's position
    ASSERT_TRUE(original.SaveToStream(stream));
    stream.SetPosition(3);
    TBitmap loaded;
    ASSERT_TRUE(loaded.LoadFromStream(stream)) << TBitmap::BitsPerPixel(format);
    EXPECT_EQ(loaded, original) << TBitmap::BitsPerPixel(format);
  }
}

TEST(Bitmap, SavedBmpIsBottomUpBlueGreenRed) {
  TBitmap bitmap(1, 2, TPixelFormat::pf24bit);
  bitmap.SetPixelColor(0, 0, 0x0000FF);  // red on top
  bitmap.SetPixelColor(0, 1, 0xFF0000);  // blue below
  MemoryStream stream;
  ASSERT_TRUE(bitmap.SaveToStream(stream));
  const std::string& bytes = stream.Data();
  // 14 + 40 header bytes, no palette, then two rows of 3 bytes, each padded to 4.
  ASSERT_EQ(bytes.size(), 14u + 40u + 8u);
  EXPECT_EQ(bytes.substr(54, 3), std::string("\xFF\x00\x00", 3));  // first stored row: bottom, blue
  // The second stored row begins after 3 pixel bytes and 1 padding byte: the top, red pixel.
  EXPECT_EQ(bytes.substr(58, 3), std::string("\x00\x00\xFF", 3));
}

TEST(Bitmap, LoadsTopDownFourBitPicture) {
  // 3 x 2, top-down (negative height), 4 bits per pixel, a three-colour palette.
  std::string file = BmpHeader(3, -2, 4, 3);
  file += std::string("\x00\x00\x00\x00", 4) + std::string("\xFF\x00\x00\x00", 4) +
          std::string("\x00\x00\xFF\x00", 4);
  file += std::string("\x01\x20\x00\x00", 4);  // row 0: 0 1 2
  file += std::string("\x21\x00\x00\x00", 4);  // row 1: 2 1 0
  MemoryStream stream(file);
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromStream(stream));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(bitmap.PixelColor(0, 0), 0x000000u);
  EXPECT_EQ(bitmap.PixelColor(1, 0), 0xFF0000u);  // blue
  EXPECT_EQ(bitmap.PixelColor(2, 0), 0x0000FFu);  // red
  EXPECT_EQ(bitmap.PixelColor(0, 1), 0x0000FFu);
}

TEST(Bitmap, RefusesDamagedAndOversizedFiles) {
  // Two rows of 6 bytes padded to 8 make the 16 pixel bytes.
  const std::string good = BmpHeader(2, 2, 24, 0) + std::string(16, '\x7F');
  const std::string cases[] = {
      "",
      good.substr(0, 40),                                 // header cut
      good.substr(0, good.size() - 1),                    // pixels cut
      "BX" + good.substr(2),                              // not a BMP
      BmpHeader(2, 2, 16, 0) + std::string(16, '\0'),     // unsupported depth
      BmpHeader(100000, 100000, 24, 0),                   // beyond the size limit
      BmpHeader(2, INT32_MIN, 24, 0),
      BmpHeader(-2, 2, 24, 0) + std::string(16, '\0'),
  };
  for (const std::string& data : cases) {
    MemoryStream stream(data);
    // It starts at 3 x 3 so that a failed load is seen to empty it.
    TBitmap bitmap(3, 3, TPixelFormat::pf24bit);
    EXPECT_FALSE(bitmap.LoadFromStream(stream)) << data.size();
    EXPECT_TRUE(bitmap.Empty());
  }
}

TEST(Bitmap, ConvertsBetweenFormats) {
  const TBitmap source = Patterned(9, 4, TPixelFormat::pf8bit);
  TBitmap wide = source;
  wide.SetPixelFormat(TPixelFormat::pf24bit);
  TBitmap wider = source;
  wider.SetPixelFormat(TPixelFormat::pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(wide.PixelColor(x, y), source.PixelColor(x, y));
      EXPECT_EQ(wider.PixelColor(x, y), source.PixelColor(x, y));
    }
  TBitmap gray(2, 1, TPixelFormat::pf24bit);
  gray.SetPixelColor(0, 0, 0xFFFFFF);
  gray.SetPixelFormat(TPixelFormat::pf1bit);
  EXPECT_EQ(gray.PixelColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(gray.PixelColor(1, 0), 0u);
}

TEST(Bitmap, SizeBeyondTheImageLimitThrows) {
  // 16384 x 8192 pixels of three bytes is 384 MiB, past the limit; the failed SetSize below must
  // leave the bitmap empty.
  EXPECT_THROW(TBitmap(1 << 14, 1 << 13, TPixelFormat::pf24bit), std::length_error);
  TBitmap bitmap;
  EXPECT_THROW(bitmap.SetSize(1 << 20, 1 << 20), std::length_error);
  EXPECT_TRUE(bitmap.Empty());
}
