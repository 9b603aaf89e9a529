/*
 * Tests the JPEG image wrapper against outside references and against itself. Saving a bitmap must
 * give exactly the bytes that the cjpeg tool gives for the same pixels, quality and baseline mode.
 * Once an image is encoded it keeps its compressed data, so later saves reuse that data. Loading
 * reads only the header, and pixels are decoded only when a bitmap is asked for. The helpers build
 * a gradient, write it as a PPM for cjpeg, and save it through the wrapper. Other tests cover
 * padded 32-bit word buffers, other bitmap depths, scaled sizes, grayscale, CMYK and damaged
 * input, which must raise EJPEGError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/tests/support/CodecTools.h"

using namespace orvane::pdf;
namespace t = orvane::pdf::codec_test;

namespace {

// Every channel depends on position, so neighbouring pixels differ. Pixel (10, 5) gets low byte
// 40, middle byte 15 and high byte 240. For every size used in these tests, each term stays within
// 0 to 255, so no channel spills into the next.
TBitmap Gradient(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.SetPixelColor(x, y, static_cast<std::uint32_t>((x * 4) | ((y * 3) << 8) | ((255 - x - y) << 16)));
  return picture;
}

std::string Ppm(const TBitmap& picture) {
  // P6 means binary RGB with the width, height and maximum sample value in the header, followed by
  // three raw bytes per pixel, row after row.
  std::string ppm = "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t c = picture.PixelColor(x, y);
      // The low byte of PixelColor is red, so writing the low byte first gives the R, G, B order
      // that PPM expects.
      ppm += static_cast<char>(c & 0xFF);
      ppm += static_cast<char>((c >> 8) & 0xFF);
      ppm += static_cast<char>((c >> 16) & 0xFF);
    }
  return ppm;
}

// Quality is set after Assign. This still takes effect because encoding happens on the first save,
// as the next test shows.
std::string Saved(const TBitmap& picture, int quality) {
  TPDFJPEGImage image;
  image.Assign(picture);
  image.Quality = static_cast<std::uint8_t>(quality);
  MemoryStream stream;
  image.SaveToStream(stream);
  return stream.Data();
}

std::string PilJpeg(const std::string& body) {
  const std::string jpeg = t::PilJpeg(body);
  // FF D8 is the JPEG start-of-image marker. The PIL script is printed with any failure so that a
  // broken helper is easy to spot.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << body;
  return jpeg;
}

}  // namespace

TEST(PDFJPEGImage, EncodesLikeTheReferenceEncoderAndOnlyOnce) {
  const TBitmap picture = Gradient(37, 21);
  t::ScratchFolder folder;
  const std::string ppm = folder.Write("in.ppm", Ppm(picture));
  for (int quality : {75, 80, 20}) {
    const std::string reference =
        t::RunCommand("cjpeg -quality " + std::to_string(quality) + " -baseline " + ppm);
    // cjpeg reads the same pixels from the PPM, so any byte difference comes from the encoder, not
    // from the input.
    EXPECT_EQ(Saved(picture, quality), reference) << quality;
  }

  TPDFJPEGImage image;
  image.Assign(picture);
  image.Quality = 80;
  MemoryStream first, second;
  image.SaveToStream(first);
  ASSERT_NE(image.JPEGData(), nullptr);
  const TJPEGData* data = image.JPEGData();
  // The encoder runs once, on the first save. The kept JPEGData is written again unchanged, so
  // this quality of 10 never takes effect.
  image.Quality = 10;  // no new encoding: the data stays
  image.SaveToStream(second);
  EXPECT_EQ(image.JPEGData(), data);
  EXPECT_EQ(first.Data(), second.Data());
  EXPECT_EQ(data->Width, 37);
  EXPECT_EQ(data->Height, 21);
  EXPECT_NE(first.Data().find("\xFF\xC0"), std::string::npos);  // baseline frame

  TPDFJPEGImage empty;
  // An empty bitmap gives an image that writes no bytes and reports itself as empty.
  empty.Assign(TBitmap());
  MemoryStream nothing;
  empty.SaveToStream(nothing);
  EXPECT_TRUE(nothing.Data().empty());
  EXPECT_TRUE(empty.GetEmpty());
}

// Pictures held as 32-bit 0x00RRGGBB words (rows padded, the unused byte not zero) encode to
// the same file as the bitmap of the same pixels, with the quality clamped.
TEST(PDFJPEGImage, WordPicturesEncodeAsTheirBitmaps) {
  // bitmapQuality is the quality the bitmap path needs to produce the same file. Quality 0 maps to
  // 1 and 150 maps to 100, which pins the clamp range to 1 through 100.
  const struct {
    int width, height, padWords, quality, bitmapQuality;
  } cases[] = {{37, 21, 0, 75, 75}, {37, 21, 3, 100, 100}, {8, 1, 1, 1, 1},
               {1, 9, 5, 0, 1},     {64, 17, 0, 150, 100}, {33, 40, 2, 20, 20}};
  for (const auto& c : cases) {
    const TBitmap picture = Gradient(c.width, c.height);
    const std::size_t strideWords = static_cast<std::size_t>(c.width + c.padWords);
    // The padding words and the unused top bytes hold non-zero filler, so the encoder must ignore
    // them to produce the expected output.
    std::vector<std::uint32_t> words(strideWords * static_cast<std::size_t>(c.height), 0xA5A5A5A5u);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t colour = picture.PixelColor(x, y);  // red + 256 green + 65536 blue
        // Repacks the bitmap's red-low colour into 0x00RRGGBB with a non-zero top byte. Pixel (10,
        // 5) has colour 0xF00F28 and becomes the word 0xEE280FF0.
        words[static_cast<std::size_t>(y) * strideWords + static_cast<std::size_t>(x)] =
            0xEE000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
      }
    MemoryStream stream;
    // The prefix shows that the encoder appends at the stream's current position and keeps what is
    // already there.
    stream.Write("head", 4);
    EncodeXRGBWords(reinterpret_cast<const std::uint8_t*>(words.data()), c.width, c.height, strideWords * 4,
                    c.quality, stream);
    const std::string expected = Saved(picture, c.bitmapQuality);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(stream.Data(), "head" + expected) << c.width << "x" << c.height << " quality " << c.quality;
  }
  MemoryStream nothing;
  const std::uint32_t word = 0;
  // A null buffer, zero width or zero height must each write nothing at all.
  EncodeXRGBWords(nullptr, 5, 5, 20, 75, nothing);
  EncodeXRGBWords(reinterpret_cast<const std::uint8_t*>(&word), 0, 1, 4, 75, nothing);
  EncodeXRGBWords(reinterpret_cast<const std::uint8_t*>(&word), 1, 0, 4, 75, nothing);
  EXPECT_TRUE(nothing.Data().empty());
}

// A picture of another depth is encoded as its 24-bit copy.
TEST(PDFJPEGImage, OtherDepthsEncodeAsTheir24BitCopy) {
  for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pf8bit}) {
    TBitmap other = Gradient(23, 11);
    other.SetPixelFormat(format);
    TBitmap copy = other;
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    // Both images are saved at the same quality. The 24-bit copy holds the same pixels, so equal
    // bytes show that other depths go through the same conversion.
    EXPECT_EQ(Saved(other, 70), Saved(copy, 70)) << static_cast<int>(format);
    // Saving must not change the depth of the caller's bitmap.
    EXPECT_EQ(other.PixelFormat(), format);
  }
}

TEST(PDFJPEGImage, LoadsFromTheStreamPositionAndMeasuresWithoutDecoding) {
  const std::string jpeg = Saved(Gradient(37, 21), 90);
  MemoryStream stream("prefix" + jpeg);
  // Loading starts at the stream position, here just after the six-byte prefix, and the stored
  // data must be exactly the JPEG bytes.
  stream.SetPosition(6);
  TPDFJPEGImage image;
  image.LoadFromStream(stream);
  ASSERT_NE(image.JPEGData(), nullptr);
  EXPECT_EQ(image.JPEGData()->Data.Data(), jpeg);
  struct Case { int scale; int width; int height; };
  // At scale s the size is the full size divided by 2^s and rounded up. So 37 becomes 19, 10 and
  // 5, and 21 becomes 11, 6 and 3.
  for (const Case& c : {Case{0, 37, 21}, Case{1, 19, 11}, Case{2, 10, 6}, Case{3, 5, 3}}) {
    image.Scale = static_cast<std::uint8_t>(c.scale);
    EXPECT_EQ(image.GetWidth(), c.width) << c.scale;
    EXPECT_EQ(image.GetHeight(), c.height) << c.scale;
  }
  // The sizes above come from the header alone, so no bitmap has been decoded yet.
  EXPECT_EQ(image.Bitmap(), nullptr);

  TBitmap decoded;
  image.AssignTo(decoded);  // at Scale 3
  EXPECT_EQ(decoded.Width(), 5);
  image.Scale = 0;
  TPDFJPEGImage copy;
  // Copying via Assign and a WriteData/ReadData round trip must both keep the image equal. The
  // stream is rewound before it is read back.
  copy.Assign(image);
  EXPECT_TRUE(copy.Equals(image));
  MemoryStream form;
  image.WriteData(form);
  form.SetPosition(0);
  TPDFJPEGImage streamed;
  streamed.ReadData(form);
  EXPECT_TRUE(streamed.Equals(image));
}

TEST(PDFJPEGImage, DecodedPixelsAreBlueGreenRedAndCloseToTheSource) {
  const TBitmap picture = Gradient(40, 24);
  TPDFJPEGImage image;
  MemoryStream stream(Saved(picture, 95));
  image.LoadFromStream(stream);
  TBitmap decoded;
  image.AssignTo(decoded);
  ASSERT_EQ(decoded.PixelFormat(), TPixelFormat::pf24bit);
  ASSERT_EQ(decoded.Width(), 40);
  long difference = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40 * 3; ++x) difference += std::abs(decoded.ScanLine(y)[x] - picture.ScanLine(y)[x]);
  // The mean absolute error per byte must stay below 2 at quality 95.
  EXPECT_LT(difference / (40.0 * 24 * 3), 2.0);

  TPDFJPEGImage eightBit;
  MemoryStream again(Saved(picture, 95));
  eightBit.LoadFromStream(again);
  eightBit.PixelFormat = TJPEGPixelFormat::jf8Bit;
  TBitmap indexed;
  eightBit.AssignTo(indexed);
  EXPECT_EQ(indexed.PixelFormat(), TPixelFormat::pf8bit);
  difference = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      for (int k = 0; k < 24; k += 8)
        difference += std::abs(static_cast<int>((indexed.PixelColor(x, y) >> k) & 0xFF) -
                               static_cast<int>((picture.PixelColor(x, y) >> k) & 0xFF));
  // In 8-bit mode colours are fitted to a palette, which allows a looser mean error of 12 per
  // channel.
  EXPECT_LT(difference / (40.0 * 24 * 3), 12.0);

  const std::string gray = PilJpeg("Image.linear_gradient('L').resize((16, 16)).save(out, quality=100)");
  TPDFJPEGImage grayImage;
  MemoryStream grayStream(gray);
  grayImage.LoadFromStream(grayStream);
  EXPECT_TRUE(grayImage.JPEGData()->Grayscale);
  TBitmap grayBitmap;
  grayImage.AssignTo(grayBitmap);
  EXPECT_EQ(grayBitmap.PixelFormat(), TPixelFormat::pf8bit);
  // A grayscale JPEG decodes to an 8-bit bitmap whose palette entry n is the gray level n.
  EXPECT_EQ(grayBitmap.Palette()[200], (TPaletteEntry{200, 200, 200, 0}));
}

TEST(PDFJPEGImage, CMYKGoesThroughTheColourManager) {
  // Every pixel has the same CMYK value, so checking one pixel is enough.
  const std::string cmyk = PilJpeg("Image.new('CMYK', (16, 8), (40, 120, 200, 30)).save(out, quality=100)");
  TPDFSimpleColorManager manager;
  for (bool stored : {true, false}) {
    TPDFJPEGImage image;
    image.SetColorManager(&manager);
    MemoryStream stream(cmyk);
    image.LoadFromStream(stream);
    TBitmap decoded;
    if (stored) {
      image.DecodeStoredCMYK();
      const TBitmap* first = image.Bitmap();
      image.DecodeStoredCMYK();
      // A second DecodeStoredCMYK keeps the bitmap already made and does not decode again.
      EXPECT_EQ(image.Bitmap(), first);
    }
    image.AssignTo(decoded);
    ASSERT_EQ(decoded.PixelFormat(), TPixelFormat::pf24bit);
    // PIL writes Adobe (inverted) CMYK: the stored bytes are 255 minus the components.
    const double stored4[4] = {215 / 255.0, 135 / 255.0, 55 / 255.0, 225 / 255.0};
    double v[4];
    // With DecodeStoredCMYK the colour manager receives the stored bytes as they are. Plain
    // AssignTo first inverts them back to the true components, for example 1 - 215/255, which is
    // 40/255.
    for (int k = 0; k < 4; ++k) v[k] = stored ? stored4[k] : 1.0 - stored4[k];
    double r, g, b;
    manager.CMYKToRGB(v[0], v[1], v[2], v[3], r, g, b);
    const std::uint32_t c = decoded.PixelColor(5, 3);
    // The manager's result is clamped to 0 to 1 and scaled to 0 to 255, and the decoded pixel must
    // be within 3 levels of it.
    EXPECT_NEAR(static_cast<int>(c & 0xFF), std::clamp(r, 0.0, 1.0) * 255, 3) << stored;
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), std::clamp(g, 0.0, 1.0) * 255, 3) << stored;
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), std::clamp(b, 0.0, 1.0) * 255, 3) << stored;
  }
}

TEST(PDFJPEGImage, DamagedOrOversizedDataRaises) {
  const std::string jpeg = Saved(Gradient(37, 21), 90);
  std::string huge = jpeg;  // SOF0: height and width 60000
  const std::size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // In a SOF segment the marker and length take four bytes and the precision one more. Height is
  // therefore at offset 5 and width at offset 7.
  for (std::size_t at : {sof + 5, sof + 7}) {
    huge[at] = '\xEA';
    huge[at + 1] = '\x60';
  }
  // Three inputs must all raise: data cut off before the frame header, a start marker followed
  // directly by an end marker, and the oversized frame.
  for (const std::string& data : {jpeg.substr(0, sof), std::string("\xFF\xD8\xFF\xD9", 4), huge}) {
    TPDFJPEGImage image;
    MemoryStream stream(data);
    EXPECT_THROW(image.LoadFromStream(stream), EJPEGError) << data.size();
  }

  // A progressive file whose last scan names impossible spectral bands: the header reads,
  // decoding raises.
  t::ScratchFolder folder;
  const std::string ppm = folder.Write("in.ppm", Ppm(Gradient(37, 21)));
  std::string progressive = t::RunCommand("cjpeg -progressive " + ppm);
  const std::size_t lastScan = progressive.rfind("\xFF\xDA");
  ASSERT_NE(lastScan, std::string::npos);
  // An SOS segment holds the marker, a two-byte length and a component count, then two bytes per
  // component. The byte after those is Ss, the start of the spectral band.
  const std::size_t components = static_cast<unsigned char>(progressive[lastScan + 4]);
  progressive[lastScan + 5 + 2 * components] = 70;  // Ss beyond 63
  TPDFJPEGImage image;
  MemoryStream stream(progressive);
  // The corrupted scan is not examined while loading, so the load succeeds and the failure shows
  // up only when decoding.
  image.LoadFromStream(stream);
  EXPECT_TRUE(image.ProgressiveDisplay);
  TBitmap decoded;
  EXPECT_THROW(image.AssignTo(decoded), EJPEGError);
}
