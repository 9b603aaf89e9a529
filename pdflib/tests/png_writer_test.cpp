/*
 * Tests the PNG writer and the chunk scanner of the PNG reader. Files from the writer are split
 * into chunks by a helper that checks every CRC and that the chunks end exactly at the end of the
 * file. The files are also run through the external pngcheck tool. Writer cases cover a minimal
 * file, DPI to pixels per metre, RGBA rows with alpha taken from a smaller mask, an embedded ICC
 * profile, and padded 0x00RRGGBB word buffers. Reader cases use files built from hand-made chunks
 * and check the reported offsets, palette count, resolution and joined image data. They also check
 * that damaged files leave every offset at 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/image/PNGReader.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/tests/support/CodecTools.h"

using namespace orvane::pdf;
using orvane::pdf::codec_test::BigEndian32;

namespace {

struct Chunk {
  std::string type;
  std::string data;
  // Absolute offset of the chunk within the file. Tests use it to check where chunks sit.
  std::size_t start;  // offset of the length field
};

// The chunks of a PNG file; every CRC is checked on the way.
std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> chunks;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian32(png, at);
    Chunk chunk{png.substr(at + 4, 4), png.substr(at + 8, length), at};
    // The CRC covers the type and the data but not the length field.
    EXPECT_EQ(BigEndian32(png, at + 8 + length), PNGCrc32(png.substr(at + 4, 4 + length))) << chunk.type;
    chunks.push_back(chunk);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

std::string Save(const TPNGWriter& writer) {
  MemoryStream stream;
  EXPECT_TRUE(writer.SaveToStream(stream));
  return stream.Data();
}

// Checks the file with pngcheck, the reference PNG checker.
void ExpectPngcheckPasses(const std::string& png) {
  orvane::pdf::codec_test::ScratchFolder folder;
  const std::string path = folder.Write("out.png", png);
  int exitCode = 0;
  // stderr is merged into the report, so a failure prints pngcheck's complaint. -q leaves only
  // errors.
  const std::string report = orvane::pdf::codec_test::RunCommand("pngcheck -q " + path + " 2>&1", &exitCode);
  EXPECT_EQ(exitCode, 0) << report;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  std::string out;
  // The length is written big-endian, most significant byte first. A chunk's CRC, like the one
  // checked in Chunks, covers type plus data.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((data.size() >> shift) & 0xFF);
  out += type + data;
  const std::uint32_t crc = PNGCrc32(type + data);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
  return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
// A valid IHDR for a 2 x 1 image. The reader tests put it in front of the chunks they build.
const std::string kHeader2x1 = PngChunk("IHDR", std::string("\0\0\0\2\0\0\0\1\x08\x03\0\0\0", 13));

}  // namespace

TEST(PNGWriter, Crc32MatchesTheKnownCheckValue) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789". IEND's CRC is the same in every
  // PNG.
  EXPECT_EQ(PNGCrc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(PNGCrc32("IEND"), 0xAE426082u);
}

TEST(PNGWriter, WhitePixelFileHasTheFourChunks) {
  TBitmap white(1, 1, TPixelFormat::pf24bit);
  white.SetPixelColor(0, 0, 0xFFFFFF);
  const std::string png = Save(TPNGWriter(white));
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[0].data, std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  EXPECT_EQ(chunks[1].type, "pHYs");
  // No DPI was set, and DPI 0 is written as 1 pixel per metre with the unit byte set to metres,
  // matching the first case of the next test.
  EXPECT_EQ(chunks[1].data, std::string("\0\0\0\1\0\0\0\1\1", 9));
  EXPECT_EQ(chunks[2].type, "IDAT");
  // Each row starts with filter type 0, then the R, G and B bytes.
  EXPECT_EQ(InflateString(chunks[2].data), std::string("\0\xFF\xFF\xFF", 4));
  EXPECT_EQ(chunks[3].type, "IEND");
  EXPECT_TRUE(chunks[3].data.empty());
  ExpectPngcheckPasses(png);
}

TEST(PNGWriter, ResolutionBecomesPixelsPerMetre) {
  struct Case { int dpi; std::uint32_t perMetre; };
  // The expected values match dividing the DPI by 0.0254 and rounding up. For example, 300 gives
  // 11811.02, which becomes 11812, and 96 gives 3779.5, which becomes 3780.
  for (const Case& c : {Case{0, 1}, Case{96, 3780}, Case{72, 2835}, Case{300, 11812}, Case{1000000, 39370079}}) {
    TPNGWriter writer(TBitmap(2, 2, TPixelFormat::pf24bit));
    writer.SetDPI(c.dpi);
    const std::vector<Chunk> chunks = Chunks(Save(writer));
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(BigEndian32(chunks[1].data, 0), c.perMetre) << c.dpi;
    EXPECT_EQ(BigEndian32(chunks[1].data, 4), c.perMetre) << c.dpi;
  }
}

TEST(PNGWriter, RowsAreRedGreenBlueAndAlphaIsSampledFromTheMask) {
  // 4 x 4 colours, each pixel's own; a 2 x 2 mask with four distinct blue levels.
  TBitmap image(4, 4, TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image.SetPixelColor(x, y, 0x102030u + static_cast<std::uint32_t>(x * 0x01 + y * 0x0100));
  TBitmap mask(2, 2, TPixelFormat::pf24bit);
  const std::uint8_t blue[2][2] = {{10, 20}, {30, 40}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) mask.SetPixelColor(x, y, std::uint32_t{blue[y][x]} << 16 | 0x00FFFF);
  for (bool invert : {false, true}) {
    TPNGWriter writer(image);
    writer.SetAlpha(mask, invert);
    const std::string png = Save(writer);
    ExpectPngcheckPasses(png);
    const std::vector<Chunk> chunks = Chunks(png);
    // Byte 9 of the IHDR data is the colour type, where 6 means RGBA.
    EXPECT_EQ(chunks[0].data[9], '\x06');
    const std::string rows = InflateString(chunks[2].data);
    // Each of the 4 rows holds one filter byte plus 4 pixels of 4 bytes.
    ASSERT_EQ(rows.size(), 4u * (1 + 16));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(rows.data()) + y * 17 + 1 + x * 4;
        EXPECT_EQ(p[0], 0x30 + x);
        EXPECT_EQ(p[1], 0x20 + y);
        EXPECT_EQ(p[2], 0x10);
        // Column 0 serves x 0..2, column 1 only x 3 (x * 1 / 3); the same for rows.
        const std::uint8_t expected = blue[y == 3][x == 3];
        EXPECT_EQ(p[3], invert ? 255 - expected : expected) << x << "," << y;
      }
  }
}

TEST(PNGWriter, InvertedWhiteMaskIsTransparentAndEmptyMaskSetsNoAlpha) {
  TBitmap mask(1, 1, TPixelFormat::pf1bit);
  mask.SetPixelColor(0, 0, 0xFFFFFF);
  TPNGWriter inverted(TBitmap(1, 1, TPixelFormat::pf24bit));
  inverted.SetAlpha(mask, true);
  // The one row holds filter byte 0, black RGB and alpha 0, because the inverted white mask turns
  // full coverage into full transparency.
  EXPECT_EQ(InflateString(Chunks(Save(inverted))[2].data), std::string("\0\0\0\0\0", 5));

  TPNGWriter unmasked(TBitmap(1, 1, TPixelFormat::pf24bit));
  unmasked.SetAlpha(TBitmap(), false);
  const std::vector<Chunk> chunks = Chunks(Save(unmasked));
  // With an empty mask the colour type stays 2 (RGB) and each row is one filter byte plus 3 bytes.
  EXPECT_EQ(chunks[0].data[9], '\x02');
  EXPECT_EQ(InflateString(chunks[2].data).size(), 4u);
}

TEST(PNGWriter, ProfileIsWrittenCompressedAfterTheResolution) {
  const std::string profile(300, 'p');
  TBitmap image(3, 2, TPixelFormat::pf8bit);
  TPNGWriter writer(image);
  writer.SetICCProfile(profile);
  const std::string png = Save(writer);
  ExpectPngcheckPasses(png);
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 5u);
  EXPECT_EQ(chunks[2].type, "iCCP");
  // The iCCP data holds the profile name, a null terminator and compression method 0, followed by
  // the zlib stream.
  EXPECT_EQ(chunks[2].data.substr(0, 12), std::string("ODRProfile\0\0", 12));
  EXPECT_EQ(InflateString(chunks[2].data.substr(12)), profile);
}

TEST(PNGReader, ScansTheWritersOwnFile) {
  TPNGWriter writer(TBitmap(5, 3, TPixelFormat::pf24bit));
  writer.SetDPI(150);
  MemoryStream stream;
  stream.Write("ab", 2);
  ASSERT_TRUE(writer.SaveToStream(stream));
  stream.SetPosition(2);
  TPNGReader reader;
  reader.ScanOnly = true;
  reader.ReadChunks(stream);
  EXPECT_EQ(reader.Width, 5u);
  EXPECT_EQ(reader.Height, 3u);
  EXPECT_EQ(reader.BitDepth, 8u);
  EXPECT_EQ(reader.ColorType, 2);
  EXPECT_EQ(reader.PaletteDataPos, 0);
  EXPECT_EQ(reader.TransparencyChunkPos, 0);
  // Offsets are absolute in the stream. 2 bytes of prefix, 8 of signature, 25 for IHDR (12 + 13)
  // and 21 for pHYs (12 + 9).
  EXPECT_EQ(reader.FirstImageChunkPos, 2 + 8 + 25 + 21);  // after IHDR and pHYs
  EXPECT_EQ(reader.XDPI, 150u);
  EXPECT_EQ(reader.YDPI, 150u);
  // ScanOnly records positions but gathers no IDAT bytes.
  EXPECT_TRUE(reader.ImageData.empty());
}

TEST(PNGReader, ReportsPalettePositionsAndResolutionUnits) {
  const std::string palette = PngChunk("PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6));
  const std::string transparency = PngChunk("tRNS", std::string("\0", 1));
  const std::string aspect = PngChunk("pHYs", std::string("\0\0\0\x0A\0\0\0\x14\0", 9));
  const std::string image = PngChunk("IDAT", "xyz");
  const std::string png = kSignature + kHeader2x1 + PngChunk("tEXt", std::string("a\0b", 3)) + palette + transparency +
                          aspect + image + image + PngChunk("IEND", "");
  MemoryStream stream(png);
  TPNGReader reader;
  reader.ReadChunks(stream);
  // 8 bytes of signature, 25 for IHDR and 15 for the tEXt chunk, which is skipped. PaletteDataPos
  // points 8 bytes further, past the length and type.
  const std::int64_t paletteAt = 8 + 25 + 15;
  EXPECT_EQ(reader.PaletteDataPos, paletteAt + 8);
  // Six palette bytes hold two 3-byte entries.
  EXPECT_EQ(reader.PaletteCount, 2u);
  EXPECT_EQ(reader.TransparencyChunkPos, paletteAt + 18);
  // The tRNS chunk is 13 bytes and the pHYs chunk 21 bytes.
  EXPECT_EQ(reader.FirstImageChunkPos, paletteAt + 18 + 13 + 21);
  EXPECT_EQ(reader.XDPI, 96u);
  EXPECT_EQ(reader.YDPI, 192u);  // unit 0 keeps only the aspect
  // The data of both IDAT chunks is joined in file order.
  EXPECT_EQ(reader.ImageData, "xyzxyz");
}

TEST(PNGReader, DamagedStreamsStopTheScanWithoutFindings) {
  const std::string image = PngChunk("IDAT", "xyz");
  std::string hugeLength = kHeader2x1;
  std::string huge = PngChunk("PLTE", std::string(6, '\0'));
  huge[0] = '\xFF';  // 0xFF000006: must not be read as negative and move the scan back
  std::string justBelowSign = huge;
  justBelowSign[0] = '\x80';
  const std::string cases[] = {
      std::string("\x89PNG\r\n\x1a\x0b", 8) + kHeader2x1 + image,  // bad signature
      kSignature + image + kHeader2x1,                              // first chunk not IHDR
      kSignature + kHeader2x1 + huge + image,
      kSignature + kHeader2x1 + justBelowSign + image,
      kSignature + kHeader2x1 + PngChunk("IEND", "") + image,       // nothing after IEND
      kSignature + kHeader2x1 + image.substr(0, 10),                // cut inside IDAT
  };
  for (const std::string& png : cases) {
    MemoryStream stream(png);
    TPNGReader reader;
    reader.ScanOnly = true;
    reader.ReadChunks(stream);
    EXPECT_EQ(reader.PaletteDataPos, 0);
    // Each damaged file stops the scan with both offsets left at 0, which the reader uses for "not
    // found".
    EXPECT_EQ(reader.FirstImageChunkPos, 0);
  }
}

TEST(PNGWriter, DrawnPageWordsBecomeRedGreenBlueRows) {
  // 3 x 2 words 0x00RRGGBB with padding after each row; the padding never reaches the file.
  const std::size_t stride = 4 * 4;
  std::vector<std::uint8_t> pixels(stride * 2, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // x adds to the red byte and y to the green byte, so the first row reads 10+x, 20, 30 and
      // the second 10+x, 21, 30.
      const std::uint32_t word = 0x102030u + static_cast<std::uint32_t>(x * 0x010000 + y * 0x000100);
      std::memcpy(pixels.data() + y * stride + x * 4, &word, 4);
    }
  MemoryStream stream;
  ASSERT_TRUE(SaveXRGBWordsPNG(pixels.data(), 3, 2, stride, 96, stream));
  const std::string png = stream.Data();
  ExpectPngcheckPasses(png);
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].data[9], '\x02');
  EXPECT_EQ(BigEndian32(chunks[1].data, 0), 3780u);  // 96 dpi in pixels per metre
  EXPECT_EQ(InflateString(chunks[2].data),
            std::string("\0\x10\x20\x30\x11\x20\x30\x12\x20\x30"
                        "\0\x10\x21\x30\x11\x21\x30\x12\x21\x30", 20));
  MemoryStream nothing;
  // A null buffer makes the save return false.
  EXPECT_FALSE(SaveXRGBWordsPNG(nullptr, 3, 2, stride, 96, nothing));
}
