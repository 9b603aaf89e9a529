/*
 * Tests the JPEG 2000 reader and writer of TJpeg2000Bitmap against files that the OpenJPEG
 * command-line tools produce and read. Helpers build planar sample data, run opj_compress in a
 * scratch folder, and load the result from a memory stream. Other helpers patch single bytes of
 * boxes so that channel definitions and colour spaces can be changed in place. The tests check
 * that unknown data is refused and damaged data fails, where each component lands in the pixel,
 * how samples are scaled, shifted and upsampled, and that saved files carry one channel definition
 * and read back the same through opj_decompress.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/tests/support/CodecTools.h"

using namespace orvane::pdf;
namespace t = orvane::pdf::codec_test;

namespace {

// Codes planar 8-bit samples with opj_compress (lossless, no colour transform).
// format: OpenJPEG's raw description "w,h,components,bits,{u|s}[@dx x dy:...]".
std::string Compress(const std::string& samples, const std::string& format, const std::string& extension,
                     const std::string& inputExtension = "raw") {
  // Input and output files share one scratch folder, and the output is read back as bytes before
  // the function returns.
  t::ScratchFolder folder;
  const std::string in = folder.Write("in." + inputExtension, samples);
  const std::string out = folder.Path("out." + extension).string();
  int status = 0;
  // An empty format leaves out -F, so opj_compress takes the layout from a PPM or PGM header
  // instead of raw planar data.
  const std::string options = format.empty() ? "" : " -F " + format;
  // All tool output is discarded, so a failure shows only as a non-zero status, and EXPECT_EQ does
  // not stop the test.
  t::RunCommand("opj_compress -i " + in + " -o " + out + options + " -mct 0 -n 1 >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << format;
  return folder.Read("out." + extension);
}

TJpeg2000Bitmap Load(const std::string& file) {
  MemoryStream stream(file);
  TJpeg2000Bitmap bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

// The tokens of a PNM header (comments skipped) and where the samples start.
std::vector<std::string> PnmHeader(const std::string& pnm, std::size_t tokens, std::size_t* dataStart) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // The loop stops once the requested number of tokens is collected, so the binary samples after
  // the header are never scanned.
  while (out.size() < tokens && at < pnm.size()) {
    // A '#' starts a comment that runs to the end of the line, and the ++at below then steps past
    // that newline.
    if (pnm[at] == '#') {
      at = pnm.find('\n', at);
      if (at == std::string::npos) break;
    } else if (!std::isspace(static_cast<unsigned char>(pnm[at]))) {
      // A token ends at the first space, tab, CR or LF, and at stops on that separator, which the
      // next pass skips as whitespace.
      const std::size_t end = pnm.find_first_of(" \t\r\n", at);
      out.push_back(pnm.substr(at, end - at));
      at = end;
      continue;
    }
    ++at;
  }
  *dataStart = at + 1;
  return out;
}

// A PPM file of the first three planes of planar samples.
std::string Ppm(const std::string& planar, int width, int height) {
  // The header fixes maxval at 255. Each pixel then takes sample i from planes 0, 1 and 2 in turn,
  // which turns planar order into interleaved RGB.
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < 3; ++c) ppm += planar[static_cast<std::size_t>(c * width * height + i)];
  return ppm;
}

std::string Planar(int width, int height, int components, unsigned seed) {
  std::string samples;
  // Each byte is (i * 37 + c * 91 + seed) & 0xFF, so neighbouring samples and planes differ. For c
  // = 1, i = 2 and seed 5 the value is 170.
  for (int c = 0; c < components; ++c)
    for (int i = 0; i < width * height; ++i) samples += static_cast<char>((i * 37 + c * 91 + seed) & 0xFF);
  return samples;
}

std::uint8_t Sample(const std::string& planar, int width, int height, int c, int x, int y) {
  // Planes are stored one after another, each in row-major order, so plane c starts at c * width *
  // height.
  return static_cast<std::uint8_t>(planar[static_cast<std::size_t>(c * width * height + y * width + x)]);
}

// Replaces the three 16-bit values of cdef entry n.
void PatchChannel(std::string& jp2, int n, int index, int kind, int association) {
  // Only the first "cdef" found in the raw bytes is patched, so those four letters must not appear
  // earlier in the file.
  const std::size_t at = jp2.find("cdef");
  ASSERT_NE(at, std::string::npos);
  // The offset skips the four-byte box type and the two-byte entry count. Each entry is three
  // 16-bit values, six bytes, so entry 2 starts 18 bytes after the match.
  const std::size_t entry = at + 4 + 2 + 6 * static_cast<std::size_t>(n);
  for (int k = 0; k < 3; ++k) {
    const int v = k == 0 ? index : k == 1 ? kind : association;
    // Values are written big-endian, high byte first.
    jp2[entry + 2 * k] = static_cast<char>(v >> 8);
    jp2[entry + 2 * k + 1] = static_cast<char>(v & 0xFF);
  }
}

std::string SaveLossless(const TBitmap& picture) {
  TJpeg2000Bitmap bitmap;
  // Assigning through the base reference copies only the TBitmap part into the JPEG 2000 object,
  // and Lossless is set afterwards.
  static_cast<TBitmap&>(bitmap) = picture;
  bitmap.Lossless = true;
  MemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Data();
}

TBitmap Colourful(int width, int height, TPixelFormat format) {
  TBitmap picture(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A pixel is three bytes, or four in the 32-bit format.
      std::uint8_t* p = picture.ScanLine(y) + x * (format == TPixelFormat::pf32bit ? 4 : 3);
      p[0] = static_cast<std::uint8_t>(x * 9);
      p[1] = static_cast<std::uint8_t>(y * 13 + 40);
      p[2] = static_cast<std::uint8_t>(200 - x * 3 - y);
      // Only 32-bit pixels have a fourth byte, and it gets x * y wrapped to a byte.
      if (format == TPixelFormat::pf32bit) p[3] = static_cast<std::uint8_t>(x * y);
    }
  return picture;
}

}  // namespace

TEST(Jpeg2000Bitmap, RefusesUnknownDataWithoutConsumingIt) {
  const std::string cases[] = {
      "", std::string("\xFF\x4F\xFF\x51\x00\x2F", 6), "not a picture at all",
      std::string("\x00\x00\x00\x0C\x6A\x50\x20", 7),
  };
  for (const std::string& data : cases) {
    // The two leading bytes put the data at a non-zero position, so the later check proves the
    // loader puts the stream back where it started rather than at zero.
    MemoryStream stream("xx" + data);
    stream.SetPosition(2);
    TJpeg2000Bitmap bitmap;
    try {
      bitmap.LoadFromStream(stream);
      ADD_FAILURE() << "no exception for " << data.size() << " bytes";
    } catch (const EJpeg2000Error& e) {
      EXPECT_STREQ(e.what(), "Unknown JPEG 2000 file type");
    }
    EXPECT_EQ(stream.GetPosition(), 2);
  }
}

TEST(Jpeg2000Bitmap, DamagedOrOversizedDataFailsToDecode) {
  std::string codestream = Compress(Planar(8, 8, 1, 3), "8,8,1,8,u", "j2k");
  std::string huge = codestream;  // SIZ: width and height 60000 each
  // Both offsets get the same value, written as four big-endian bytes.
  for (std::size_t at : {std::size_t{8}, std::size_t{12}}) {
    huge[at] = 0; huge[at + 1] = 0; huge[at + 2] = '\xEA'; huge[at + 3] = '\x60';
  }
  // The three inputs are the codestream cut after eight bytes, a short byte prefix followed by
  // forty 0x55 bytes, and the codestream with enlarged dimensions.
  const std::string cases[] = {
      codestream.substr(0, 8),
      std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8) + std::string(40, '\x55'),
      huge,
  };
  for (const std::string& data : cases) {
    MemoryStream stream(data);
    TJpeg2000Bitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromStream(stream), EJpeg2000Error) << data.size();
    // A failed decode may leave the stream at any position, but never past its end.
    EXPECT_LE(stream.GetPosition(), static_cast<std::int64_t>(data.size()));
  }
}

TEST(Jpeg2000Bitmap, ComponentsLandOnTheirBytes) {
  // byteOf[k] is the byte within a pixel where component k must appear.
  struct Case { int components; const char* extension; std::vector<int> byteOf; TPixelFormat format; };
  // Without channel definitions the first component takes the highest byte.
  const Case cases[] = {
      {3, "jp2", {2, 1, 0}, TPixelFormat::pf24bit},  // from a PPM: sRGB
      {3, "j2k", {2, 1, 0}, TPixelFormat::pf24bit},
      {4, "j2k", {3, 2, 1, 0}, TPixelFormat::pf32bit},
      {1, "j2k", {0}, TPixelFormat::pf8bit},
      {2, "j2k", {0}, TPixelFormat::pf8bit},  // grey plus opacity: only the grey
  };
  for (const Case& c : cases) {
    const int w = 9, h = 4;
    const std::string planar = Planar(w, h, c.components, 5);
    // The jp2 case goes through a PPM, which opj_compress wraps in a jp2 file. The other cases
    // compress raw planar data into bare codestreams.
    const std::string file =
        std::string(c.extension) == "jp2"
            ? Compress(Ppm(planar, w, h), "", "jp2", "ppm")
            : Compress(planar, std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(c.components) + ",8,u",
                       c.extension);
    const TJpeg2000Bitmap bitmap = Load(file);
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    ASSERT_EQ(bitmap.PixelFormat(), c.format) << c.components;
    // Bytes per pixel come from the reported format, for example 3 for pf24bit, so x * bytes +
    // byteOf[comp] addresses component comp of pixel x.
    const int bytes = bitmap.BitsPerPixel() / 8;
    // With two components byteOf has one entry, so only the grey plane is compared.
    for (std::size_t comp = 0; comp < c.byteOf.size(); ++comp)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(bitmap.ScanLine(y)[x * bytes + c.byteOf[comp]], Sample(planar, w, h, static_cast<int>(comp), x, y))
              << c.components << " components, component " << comp;
  }
}

TEST(Jpeg2000Bitmap, ChannelDefinitionsPlaceComponents) {
  const TBitmap picture = Colourful(6, 3, TPixelFormat::pf24bit);
  // The saved file carries one cdef entry per component, and the patches below rewrite those
  // entries.
  const std::string saved = SaveLossless(picture);
  // Lossless saving must round-trip exactly before any patching.
  EXPECT_EQ(Load(saved), picture);

  std::string swapped = saved;  // component 0 is blue, component 2 red
  // Swapping the associations of entries 0 and 2 moves their samples to opposite ends of the pixel
  // without touching the codestream.
  PatchChannel(swapped, 0, 0, 0, 3);
  PatchChannel(swapped, 2, 2, 0, 1);
  const TJpeg2000Bitmap reordered = Load(swapped);
  std::string crafted = saved;  // component 2 called opacity: no such byte in a 24-bit pixel
  // Type 1 with association 0 takes component 2 out of the colour channels, so the byte it would
  // have filled stays zero.
  PatchChannel(crafted, 2, 2, 1, 0);
  const TJpeg2000Bitmap withoutBlue = Load(crafted);
  std::string sycc = saved;  // the same samples read as Y, Cb, Cr
  const std::size_t colr = sycc.find("colr");
  ASSERT_NE(colr, std::string::npos);
  // The offset 4 + 3 + 3 skips the box type and three one-byte fields, landing on the low byte of
  // the four-byte enumerated colour space.
  sycc[colr + 4 + 3 + 3] = 18;
  const TJpeg2000Bitmap converted = Load(sycc);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      const std::uint8_t* source = picture.ScanLine(y) + x * 3;
      const std::uint8_t* p = reordered.ScanLine(y) + x * 3;
      // Component 0 held source byte 2, and after the swap it lands on byte 0.
      EXPECT_EQ(p[0], source[2]);
      EXPECT_EQ(p[2], source[0]);
      EXPECT_EQ(withoutBlue.ScanLine(y)[x * 3], 0);
      EXPECT_EQ(withoutBlue.ScanLine(y)[x * 3 + 2], source[2]);
      // Read as YCbCr, component 0 (source byte 2) is luma, and components 1 and 2 become Cb and
      // Cr, centred on 128.
      const double luma = source[2], cb = source[1] - 128.0, cr = source[0] - 128.0;
      const std::uint8_t* rgb = converted.ScanLine(y) + x * 3;
      // The tolerance of 0.51 allows each converted value to be rounded to the nearest integer.
      EXPECT_NEAR(rgb[2], std::clamp(luma + 1.402 * cr, 0.0, 255.0), 0.51);
      EXPECT_NEAR(rgb[1], std::clamp(luma - 0.34414 * cb - 0.71414 * cr, 0.0, 255.0), 0.51);
      EXPECT_NEAR(rgb[0], std::clamp(luma + 1.772 * cb, 0.0, 255.0), 0.51);
    }

  std::string greyAsRed = Compress(Planar(5, 2, 1, 9), "5,2,1,8,u", "jp2");
  // A one-component file whose (added) definition calls it red must not write past the pixel.
  const std::size_t header = greyAsRed.find("jp2h");
  const std::size_t colour = greyAsRed.find("colr");
  ASSERT_NE(colour, std::string::npos);
  // A box starts four bytes before its type. Adding the box's big-endian length gives the first
  // byte after the colour box, where the new cdef box goes.
  const std::size_t colourEnd = colour - 4 + t::BigEndian32(greyAsRed, colour - 4);
  // The box is sixteen bytes: length 16, the type, a count of one, and one entry with index 0,
  // type 0 and association 1.
  const std::string cdef = std::string("\0\0\0\x10" "cdef\0\x01\0\0\0\0\0\x01", 16);
  greyAsRed.insert(colourEnd, cdef);
  // The jp2h length is raised by 16 to cover the inserted box. Its own offset is unchanged because
  // jp2h starts before the insertion point.
  const std::uint32_t length = t::BigEndian32(greyAsRed, header - 4) + 16;
  for (int k = 0; k < 4; ++k) greyAsRed[header - 4 + k] = static_cast<char>(length >> (24 - 8 * k));
  greyAsRed[colour + 4 + 3 + 3] = 16;  // sRGB, so association 1 means red
  // Only the absence of an exception is checked, not the pixels.
  EXPECT_NO_THROW(Load(greyAsRed));
}

TEST(Jpeg2000Bitmap, SamplesAreScaledShiftedAndUpsampled) {
  // 16-bit grey from a PGM: v * 255 / 65535.
  std::string pgm = "P5\n4 1\n65535\n";
  // Each value goes in as two big-endian bytes, as a 16-bit PGM requires.
  for (int v : {0, 257, 32768, 65535}) pgm += std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  const TJpeg2000Bitmap deep = Load(Compress(pgm, "", "j2k", "pgm"));
  // Traced: 257 * 255 / 65535 = 1, and 32768 * 255 / 65535 = 127.5, which comes out as 127.
  EXPECT_EQ(std::vector<int>(deep.ScanLine(0), deep.ScanLine(0) + 4), (std::vector<int>{0, 1, 127, 255}));

  // Signed 8-bit: shifted by 128.
  const std::string signedSamples("\x80\xFF\x00\x7F", 4);  // -128, -1, 0, 127
  // Adding 128 maps -128 to 0, -1 to 127, 0 to 128 and 127 to 255.
  const TJpeg2000Bitmap shifted = Load(Compress(signedSamples, "4,1,1,8,s", "j2k"));
  EXPECT_EQ(std::vector<int>(shifted.ScanLine(0), shifted.ScanLine(0) + 4), (std::vector<int>{0, 127, 128, 255}));

  // 4:2:0 chroma: each chroma sample covers 2 x 2 pixels.
  const int w = 8, h = 6, cw = 4, ch = 3;
  // The full-size luma plane comes first, then two 4 x 3 chroma planes whose samples are c * 100 +
  // i, so each value names its plane and position.
  std::string planar = Planar(w, h, 1, 1);
  for (int c = 1; c < 3; ++c)
    for (int i = 0; i < cw * ch; ++i) planar += static_cast<char>(c * 100 + i);
  // The @ suffix gives per-component subsampling: 1 x 1 for luma and 2 x 2 for both chroma planes.
  const TJpeg2000Bitmap upsampled = Load(Compress(planar, "8,6,3,8,u@1x1:2x2:2x2", "j2k"));
  ASSERT_EQ(upsampled.Width(), w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = upsampled.ScanLine(y) + x * 3;
      EXPECT_EQ(p[2], Sample(planar, w, h, 0, x, y));
      // Pixel (5, 3) reads chroma index 1 * 4 + 2 = 6, so it expects 106 and 206. A bare
      // codestream has no colour box, so the planes go to bytes 2, 1 and 0 unconverted.
      EXPECT_EQ(p[1], 100 + (y / 2) * cw + x / 2);
      EXPECT_EQ(p[0], 200 + (y / 2) * cw + x / 2);
    }
}

TEST(Jpeg2000Bitmap, SavedFilesCarryOneChannelDefinitionAndDecodeElsewhere) {
  struct Case { int width; int height; TPixelFormat format; bool lossless; };
  const Case cases[] = {
      {40, 33, TPixelFormat::pf24bit, false}, {5, 3, TPixelFormat::pf24bit, true},
      {1, 1, TPixelFormat::pf24bit, true},    {12, 7, TPixelFormat::pf32bit, true},
      {9, 9, TPixelFormat::pf8bit, true},
  };
  for (const Case& c : cases) {
    // The 8-bit case starts from a colourful 24-bit picture and converts it, so its values still
    // vary.
    TBitmap picture = Colourful(c.width, c.height, c.format == TPixelFormat::pf8bit ? TPixelFormat::pf24bit : c.format);
    if (c.format == TPixelFormat::pf8bit) picture.SetPixelFormat(TPixelFormat::pf8bit);
    TJpeg2000Bitmap bitmap;
    static_cast<TBitmap&>(bitmap) = picture;
    bitmap.Lossless = c.lossless;
    MemoryStream stream;
    // The four bytes written first check that saving starts at the stream's current position.
    stream.Write("head", 4);
    bitmap.SaveToStream(stream);
    const std::string file = stream.Data().substr(4);
    // The file must open with the 12-byte signature box.
    ASSERT_EQ(file.substr(0, 12), std::string("\0\0\0\x0CjP  \r\n\x87\n", 12));
    const std::size_t colr = file.find("colr");
    const std::size_t cdef = file.find("cdef");
    ASSERT_NE(cdef, std::string::npos);
    EXPECT_EQ(file.find("cdef", cdef + 1), std::string::npos);
    // The colr box start plus its length must equal the cdef box start, so no box lies between
    // them.
    EXPECT_EQ(colr - 4 + t::BigEndian32(file, colr - 4), cdef - 4);  // right after colr
    EXPECT_EQ(file[colr + 4 + 3 + 3], 16);                            // sRGB

    const TJpeg2000Bitmap loaded = Load(file);
    TBitmap expected = picture;
    // Loading gives 24-bit pixels for this case, so the expectation is converted to match.
    if (c.format == TPixelFormat::pf8bit) expected.SetPixelFormat(TPixelFormat::pf24bit);
    ASSERT_EQ(loaded.Width(), c.width);
    ASSERT_EQ(loaded.Height(), c.height);
    ASSERT_EQ(loaded.PixelFormat(), expected.PixelFormat());
    long difference = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width * expected.BitsPerPixel() / 8; ++x)
        difference += std::abs(loaded.ScanLine(y)[x] - expected.ScanLine(y)[x]);
    // Lossless files must match exactly. Lossy files pass if the mean absolute difference per
    // channel byte stays below 3.
    if (c.lossless) EXPECT_EQ(difference, 0) << c.width;
    else EXPECT_LT(difference / (c.width * c.height * 3.0), 3.0) << c.width;

    // The reference decoder reads it as the same picture.
    t::ScratchFolder folder;
    const std::string path = folder.Write("saved.jp2", file);
    int status = 0;
    t::RunCommand("opj_decompress -i " + path + " -o " + folder.Path("back.ppm").string() + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    // Only three-byte pictures are compared, because the P6 output carries three samples per
    // pixel.
    if (c.format != TPixelFormat::pf32bit) {
      const std::string ppm = folder.Read("back.ppm");
      std::size_t dataStart = 0;
      // The reference output must be a P6 file of the same size with maxval 255. PPM stores R, G,
      // B in order while the bitmap pixel stores them in reverse, hence byte 2 - k.
      ASSERT_EQ(PnmHeader(ppm, 4, &dataStart),
                (std::vector<std::string>{"P6", std::to_string(c.width), std::to_string(c.height), "255"}));
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(static_cast<std::uint8_t>(ppm[dataStart + (y * c.width + x) * 3 + k]),
                      loaded.ScanLine(y)[x * 3 + 2 - k]);
    }
  }
}

TEST(Jpeg2000Bitmap, FormatTableNamesTheThreeExtensions) {
  std::vector<std::string> extensions;
  for (const TPictureFormat& f : Jpeg2000PictureFormats()) {
    extensions.push_back(f.Extension);
    EXPECT_STREQ(f.Description, "JPEG 2000 Image");
  }
  // Order matters: the list must come back exactly as jp2, j2k, jpc.
  EXPECT_EQ(extensions, (std::vector<std::string>{"jp2", "j2k", "jpc"}));
}
