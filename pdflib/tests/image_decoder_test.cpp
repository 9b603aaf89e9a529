#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/image/PNGReader.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/tests/support/CodecTools.h"
#include "pdflib/tests/support/DecodedImagePixels.h"
#include "pdflib/tests/support/JBIG2Fixtures.h"
#include "pdflib/tests/support/JBIG2TestWriter.h"

using namespace orvane::pdf;
using orvane::pdf::codec_test::BigEndian32;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kRed = 0x0000FF;  // red in the low byte

// Full black ink as the colour manager shows it.
std::uint32_t CMYKBlack() {
  TPDFSimpleColorManager manager;
  double r = 0, g = 0, b = 0;
  manager.CMYKToRGB(0, 0, 0, 1, r, g, b);
  return manager.RGBToColor(r, g, b);
}

// The colour of CMYK inks (each 0 to 1) as the colour manager shows it.
std::uint32_t CMYKColorOf(double c, double m, double y, double k) {
  TPDFSimpleColorManager manager;
  double r = 0, g = 0, b = 0;
  manager.CMYKToRGB(c, m, y, k, r, g, b);
  return manager.RGBToColor(r, g, b);
}

// The colour table of the Indexed tests: entry i is (37 i, 91 i, 11 i) modulo 256, red first.
std::uint32_t RampColor(int i) {
  return static_cast<std::uint32_t>(37 * i % 256) | static_cast<std::uint32_t>(91 * i % 256) << 8 |
         static_cast<std::uint32_t>(11 * i % 256) << 16;
}
std::string RampTable(int entries) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string table = "<";
  for (int i = 0; i < entries; ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t v = RampColor(i) >> shift & 0xFF;
      table += kHex[v >> 4];
      table += kHex[v & 15];
    }
  return table + ">";
}

// An image XObject of the test's own pool.
struct Images {
  TPDFStructure pool;
  TPDFStream* Stream(const std::string& dict, std::string data) {
    auto* d = PDFCast<TPDFDictionary>(pool.StrToObject(dict));
    EXPECT_NE(d, nullptr) << dict;
    return pool.NewStreamFromDict(std::move(data), d);
  }
  // A decoder loaded with the image of dict and data.
  std::unique_ptr<TPDFImageDecoder> Decoder(const std::string& dict, std::string data) {
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->LoadImageStream(Stream(dict, std::move(data)));
    return decoder;
  }
};

std::vector<std::uint32_t> Render(TPDFImageDecoder& decoder, int width, int height, std::uint32_t fill = kBlack) {
  return orvane::pdf::codec_test::DecodedImagePixels(decoder, width, height, fill);
}

// Draws the decoder's picture over the whole of a white page of width x height pixels.
void DrawFillingThePage(TPDFImageDecoder& decoder, TPDFPageSurface& surface, int width, int height) {
  ASSERT_TRUE(surface.SetSize(width, height));
  surface.FillWhite();
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, decoder.GDIPlusSettings);
  const double matrix[6] = {static_cast<double>(width), 0, 0, -static_cast<double>(height), 0, static_cast<double>(height)};
  decoder.DrawToCanvas(canvas, matrix, kBlack);
}

// Each channel of a within tolerance of b's.
bool NearColor(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

struct PngChunk {
  std::string type, data;
};

// The chunks of a PNG file, each CRC checked.
std::vector<PngChunk> Chunks(const std::string& png) {
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian32(png, at);
    EXPECT_EQ(BigEndian32(png, at + 8 + length), PNGCrc32(png.substr(at + 4, 4 + length))) << png.substr(at + 4, 4);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

std::string ChunkData(const std::string& png, const std::string& type) {
  for (const PngChunk& chunk : Chunks(png))
    if (chunk.type == type) return chunk.data;
  return "<none>";
}

TEST(ImageDecoderTest, RawSamplesOfEveryFamilyAndDepth) {
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    std::vector<std::uint32_t> pixels;  // 2 x 1
  };
  const std::vector<Case> cases = {
      {"gray 8", "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\x00\xFF", 2), {kBlack, kWhite}},
      {"gray 4", "/ColorSpace /DeviceGray /BitsPerComponent 4", std::string("\x5F", 1), {0x555555, kWhite}},
      {"gray 2 inverted", "/ColorSpace /DeviceGray /BitsPerComponent 2 /Decode [1 0]", std::string("\x40", 1),
       {0xAAAAAA, kWhite}},
      {"gray 1 inverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", std::string("\x80", 1),
       {kBlack, kWhite}},
      {"rgb 8", "/ColorSpace /DeviceRGB /BitsPerComponent 8", std::string("\xFF\x00\x00\x00\x00\xFF", 6),
       {kRed, 0xFF0000}},
      {"rgb 16 keeps high byte", "/ColorSpace /DeviceRGB /BitsPerComponent 16",
       std::string("\x12\xFF\x34\x00\x56\x00\x00\x00\x00\x00\xAB\xCD", 12), {0x563412, 0xAB0000}},
      {"calrgb", "/ColorSpace [/CalRGB << /WhitePoint [0.95 1 1.09] >>] /BitsPerComponent 8",
       std::string("\x00\xFF\x00\x00\x00\x00", 6), {0x00FF00, kBlack}},
      {"cmyk 8", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", std::string("\x00\x00\x00\x00\x00\x00\x00\xFF", 8),
       {kWhite, CMYKBlack()}},
      {"indexed rgb, index above hival", "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8",
       std::string("\x00\x07", 2), {kRed, 0x00FF00}},
      {"indexed gray 1 bit", "/ColorSpace [/Indexed /DeviceGray 1 <40C0>] /BitsPerComponent 1", std::string("\x40", 1),
       {0x404040, 0xC0C0C0}},
      {"indexed with hival not a number", "/ColorSpace [/Indexed /DeviceRGB /x <FFFFFF>] /BitsPerComponent 8",
       std::string("\x00\x00", 2), {kBlack, kBlack}},
      {"devicen", "/ColorSpace [/DeviceN [/A] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] "
                  "/BitsPerComponent 8",
       std::string("\xFF\x00", 2), {kBlack, kWhite}},
      {"data short of the rows", "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\xFF", 1),
       {kWhite, kBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    const auto decoder = images.Decoder("<< /Width 2 /Height 1 " + c.dict + " >>", c.data);
    ASSERT_TRUE(decoder->Decoded);
    EXPECT_EQ(decoder->Bitmap, nullptr);  // raw images are kept as PNG or as their samples
    EXPECT_EQ(decoder->SamplesShort, std::string(c.name) == "data short of the rows");
    EXPECT_EQ(Render(*decoder, 2, 1), c.pixels);
  }
}

TEST(ImageDecoderTest, FilterChains) {
  const std::string gray = std::string("\x00\x80\xFF\x40", 4);
  struct Case {
    const char* name;
    std::string filter;
    std::string parms;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"single name", "/FlateDecode", "", DeflateString(gray)},
      {"A85 then Flate", "[/ASCII85Decode /FlateDecode]", "", Ascii85EncodeString(DeflateString(gray))},
      {"short A85", "/A85", "", Ascii85EncodeString(gray)},
      {"hex with end marker", "/ASCIIHexDecode", "", "00 80\nFF40>junk"},
      {"run length", "/RunLengthDecode", "", std::string("\x01\x00\x80\xFF\xFF\x80", 6).substr(0, 3) + std::string("\x00\xFF\x00\x40\x80", 5)},
      {"unknown names pass the data", "[/Fl /Whatever]", "", gray},
      {"flate with PNG predictor", "/FlateDecode", "<< /Predictor 12 /Columns 4 >>",
       DeflateString(std::string("\x02\x00\x80\xFF\x40", 5))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFImageDecoder decoder;
    std::string dict = "<< /Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter " + c.filter;
    if (!c.parms.empty()) dict += " /DecodeParms " + c.parms;
    decoder.LoadImageStream(images.Stream(dict + " >>", c.data));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(Render(decoder, 4, 1), (std::vector<std::uint32_t>{kBlack, 0x808080, kWhite, 0x404040}));
  }
}

TEST(ImageDecoderTest, RunLengthDecodeCases) {
  struct Case {
    std::string data;
    std::size_t cap;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::string("\x02" "abc", 4), 100, "abc"},
      {std::string("\xFE" "z", 2), 100, "zzz"},
      {std::string("\x00" "a\x80" "\x00" "b", 5), 100, "a"},   // 128 ends the data
      {std::string("\x05" "ab", 3), 100, "ab"},                // literal cut short
      {std::string("\x00" "a\xFF", 3), 100, "a"},              // repeat without its byte
      {std::string("\x81" "x", 2), 126, ""},                   // 128 bytes beyond the cap
      {std::string("\x81" "x", 2), 128, std::string(128, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLengthDecode(c.data, c.cap), c.expected);
}

TEST(ImageDecoderTest, RunLengthDecodeGrowsToLargeOutputs) {
  // 40000 runs of 128 bytes: 5 MB from 80 kB, in one call.
  std::string data;
  for (int i = 0; i < 40000; ++i) data += std::string("\x81", 1) + static_cast<char>(i);
  const std::string out = RunLengthDecode(data);
  ASSERT_EQ(out.size(), 40000u * 128u);
  EXPECT_EQ(out[128 * 3 + 5], '\x03');
}

TEST(ImageDecoderTest, StencilWithOrWithoutBitsPerComponentPaintsTheFillColour) {
  for (const char* bits : {"/BitsPerComponent 1", ""}) {
    SCOPED_TRACE(bits);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream(std::string("<< /Width 4 /Height 1 /ImageMask true ") + bits + " >>",
                                          std::string("\x50", 1)));  // 0 1 0 1
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(decoder.MaskKind, TPDFImageDecoder::kStencil);
    EXPECT_EQ(decoder.BitsPerComponent, 1);
    ASSERT_NE(decoder.EncodedStream, nullptr);
    EXPECT_EQ(decoder.Bitmap, nullptr);
    // Sample 0 paints; the same decoder draws in two colours.
    EXPECT_EQ(Render(decoder, 4, 1, kRed), (std::vector<std::uint32_t>{kRed, kWhite, kRed, kWhite}));
    EXPECT_EQ(Render(decoder, 4, 1, 0x00FF00), (std::vector<std::uint32_t>{0x00FF00, kWhite, 0x00FF00, kWhite}));
    TPDFImageDecoder inverted;
    inverted.LoadImageStream(images.Stream(
        std::string("<< /Width 4 /Height 1 /ImageMask true /Decode [1 0] ") + bits + " >>", std::string("\x50", 1)));
    EXPECT_EQ(Render(inverted, 4, 1, kRed), (std::vector<std::uint32_t>{kWhite, kRed, kWhite, kRed}));
  }
}

TEST(ImageDecoderTest, PatchPaletteKeepsEveryChecksumValid) {
  struct Case {
    TPaletteEntry first, second;
    std::string operation;
    std::string palette;       // after the patch
    std::string transparency;  // "<none>" when no tRNS chunk
  };
  const TPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
  const std::vector<Case> cases = {
      {black, white, "SetTrans", std::string("\x00\x00\x00\xFF\x00\x00", 6), std::string("\x00\xFF", 2)},
      {white, black, "SetTrans", std::string("\xFF\x00\x00\x00\x00\x00", 6), std::string("\xFF\x00", 2)},
      {black, white, "Swap", std::string("\xFF\xFF\xFF\x00\x00\x00", 6), "<none>"},
      {black, white, "Bogus", std::string("\x00\x00\x00\xFF\xFF\xFF", 6), "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    TBitmap bitmap(3, 2, TPixelFormat::pf1bit);
    bitmap.Palette()[0] = c.first;
    bitmap.Palette()[1] = c.second;
    MemoryStream stream;
    ASSERT_TRUE(SaveTwoColorPNG(bitmap, stream));
    const std::string original = stream.Data();
    std::uint8_t saved[2][3] = {};
    PatchPalette(stream, c.operation, kRed, saved);
    EXPECT_EQ(ChunkData(stream.Data(), "PLTE"), c.palette);
    EXPECT_EQ(ChunkData(stream.Data(), "tRNS"), c.transparency);
    if (c.operation == "SetTrans") {
      // Reset gives the palette back; the next patch overwrites the chunk in place.
      PatchPalette(stream, "Reset", 0, saved);
      EXPECT_EQ(ChunkData(stream.Data(), "PLTE"), ChunkData(original, "PLTE"));
      PatchPalette(stream, "SetTrans", kRed, saved);
      EXPECT_EQ(ChunkData(stream.Data(), "PLTE"), c.palette);
      EXPECT_EQ(stream.Data().size(), original.size() + 14);
    }
  }
}

TEST(ImageDecoderTest, IccProfilesTravelOnlyWithRgbImages) {
  struct Case {
    int n;
    const char* alternate;
    std::string name;
    bool keepsProfile;
  };
  const std::vector<Case> cases = {
      {3, "", "DeviceRGB", true},
      {1, "", "DeviceGray", false},
      {4, "", "DeviceCMYK", false},
      {4, "/Alternate /DeviceCMYK", "DeviceCMYK", false},
      {1, "/Alternate /DeviceGray", "DeviceGray", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Images images;
    TPDFStream* profile = images.Stream("<< /N " + std::to_string(c.n) + " " + c.alternate + " >>", "profile bytes");
    TPDFArray* space = images.pool.NewArray();
    space->Add(images.pool.NewName("ICCBased"));
    space->Add(profile);
    TPDFImageDecoder decoder;
    EXPECT_EQ(decoder.ParseColorSpace(space), c.name);
    EXPECT_EQ(!decoder.ICCProfile.empty(), c.keepsProfile);
  }
}

TEST(ImageDecoderTest, SizesBeyondTheCapsAndUnknownDepthsStayUndecoded) {
  const std::vector<std::string> dicts = {
      "/Width 70000 /Height 70000 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "/Width 2147483647 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 16",
      "/Width 4294967297 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
      "/Width 60000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 16",  // 360 MB of rows
      "/Width -5 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "/Width 70000 /Height 70000 /ColorSpace /DeviceGray /BitsPerComponent 1",
      "/Width 70000 /Height 70000 /ImageMask true",
      "/Width 70000 /Height 70000 /Filter /CCITTFaxDecode /DecodeParms << /K -1 >> /ImageMask true",
      "/Width 70000 /Height 70000 /Filter /DCTDecode /ColorSpace /DeviceRGB",
      "/Width 40000 /Height 2 /Filter /DCTDecode /ColorSpace /DeviceRGB",  // wider than a canvas
      "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 3",     // no such depth
      "/Width 4 /Height 4 /ColorSpace /DeviceRGB",                          // depth missing
  };
  for (const std::string& dict : dicts) {
    SCOPED_TRACE(dict);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< " + dict + " >>", "abc"));
    EXPECT_FALSE(decoder.Decoded);
    EXPECT_EQ(decoder.EncodedStream, nullptr);
    EXPECT_TRUE(!decoder.Bitmap || decoder.Bitmap->Empty());
  }
}

TEST(ImageDecoderTest, BrokenCodecDataLeavesTheImageUndecoded) {
  const std::string junk = "\xFF\xD8\xFF\xC0 this is no picture at all \x01\x02\x03\xFF\xD9";
  const std::vector<std::string> dicts = {
      "/Filter /JBIG2Decode /ColorSpace /DeviceGray /BitsPerComponent 1",
      "/Filter /CCITTFaxDecode /DecodeParms << /K 1 >> /ColorSpace /DeviceGray /BitsPerComponent 1",
      "/Filter /DCTDecode /ColorSpace /DeviceCMYK /BitsPerComponent 8",
      "/Filter /DCTDecode /ColorSpace /DeviceRGB /BitsPerComponent 8",
      "/Filter /JPXDecode",
  };
  for (const std::string& dict : dicts) {
    SCOPED_TRACE(dict);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< /Width 8 /Height 8 " + dict + " >>", junk));
    EXPECT_EQ(Render(decoder, 8, 8), std::vector<std::uint32_t>(64, kWhite));
  }
}

TEST(ImageDecoderTest, IndexedColourKeysBecomeMaskPictures) {
  struct Case {
    std::string key;
    std::uint8_t maskKind;
    std::vector<std::uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"[1 1]", TPDFImageDecoder::kMaskPicture, {kRed, kWhite, 0xFF0000}},
      {"[0 1]", TPDFImageDecoder::kMaskPicture, {kWhite, kWhite, 0xFF0000}},
      {"[1]", TPDFImageDecoder::kNoMask, {kRed, 0x00FF00, 0xFF0000}},  // too short: ignored
      {"[]", TPDFImageDecoder::kNoMask, {kRed, 0x00FF00, 0xFF0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream(
        "<< /Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] /BitsPerComponent 8 /Mask " +
            c.key + " >>",
        std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(decoder.MaskKind, c.maskKind);
    EXPECT_EQ(Render(decoder, 3, 1), c.pixels);
  }
}

TEST(ImageDecoderTest, ColourKeysAreRangesInTheImagesOwnScale) {
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    std::vector<std::uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      // Paper white and full black; the key spans no ink to half ink in every colorant.
      {"cmyk", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Mask [0 128 0 128 0 128 0 128]",
       std::string("\x00\x00\x00\x00\x00\x00\x00\xFF\x40\x40\x40\x40", 12), {kWhite, CMYKBlack(), kWhite}},
      {"gray range", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [100 200]", std::string("\x00\x96\xFF", 3),
       {kBlack, kWhite, kWhite}},
      {"gray 4 bits", "/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [15 15]", std::string("\x0F\x00", 2),
       {kBlack, kWhite, kBlack}},
      {"rgb 4 bits", "/ColorSpace /DeviceRGB /BitsPerComponent 4 /Mask [15 15 0 0 0 0]",
       std::string("\xF0\x00\xF0\x00\x00", 5), {kWhite, 0x00FF00, kBlack}},
      // The key names samples as stored, whatever /Decode makes of them.
      {"rgb inverted by its Decode", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0] /Mask [0 0 0 0 0 0]",
       std::string("\x00\x00\x00\xFF\xFF\xFF\x00\xFF\x00", 9), {kWhite, kBlack, 0xFF00FF}},
      {"gray inverted by its Decode", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Mask [0 10]",
       std::string("\x00\x05\xFF", 3), {kWhite, kWhite, kBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< /Width 3 /Height 1 " + c.dict + " >>", c.data));
    ASSERT_TRUE(decoder.Decoded);
    std::vector<std::uint32_t> got = Render(decoder, 3, 1);
    if (std::string(c.name) == "cmyk") got[2] = got[2] == kWhite ? kWhite : 1;  // a 25% tint is not white
    EXPECT_EQ(got, c.pixels);
  }
}

TEST(ImageDecoderTest, SoftMasksAreScaledAndMerged) {
  struct Case {
    const char* name;
    std::string mask;  // dictionary entries and data of a 2 x 1 or 1 x 1 gray mask
    std::string maskData;
    std::vector<std::uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"same size", "/Width 2 /Height 1", std::string("\xFF\x00", 2), {kBlack, kWhite}},
      {"inverted by its Decode", "/Width 2 /Height 1 /Decode [1 0]", std::string("\xFF\x00", 2), {kWhite, kBlack}},
      {"smaller, scaled up", "/Width 1 /Height 1", std::string("\x00", 1), {kWhite, kWhite}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFStream* mask = images.Stream("<< " + c.mask + " /ColorSpace /DeviceGray /BitsPerComponent 8 >>", c.maskData);
    TPDFStream* image =
        images.Stream("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", std::string(2, '\0'));
    image->GetDictionary()->SetValue("SMask", mask);
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(image);
    EXPECT_EQ(decoder.MaskKind, TPDFImageDecoder::kSoftMask);
    EXPECT_EQ(Render(decoder, 2, 1), c.pixels);
  }
}

// A picture with a soft mask is drawn from the picture and the mask, premultiplied row by row,
// shrunk or not: no PNG file of the two is made.
TEST(ImageDecoderTest, SoftMaskedPicturesAreDrawnFromTheirRows) {
  constexpr int kWidth = 4, kHeight = 2;
  // Colour pixels over a white page, each opacity of the mask a column.
  const std::uint8_t alphas[kWidth] = {0, 85, 170, 255};
  std::string rgb, mask;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      rgb += std::string{static_cast<char>(200 - 40 * y), static_cast<char>(100 + 30 * x), static_cast<char>(50)};
      mask += static_cast<char>(alphas[x]);
    }
  const auto channel = [&](int x, int y, int c) { return static_cast<unsigned>(static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(3 * (y * kWidth + x) + c)])); };
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted by its Decode" : "as it is");
    const auto alpha = [&](int x) { return inverted ? 255u - alphas[x] : alphas[x]; };
    Images images;
    TPDFStream* maskStream = images.Stream(std::string("<< /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 ") +
                                               (inverted ? "/Decode [1 0] >>" : ">>"),
                                           mask);
    TPDFStream* image = images.Stream("<< /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", rgb);
    image->GetDictionary()->SetValue("SMask", maskStream);
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(image);
    ASSERT_EQ(decoder.MaskKind, TPDFImageDecoder::kSoftMask);
    // Premultiplied colour over white: the colour's share plus the white let through.
    const auto over = [](unsigned premultiplied[3], unsigned a) {
      std::uint32_t color = 0;
      for (int c = 0; c < 3; ++c) color |= (premultiplied[c] + 255 - a) << (8 * c);
      return color;
    };
    const std::vector<std::uint32_t> whole = Render(decoder, kWidth, kHeight);
    const std::vector<std::uint32_t> shrunk = Render(decoder, kWidth / 2, kHeight / 2);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        unsigned p[3];
        for (int c = 0; c < 3; ++c) p[c] = (channel(x, y, c) * alpha(x) + 127) / 255;
        const std::uint32_t got = whole[static_cast<std::size_t>(y * kWidth + x)];
        EXPECT_TRUE(NearColor(got, over(p, alpha(x)), 1)) << x << "," << y << ": " << std::hex << got;
      }
    for (int x = 0; x < kWidth; x += 2) {
      // Each pixel of the half-size drawing is the mean of the premultiplied 2 x 2 it covers.
      unsigned p[3] = {}, a = 0;
      for (int i = 0; i < 4; ++i) {
        const int px = x + i % 2, py = i / 2;
        for (int c = 0; c < 3; ++c) p[c] += (channel(px, py, c) * alpha(px) + 127) / 255;
        a += alpha(px);
      }
      for (unsigned& v : p) v = (v + 2) / 4;
      const std::uint32_t got = shrunk[static_cast<std::size_t>(x / 2)];
      EXPECT_TRUE(NearColor(got, over(p, (a + 2) / 4), 1)) << x << ": " << std::hex << got;
    }
    EXPECT_EQ(decoder.EncodedStream, nullptr);
  }
}

// A mask larger than its picture on a side is brought, with the picture, to the larger of each
// side but no more than the size drawn: a fine mask over a small picture, or a tall mask over a
// wide picture, never costs the product of the larger sides. Drawn larger later, the two are
// fitted again from the pictures as decoded; a mask no larger than its picture still takes the
// picture's size.
TEST(ImageDecoderTest, MasksLargerThanTheirPictureAreBroughtToTheSizeDrawn) {
  constexpr std::uint32_t kBlue = 0xFF0000;
  // side x side one-bit mask: the left half set (shown), the right half clear.
  const auto halfSetMask = [](int side) {
    std::string rows;
    for (int y = 0; y < side; ++y) rows += std::string(side / 16, '\xFF') + std::string(side / 16, '\0');
    return DeflateString(rows);
  };
  std::string wideRow;  // side x 1 picture: red on the left half, blue on the right
  for (int x = 0; x < 2048; ++x) wideRow += x < 1024 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  std::string redPixels;
  for (int i = 0; i < 16 * 12; ++i) redPixels += std::string("\xFF\x00\x00", 3);
  std::string tallMask;  // 1 x side gray mask: shown in the top half
  for (int y = 0; y < 2048; ++y) tallMask += static_cast<char>(y < 1024 ? 255 : 0);
  const struct {
    const char* name;
    std::string picture, pictureData, mask, maskData;
    // Drawn at these sizes in turn; the size the picture and the mask are brought to at each.
    std::vector<std::array<int, 4>> draws;
    std::function<std::uint32_t(double x, double y)> color;  // at a point of the unit square, y down
  } cases[] = {
      {"fine mask over a small picture",
       "/Width 16 /Height 12 /ColorSpace /DeviceRGB /BitsPerComponent 8", redPixels,
       "/Width 2048 /Height 2048 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode", halfSetMask(2048),
       {{16, 12, 16, 12}, {64, 48, 64, 48}, {32, 24, 64, 48}},
       [](double x, double) { return x < 0.5 ? kRed : kWhite; }},
      {"tall mask over a wide picture", "/Width 2048 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", wideRow,
       "/Width 1 /Height 2048 /ColorSpace /DeviceGray /BitsPerComponent 8", tallMask,
       {{64, 32, 64, 32}, {128, 64, 128, 64}},
       [=](double x, double y) { return y >= 0.5 ? kWhite : x < 0.5 ? kRed : kBlue; }},
      {"mask no larger than the picture", "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
       std::string(8 * 8 * 3, '\0'), "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8",
       std::string("\xFF\xFF\0\0", 4) + std::string("\xFF\xFF\0\0", 4) + std::string("\xFF\xFF\0\0", 4) + std::string("\xFF\xFF\0\0", 4),
       {{4, 4, 8, 8}, {16, 16, 8, 8}},
       [](double x, double) { return x < 0.5 ? kBlack : kWhite; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFStream* mask = images.Stream("<< " + c.mask + " >>", c.maskData);
    TPDFStream* image = images.Stream("<< " + c.picture + " >>", c.pictureData);
    image->GetDictionary()->SetValue("SMask", mask);
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(image);
    ASSERT_EQ(decoder.MaskKind, TPDFImageDecoder::kSoftMask);
    for (const auto& [width, height, fittedWidth, fittedHeight] : c.draws) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      const std::vector<std::uint32_t> pixels = Render(decoder, width, height);
      ASSERT_NE(decoder.Bitmap, nullptr);
      ASSERT_NE(decoder.MaskBitmap, nullptr);
      EXPECT_EQ(decoder.Bitmap->Width(), fittedWidth);
      EXPECT_EQ(decoder.Bitmap->Height(), fittedHeight);
      EXPECT_EQ(decoder.MaskBitmap->Width(), fittedWidth);
      EXPECT_EQ(decoder.MaskBitmap->Height(), fittedHeight);
      // Pixels away from the edges between halves.
      for (const double y : {0.2, 0.8})
        for (const double x : {0.2, 0.8}) {
          const std::uint32_t got = pixels[static_cast<std::size_t>(static_cast<int>(y * height) * width + static_cast<int>(x * width))];
          EXPECT_TRUE(NearColor(got, c.color(x, y), 2)) << x << "," << y << ": " << std::hex << got;
        }
    }
  }
}

TEST(ImageDecoderTest, MaskStreamsAndTheirDecryptionBrackets) {
  Images images;
  TPDFStream* mask = images.Stream("<< /Width 2 /Height 1 /ImageMask true >>", std::string("\x40", 1));  // 0 1
  mask->SetIndirect(7, 0);
  TPDFStream* image =
      images.Stream("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 7 0 R >>", std::string(2, '\0'));
  std::vector<std::string> calls;
  TPDFImageDecoder decoder;
  decoder.OnResolveObject = [&](TPDFObject* ref) -> TPDFObject* {
    return PDFCast<TPDFIndRef>(ref)->RefObjNumber == 7 ? mask : nullptr;
  };
  decoder.OnDecryptStream = [&](TPDFStream* s, TPDFIndRef* r) { calls.push_back("decrypt " + std::to_string(s == mask) + std::to_string(r->RefObjNumber)); };
  decoder.OnRestoreStream = [&](TPDFStream* s, TPDFIndRef* r) { calls.push_back("restore " + std::to_string(s == mask) + std::to_string(r->RefObjNumber)); };
  decoder.LoadImageStream(image);
  EXPECT_EQ(calls, (std::vector<std::string>{"decrypt 17", "restore 17"}));
  EXPECT_EQ(decoder.MaskKind, TPDFImageDecoder::kMaskPicture);
  // The stencil's 0 samples mark where the image shows.
  EXPECT_EQ(Render(decoder, 2, 1), (std::vector<std::uint32_t>{kBlack, kWhite}));
}

// A JP2 file made by the reference encoder from a netpbm file.
std::string CompressJP2(const std::string& netpbm, const std::string& extension) {
  orvane::pdf::codec_test::ScratchFolder folder;
  const std::string in = folder.Write("in." + extension, netpbm);
  int status = 0;
  orvane::pdf::codec_test::RunCommand("opj_compress -i " + in + " -n 1 -o " + folder.Path("out.jp2").string() + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0);
  return folder.Read("out.jp2");
}

TEST(ImageDecoderTest, JpxIndexedImagesAreMappedForEveryBase) {
  const std::string indexes = CompressJP2(std::string("P5\n2 1\n255\n\x00\x01", 14), "pgm");
  struct Case {
    std::string space;
    std::vector<std::uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {kRed, 0x00FF00}},
      {"[/Indexed /DeviceGray 1 <2080>]", {0x202020, 0x808080}},
      {"[/Indexed /DeviceCMYK 1 <00000000000000FF>]", {kWhite, CMYKBlack()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< /Width 2 /Height 1 /Filter /JPXDecode /ColorSpace " + c.space + " >>", indexes));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(Render(decoder, 2, 1), c.pixels);
  }
}

TEST(ImageDecoderTest, JpxWhoseHeaderSaysCmykIsConverted) {
  // Four components, the fourth full in the second pixel; the encoder calls them RGBA.
  const std::string jp2 = CompressJP2(std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n") +
                                          std::string("\0\0\0\0\0\0\0\xFF", 8),
                                      "pam");
  const std::size_t colr = jp2.find("colr");
  ASSERT_NE(colr, std::string::npos);
  for (const std::string& space : {std::string("/ColorSpace /DeviceCMYK"), std::string()}) {
    SCOPED_TRACE(space);
    std::string data = jp2;
    data[colr + 4 + 6] = 12;  // enumerated colour space: CMYK
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< /Width 2 /Height 1 /Filter /JPXDecode " + space + " >>", data));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(Render(decoder, 2, 1), (std::vector<std::uint32_t>{kWhite, CMYKBlack()}));
  }
}

TEST(ImageDecoderTest, DctDataAfterALineFeedDecodes) {
  orvane::pdf::codec_test::ScratchFolder folder;
  const std::string ppm = folder.Write("in.ppm", "P6 8 8 255\n" + std::string(8 * 8 * 3, '\xFF'));
  const std::string jpeg = orvane::pdf::codec_test::RunCommand("cjpeg -quality 95 " + ppm);
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  for (const std::string& prefix : {std::string(), std::string("\n")}) {
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream("<< /Width 8 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                                          prefix + jpeg));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(Render(decoder, 8, 8), std::vector<std::uint32_t>(64, kWhite));
  }
}

TEST(ImageDecoderTest, ShrunkJpegPicturesAreDecodedAtTheirSizeOnThePage) {
  // 480 x 320 pixels: the left half red, the right half blue; in colour and in gray.
  orvane::pdf::codec_test::ScratchFolder folder;
  std::string pixels;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 480; ++x) pixels += x < 240 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  const std::string ppm = folder.Write("in.ppm", "P6 480 320 255\n" + pixels);
  const struct {
    const char* name;
    std::string space, options;
    std::uint32_t left, right;  // drawn colours of the halves
  } pictures[] = {
      {"rgb", "/DeviceRGB", "", kRed, 0xFF0000},
      // Gray: red and blue become their luminance.
      {"gray", "/DeviceGray", "-grayscale ", 0x4C4C4C, 0x1D1D1D},
  };
  // Drawn width x height, and the size libjpeg's smallest sufficient scale m/8 gives.
  const struct {
    int width, height, decodedWidth, decodedHeight;
  } sizes[] = {{60, 40, 60, 40}, {61, 41, 120, 80}, {170, 110, 180, 120}, {480, 320, 480, 320}, {420, 280, 480, 320}};
  for (const auto& picture : pictures) {
    const std::string jpeg = orvane::pdf::codec_test::RunCommand("cjpeg -quality 95 " + picture.options + ppm);
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << picture.name;
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(picture.name) + " drawn at " + std::to_string(size.width));
      Images images;
      TPDFImageDecoder decoder;
      decoder.LoadImageStream(images.Stream(
          "<< /Width 480 /Height 320 /Filter /DCTDecode /BitsPerComponent 8 /ColorSpace " + picture.space + " >>", jpeg));
      ASSERT_TRUE(decoder.Decoded);
      TPDFPageSurface surface;
      DrawFillingThePage(decoder, surface, size.width, size.height);
      EXPECT_EQ(decoder.DrawDecodes, 1);
      EXPECT_EQ(decoder.DrawDecodeWidth, size.decodedWidth);
      EXPECT_EQ(decoder.DrawDecodeHeight, size.decodedHeight);
      // Neither the picture nor a file of it is kept: only the JPEG data.
      EXPECT_EQ(decoder.Bitmap, nullptr);
      EXPECT_EQ(decoder.EncodedStream, nullptr);
      EXPECT_EQ(decoder.DataSize(), jpeg.size());
      EXPECT_TRUE(NearColor(surface.PixelColor(size.width / 8, size.height / 2), picture.left, 6))
          << std::hex << surface.PixelColor(size.width / 8, size.height / 2);
      EXPECT_TRUE(NearColor(surface.PixelColor(size.width * 7 / 8, size.height / 2), picture.right, 6))
          << std::hex << surface.PixelColor(size.width * 7 / 8, size.height / 2);
    }
    // Cut inside its rows, the picture draws nothing, shrunk or not.
    for (const int side : {60, 480}) {
      Images images;
      TPDFImageDecoder decoder;
      decoder.LoadImageStream(images.Stream("<< /Width 480 /Height 320 /Filter /DCTDecode /BitsPerComponent 8 /ColorSpace " +
                                                picture.space + " >>",
                                            jpeg.substr(0, jpeg.size() / 2)));
      TPDFPageSurface surface;
      DrawFillingThePage(decoder, surface, side, side);
      EXPECT_EQ(surface.PixelColor(side / 8, side / 2), kWhite) << "cut, drawn at " << side;
    }
  }
}

TEST(ImageDecoderTest, FaxPicturesAreDecodedOnceAtTheirFirstDraw) {
  // 12 x 3 pixels, 1 black: the first two of row 0, all of row 1, the last two of row 2.
  const std::string rows("\xC0\x00\xFF\xF0\x00\x30", 6);
  const std::string coded = orvane::pdf::codec_test::FaxGroup4(12, 3, rows);
  ASSERT_FALSE(coded.empty());
  // Each pixel as 1 (a set bit) or 0.
  std::vector<int> set;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) set.push_back(rows[2 * y + x / 8] >> (7 - x % 8) & 1);
  // Row 0 white 3, black 5 and the rest white; row 1 an end-of-line code inside a black run.
  const std::string damaged("\x30\x73\x00\x03", 4);
  const struct {
    const char* name;
    std::string entries;
    std::string data;
    std::uint32_t set, clear;  // the colours of set and clear bits, drawn in red
  } cases[] = {
      {"gray", "/ColorSpace /DeviceGray", coded, kBlack, kWhite},
      {"gray, black is 1", "/ColorSpace /DeviceGray /DecodeParms << /K -1 /BlackIs1 true >>", coded, kWhite, kBlack},
      // Black is the sample 0, white the sample 1 (0 when black is 1): through /Decode.
      {"gray, half", "/ColorSpace /DeviceGray /Decode [0 0.5]", coded, kBlack, 0x808080},
      {"gray, inverted", "/ColorSpace /DeviceGray /Decode [1 0]", coded, kWhite, kBlack},
      {"gray, black is 1, partial", "/ColorSpace /DeviceGray /DecodeParms << /K -1 /BlackIs1 true >> /Decode [0.25 0.75]",
       coded, 0xBFBFBF, 0x404040},
      {"stencil", "/ImageMask true", coded, kRed, kWhite},
      {"stencil, inverted", "/ImageMask true /Decode [1 0]", coded, kWhite, kRed},
      {"damaged: all white", "/ColorSpace /DeviceGray", damaged, kWhite, kWhite},
      {"damaged, black is 1: all black", "/ColorSpace /DeviceGray /DecodeParms << /K -1 /BlackIs1 true >>", damaged,
       kBlack, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFImageDecoder decoder;
    const std::string parms = c.entries.find("DecodeParms") == std::string::npos ? "/DecodeParms << /K -1 >> " : "";
    decoder.LoadImageStream(images.Stream(
        "<< /Width 12 /Height 3 /BitsPerComponent 1 /Filter /CCITTFaxDecode " + parms + c.entries + " >>", c.data));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(decoder.DataSize(), c.data.size());
    std::vector<std::uint32_t> expected;
    for (int bit : set) expected.push_back(bit ? c.set : c.clear);
    for (int draw = 0; draw < 3; ++draw) EXPECT_EQ(Render(decoder, 12, 3, kRed), expected);
    EXPECT_EQ(decoder.DrawDecodes, 1);
    // At most the one-bit rows are kept, in place of the coded data: no picture of 24 or 32 bits.
    EXPECT_EQ(decoder.Bitmap, nullptr);
    EXPECT_EQ(decoder.EncodedStream, nullptr);
    EXPECT_LE(decoder.DataSize(), 2u * 3u);
  }
}

// A JBIG2 page drawn as it is is kept as the one-bit rows it decodes to, as a fax picture is:
// no picture of the page is made, however often it is drawn.
TEST(ImageDecoderTest, JBIG2PagesAreKeptAsOneBitRows) {
  // 12 x 3 pixels, 1 black: the first two of row 0, all of row 1, the last two of row 2.
  jbig2_test::Bits page(12, 3);
  for (int x = 0; x < 12; ++x) {
    page.set(x, 1, 1);
    if (x < 2) page.set(x, 0, 1);
    if (x >= 10) page.set(x, 2, 1);
  }
  const std::string data = jbig2_test::Embedded(
      {jbig2_test::PageSegment(0, 12, 3), jbig2_test::MakeSegment(1, 38, jbig2_test::GenericRegionData(page, 0, 0, 0, {}))});
  const struct {
    const char* name;
    std::string entries;
    std::uint32_t set, clear;  // the colours of set and clear pixels, drawn in red
  } cases[] = {
      {"gray", "/ColorSpace /DeviceGray /BitsPerComponent 1", kBlack, kWhite},
      {"gray, inverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", kWhite, kBlack},
      {"gray, half", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [0 0.5]", kBlack, 0x808080},
      {"stencil", "/ImageMask true", kRed, kWhite},
      {"stencil, inverted", "/ImageMask true /Decode [1 0]", kWhite, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    const auto decoder = images.Decoder("<< /Width 12 /Height 3 /Filter /JBIG2Decode " + c.entries + " >>", data);
    ASSERT_TRUE(decoder->Decoded);
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 12; ++x) expected.push_back(page.at(x, y) ? c.set : c.clear);
    for (int draw = 0; draw < 3; ++draw) EXPECT_EQ(Render(*decoder, 12, 3, kRed), expected);
    EXPECT_EQ(decoder->Bitmap, nullptr);
    EXPECT_EQ(decoder->EncodedStream, nullptr);
    EXPECT_LE(decoder->DataSize(), 2u * 3u);
  }
}

// PNG-predicted data that ends inside a predictor row (here parameters of 8 bits a component
// over samples of 4) still holds the picture's last rows.
TEST(ImageDecoderTest, PredictedDataEndingInsideARowKeepsTheLastRows) {
  // 5 x 3 pixels of 4-bit RGB: rows of 8 bytes, 24 in all; the predictor's rows are 15 bytes.
  std::string samples;
  for (int i = 0; i < 24; ++i) samples += static_cast<char>(i < 16 ? 0xFF : 0x0F);  // the last row cyan-ish
  const std::string firstRow = std::string(1, '\0') + samples.substr(0, 15);
  const struct {
    const char* name;
    std::string cutRow;  // the second predictor row, 9 of its 15 bytes
  } cases[] = {
      {"none", std::string(1, '\0') + samples.substr(15)},
      {"up", std::string(1, '\2') + std::string("\x00\x10\x10\x10\x10\x10\x10\x10\x10", 9)},
      {"sub", std::string(1, '\1') + std::string("\xFF\x0F\x0F\x10\x00\x00\x00\x00\x00", 9)},
  };
  // Row 2's samples are 0x0F 0x0F ...: pixels (0, F, 0) then (F, 0, F) by turns.
  const std::uint32_t green = 0x00FF00, magenta = 0xFF00FF;
  std::vector<std::uint32_t> expected(10, kWhite);
  for (int x = 0; x < 5; ++x) expected.push_back(x % 2 == 0 ? green : magenta);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream(
        "<< /Width 5 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 4 /Filter /FlateDecode "
        "/DecodeParms << /Predictor 15 /Colors 3 /Columns 5 >> >>",
        DeflateString(firstRow + c.cutRow)));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_FALSE(decoder.SamplesShort);
    EXPECT_EQ(Render(decoder, 5, 3), expected);
  }
}

// A /Decode array maps the samples of every family and depth, inverted or into part of the
// range: Dmin + sample x (Dmax - Dmin) / (2^bits - 1), an Indexed picture's decoded value
// being its table entry. The colours are those pdftoppm and mutool draw (CMYK ones as the
// colour manager converts the decoded inks, as pdftoppm's within a few levels), the same for
// a picture drawn from its rows and one converted whole (masked, here by an opaque mask).
TEST(ImageDecoderTest, DecodeArraysMapTheSamplesOfEveryFamily) {
  const auto gray = [](int v) { return static_cast<std::uint32_t>(v) * 0x010101u; };
  const auto rgb = [](int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
  };
  const auto ink = [](int v) { return v / 255.0; };
  // A spot colour whose tint t shows as gray 1 - t.
  const std::string spot = "/DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>";
  const struct {
    const char* name;
    std::string entries, data;
    std::uint32_t first, second;
  } cases[] = {
      {"rgb 8, inverted", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0]",
       std::string("\x81\xC3\xDC\x0A\x64\xC8", 6), rgb(126, 60, 35), rgb(245, 155, 55)},
      {"rgb 8, partial", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 0.5 0.5 1 1 0.5]",
       std::string("\x81\xC3\xDC\x0A\x64\xC8", 6), rgb(64, 225, 145), rgb(5, 177, 155)},
      {"rgb 4, inverted", "/ColorSpace /DeviceRGB /BitsPerComponent 4 /Decode [1 0 1 0 1 0]",
       std::string("\x12\x3A\xBC", 3), rgb(238, 221, 204), rgb(85, 68, 51)},
      {"rgb 16, inverted", "/ColorSpace /DeviceRGB /BitsPerComponent 16 /Decode [1 0 1 0 1 0]",
       std::string("\x81\x00\xC3\x00\xDC\x00\x0A\x00\x64\x00\xC8\x00", 12), rgb(126, 60, 35), rgb(245, 155, 55)},
      {"gray 8, half", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0 0.5]", std::string("\x11\xC8", 2),
       gray(8), gray(100)},
      {"gray 8, middle", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0.25 0.75]", std::string("\x11\xC8", 2),
       gray(72), gray(164)},
      {"gray 4, inverted", "/ColorSpace /DeviceGray /BitsPerComponent 4 /Decode [1 0]", std::string("\x3C", 1),
       gray(204), gray(51)},
      {"gray 2, partial", "/ColorSpace /DeviceGray /BitsPerComponent 2 /Decode [0.2 0.8]", std::string("\x20", 1),
       gray(51), gray(153)},
      {"gray 1, half", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [0 0.5]", std::string("\x40", 1), gray(0),
       gray(128)},
      {"gray 1, partial and inverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [0.75 0.25]",
       std::string("\x40", 1), gray(191), gray(64)},
      {"cmyk 8, inverted", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]",
       std::string("\x28\x78\xC8\x1E\xFF\x00\xFF\xC8", 8), CMYKColorOf(ink(215), ink(135), ink(55), ink(225)),
       CMYKColorOf(0, 1, 0, ink(55))},
      {"cmyk 8, partial", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [0 0.5 0 1 0.5 1 0 0.3]",
       std::string("\x28\x78\xC8\x1E\xFF\x00\xFF\xC8", 8),
       CMYKColorOf(ink(40) / 2, ink(120), 0.5 + ink(200) / 2, ink(30) * 0.3), CMYKColorOf(0.5, 0, 1, ink(200) * 0.3)},
      {"cmyk 4, inverted", "/ColorSpace /DeviceCMYK /BitsPerComponent 4 /Decode [1 0 1 0 1 0 1 0]",
       std::string("\x0F\x00\xF0\xFF", 4), CMYKColorOf(1, 0, 1, 1), CMYKColorOf(0, 1, 0, 0)},
      {"indexed 8, inverted", "/ColorSpace [/Indexed /DeviceRGB 255 " + RampTable(256) + "] /BitsPerComponent 8 /Decode [255 0]",
       std::string("\x03\xC8", 2), RampColor(252), RampColor(55)},
      {"indexed 8, partial", "/ColorSpace [/Indexed /DeviceRGB 255 " + RampTable(256) + "] /BitsPerComponent 8 /Decode [0 7]",
       std::string("\x03\xC8", 2), RampColor(0), RampColor(5)},
      {"indexed 4, inverted", "/ColorSpace [/Indexed /DeviceRGB 15 " + RampTable(16) + "] /BitsPerComponent 4 /Decode [15 0]",
       std::string("\x3C", 1), RampColor(12), RampColor(3)},
      {"indexed 2, inverted", "/ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FF808080>] /BitsPerComponent 2 /Decode [3 0]",
       std::string("\x10", 1), rgb(128, 128, 128), rgb(0, 0, 255)},
      {"indexed 1, inverted", "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 1 /Decode [1 0]",
       std::string("\x40", 1), rgb(0, 255, 0), rgb(255, 0, 0)},
      {"indexed over cmyk, inverted", "/ColorSpace [/Indexed /DeviceCMYK 1 <00000000FF00FF00>] /BitsPerComponent 8 /Decode [255 0]",
       std::string("\xFE\xFF", 2), CMYKColorOf(1, 0, 1, 0), kWhite},
      {"separation, inverted", "/ColorSpace [/Separation /Spot " + spot + "] /BitsPerComponent 8 /Decode [1 0]",
       std::string("\x28\xC8", 2), gray(40), gray(200)},
      {"devicen, half", "/ColorSpace [/DeviceN [/Spot] " + spot + "] /BitsPerComponent 8 /Decode [0 0.5]",
       std::string("\x28\xC8", 2), gray(235), gray(155)},
  };
  for (const auto& c : cases) {
    for (const bool masked : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (masked ? ", masked" : ""));
      Images images;
      TPDFStream* image = images.Stream("<< /Width 2 /Height 1 " + c.entries + " >>", c.data);
      if (masked)
        image->GetDictionary()->SetValue(
            "SMask", images.Stream("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\xFF\xFF"));
      TPDFImageDecoder decoder;
      decoder.LoadImageStream(image);
      ASSERT_TRUE(decoder.Decoded);
      const std::vector<std::uint32_t> pixels = Render(decoder, 2, 1);
      EXPECT_TRUE(NearColor(pixels[0], c.first, 1)) << std::hex << pixels[0] << " for " << c.first;
      EXPECT_TRUE(NearColor(pixels[1], c.second, 1)) << std::hex << pixels[1] << " for " << c.second;
    }
  }
}

// A /Decode array that swaps each component's ends draws a picture as its complemented
// samples draw without one, in every family, Lab's own ranges included; one that repeats the
// ends a family has without it changes nothing.
TEST(ImageDecoderTest, SwappedDecodeEndsDrawTheComplementedSamples) {
  const std::string lab = "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]";
  const struct {
    std::string entries, swapped, same;
    int bytes;  // of the 2 x 1 picture
  } cases[] = {
      {"/ColorSpace /DeviceGray /BitsPerComponent 16", "[1 0]", "[0 1]", 4},
      {"/ColorSpace /DeviceRGB /BitsPerComponent 2", "[1 0 1 0 1 0]", "[0 1 0 1 0 1]", 2},
      {"/ColorSpace /DeviceCMYK /BitsPerComponent 8", "[1 0 1 0 1 0 1 0]", "[0 1 0 1 0 1 0 1]", 8},
      {"/ColorSpace /DeviceCMYK /BitsPerComponent 2", "[1 0 1 0 1 0 1 0]", "[0 1 0 1 0 1 0 1]", 2},
      {"/ColorSpace " + lab + " /BitsPerComponent 8", "[100 0 100 -100 100 -100]", "[0 100 -100 100 -100 100]", 6},
      {"/ColorSpace [/Indexed /DeviceGray 15 <00112233445566778899AABBCCDDEEFF>] /BitsPerComponent 4", "[15 0]", "[0 15]", 1},
  };
  const std::string samples("\x1F\x6A\xC4\x33\x9E\x08\xF1\x57", 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string data = samples.substr(0, static_cast<std::size_t>(c.bytes));
    std::string complemented = data;
    for (char& b : complemented) b = static_cast<char>(~b);
    Images images;
    const auto draw = [&](const std::string& decode, const std::string& bytes) {
      const auto decoder = images.Decoder("<< /Width 2 /Height 1 " + c.entries + decode + " >>", bytes);
      EXPECT_TRUE(decoder->Decoded);
      return Render(*decoder, 2, 1);
    };
    EXPECT_EQ(draw(" /Decode " + c.swapped, data), draw("", complemented));
    EXPECT_EQ(draw(" /Decode " + c.same, data), draw("", data));
  }
}

// CMYK JPEG pictures are read as stored and mapped by /Decode, as pdftoppm and mutool read
// them: an Adobe file's inverted samples show their colours through [1 0 1 0 1 0 1 0] and
// none without it. A Lab picture's /Decode is read in Lab's ranges.
TEST(ImageDecoderTest, CmykAndLabJpegPicturesFollowTheirDecodeArray) {
  // 16 x 8 pixels: inks (40, 120, 200, 30) on the left half, (0, 0, 0, 200) on the right;
  // PIL stores them inverted.
  const std::string cmyk = orvane::pdf::codec_test::PilJpeg(
      "im = Image.new('CMYK', (16, 8), (40, 120, 200, 30)); im.paste((0, 0, 0, 200), (8, 0, 16, 8)); "
      "im.save(out, quality=100)");
  ASSERT_EQ(cmyk.substr(0, 2), "\xFF\xD8");
  const auto ink = [](int v) { return v / 255.0; };
  const struct {
    const char* name;
    std::string decode;
    std::uint32_t left, right;
  } cases[] = {
      {"as stored", "", CMYKColorOf(ink(215), ink(135), ink(55), ink(225)), CMYKColorOf(1, 1, 1, ink(55))},
      {"inverted", "/Decode [1 0 1 0 1 0 1 0]", CMYKColorOf(ink(40), ink(120), ink(200), ink(30)), CMYKColorOf(0, 0, 0, ink(200))},
      {"cyan halved", "/Decode [0 0.5 0 1 0 1 0 1]", CMYKColorOf(ink(215) / 2, ink(135), ink(55), ink(225)),
       CMYKColorOf(0.5, 1, 1, ink(55))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    const auto decoder = images.Decoder(
        "<< /Width 16 /Height 8 /Filter /DCTDecode /BitsPerComponent 8 /ColorSpace /DeviceCMYK " + c.decode + " >>", cmyk);
    ASSERT_TRUE(decoder->Decoded);
    const std::vector<std::uint32_t> pixels = Render(*decoder, 16, 8);
    EXPECT_TRUE(NearColor(pixels[4 * 16 + 3], c.left, 4)) << std::hex << pixels[4 * 16 + 3] << " for " << c.left;
    EXPECT_TRUE(NearColor(pixels[4 * 16 + 12], c.right, 4)) << std::hex << pixels[4 * 16 + 12] << " for " << c.right;
  }
  const std::string labJpeg =
      orvane::pdf::codec_test::PilJpeg("Image.new('RGB', (16, 8), (150, 100, 200)).save(out, quality=100)");
  ASSERT_EQ(labJpeg.substr(0, 2), "\xFF\xD8");
  const std::string lab = "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] ";
  Images images;
  const auto plain = images.Decoder("<< /Width 16 /Height 8 /Filter /DCTDecode /BitsPerComponent 8 " + lab + ">>", labJpeg);
  const auto spelled = images.Decoder(
      "<< /Width 16 /Height 8 /Filter /DCTDecode /BitsPerComponent 8 " + lab + "/Decode [0 100 -100 100 -100 100] >>", labJpeg);
  EXPECT_EQ(Render(*spelled, 16, 8), Render(*plain, 16, 8));
}

// A gray or colour JPEG picture with a /Decode array is drawn through it, shrunk or not.
TEST(ImageDecoderTest, JpegPicturesFollowTheirDecodeArray) {
  // 32 x 16 pixels: the left half gray 64, the right half 191.
  orvane::pdf::codec_test::ScratchFolder folder;
  std::string gray, rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      gray += static_cast<char>(x < 16 ? 64 : 191);
      rgb += x < 16 ? std::string("\x40\x80\xC0", 3) : std::string("\xC0\x80\x40", 3);
    }
  const std::string grayJpeg =
      orvane::pdf::codec_test::RunCommand("cjpeg -quality 100 -grayscale " + folder.Write("g.pgm", "P5 32 16 255\n" + gray));
  const std::string rgbJpeg = orvane::pdf::codec_test::RunCommand("cjpeg -quality 100 " + folder.Write("c.ppm", "P6 32 16 255\n" + rgb));
  ASSERT_EQ(grayJpeg.substr(0, 2), "\xFF\xD8");
  ASSERT_EQ(rgbJpeg.substr(0, 2), "\xFF\xD8");
  const struct {
    const char* name;
    std::string entries, jpeg;
    std::uint32_t left, right;  // red in the low byte
  } cases[] = {
      {"gray", "/ColorSpace /DeviceGray", grayJpeg, 0x404040, 0xBFBFBF},
      {"gray, decode 0 1", "/ColorSpace /DeviceGray /Decode [0 1]", grayJpeg, 0x404040, 0xBFBFBF},
      {"gray, inverted", "/ColorSpace /DeviceGray /Decode [1 0]", grayJpeg, 0xBFBFBF, 0x404040},
      {"gray, half range", "/ColorSpace /DeviceGray /Decode [0 0.5]", grayJpeg, 0x202020, 0x606060},
      {"rgb, inverted", "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", rgbJpeg, 0x3F7FBF, 0xBF7F3F},
      {"rgb, red inverted", "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0 1]", rgbJpeg, 0xC080BF, 0x40803F},
  };
  for (const auto& c : cases) {
    for (const int width : {32, 8}) {
      SCOPED_TRACE(std::string(c.name) + " drawn " + std::to_string(width) + " wide");
      Images images;
      TPDFImageDecoder decoder;
      decoder.LoadImageStream(images.Stream(
          "<< /Width 32 /Height 16 /Filter /DCTDecode /BitsPerComponent 8 " + c.entries + " >>", c.jpeg));
      ASSERT_TRUE(decoder.Decoded);
      const int height = width / 2;
      TPDFPageSurface surface;
      DrawFillingThePage(decoder, surface, width, height);
      const std::uint32_t left = surface.PixelColor(width / 8, height / 2), right = surface.PixelColor(width * 7 / 8, height / 2);
      EXPECT_TRUE(NearColor(left, c.left, 4)) << std::hex << left;
      EXPECT_TRUE(NearColor(right, c.right, 4)) << std::hex << right;
    }
  }
}

// One-bit gray and Indexed samples are drawn from their rows as they are: no picture of the
// whole image is made, whatever its size, and missing rows are zero samples.
TEST(ImageDecoderTest, OneBitSamplesAreDrawnFromTheirRows) {
  // 10 x 3 pixels: row 0 1010101010, row 1 all set, row 2 1111000000.
  const std::string whole("\xAA\x80\xFF\xC0\xF0\x00", 6);
  const std::uint32_t red = 0x0000FF, blue = 0xFF0000;
  const struct {
    const char* name;
    std::string entries, data;
    std::uint32_t zero, one;  // colours of zero and one samples
  } cases[] = {
      {"gray", "/ColorSpace /DeviceGray", whole, kBlack, kWhite},
      {"gray, inverted", "/ColorSpace /DeviceGray /Decode [1 0]", whole, kWhite, kBlack},
      {"indexed", "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000 00FF>]", whole, red, blue},
      {"indexed gray", "/ColorSpace [/Indexed /DeviceGray 1 <40C0>]", whole, 0x404040, 0xC0C0C0},
      {"gray, short", "/ColorSpace /DeviceGray", whole.substr(0, 5), kBlack, kWhite},
      {"gray, inverted, short", "/ColorSpace /DeviceGray /Decode [1 0]", whole.substr(0, 2), kWhite, kBlack},
      {"predicted", "/ColorSpace /DeviceGray /DecodeParms << /Predictor 15 /Columns 10 /BitsPerComponent 1 >>",
       std::string("\0\xAA\x80\0\xFF\xC0\0\xF0\x00", 9), kBlack, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    TPDFImageDecoder decoder;
    decoder.LoadImageStream(images.Stream(
        "<< /Width 10 /Height 3 /BitsPerComponent 1 /Filter /FlateDecode " + c.entries + " >>", DeflateString(c.data)));
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(decoder.Bitmap, nullptr);
    EXPECT_EQ(decoder.EncodedStream, nullptr);
    const std::size_t held = c.entries.find("Predictor") == std::string::npos ? c.data.size() : whole.size();
    EXPECT_EQ(decoder.DataSize(), held);
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 10; ++x) {
        const std::size_t at = static_cast<std::size_t>(2 * y + x / 8);
        const bool set = at < held && (whole[at] >> (7 - x % 8) & 1);
        expected.push_back(set ? c.one : c.zero);
      }
    for (int draw = 0; draw < 2; ++draw) EXPECT_EQ(Render(decoder, 10, 3), expected);
    EXPECT_EQ(decoder.Bitmap, nullptr);
    EXPECT_EQ(decoder.EncodedStream, nullptr);
  }
  // An image of 8192 x 8192 pixels from a few bytes: nothing near its full size is held, and
  // drawn small it is the colour of zero samples, which stand for the missing ones.
  Images images;
  TPDFImageDecoder decoder;
  decoder.LoadImageStream(images.Stream(
      "<< /Width 8192 /Height 8192 /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0] /Filter /FlateDecode >>",
      DeflateString(std::string(4, '\0'))));
  ASSERT_TRUE(decoder.Decoded);
  EXPECT_TRUE(decoder.SamplesShort);
  EXPECT_EQ(decoder.Bitmap, nullptr);
  EXPECT_EQ(decoder.EncodedStream, nullptr);
  EXPECT_LE(decoder.DataSize(), 4u);
  EXPECT_EQ(Render(decoder, 64, 64), std::vector<std::uint32_t>(64 * 64, kWhite));
}

// Gray, colour and Indexed samples of more than one bit are drawn from their rows as they are,
// still compressed when FlateDecode is their only filter: no picture of the whole image is
// made or kept, a shrunk drawing averages them as they come, and missing samples are zero.
TEST(ImageDecoderTest, SamplesAreDrawnFromTheirRows) {
  constexpr int kWidth = 6, kHeight = 4;
  // Gray level of each pixel; colours are made from it.
  const auto level = [](int x, int y) { return 40 * x + 10 * y; };
  std::string gray, gray16, rgb, indexed, upRows;
  for (int y = 0; y < kHeight; ++y) {
    upRows += '\2';  // PNG "up": each byte less the one above
    for (int x = 0; x < kWidth; ++x) {
      const int v = level(x, y);
      gray += static_cast<char>(v);
      gray16 += std::string{static_cast<char>(v), '\x55'};
      rgb += std::string{static_cast<char>(v), static_cast<char>(255 - v), static_cast<char>(20 * x)};
      indexed += static_cast<char>((x + y) % 3);
      upRows += static_cast<char>(v - (y > 0 ? level(x, y - 1) : 0));
    }
  }
  const auto grayColor = [](int v) { return static_cast<std::uint32_t>(v) * 0x010101u; };
  const std::uint32_t table[3] = {kRed, 0x00FF00, 0xFF0000};
  const struct {
    const char* name;
    std::string entries, stored;
    std::size_t held;  // bytes the decoder holds, when not the stored ones
    std::function<std::uint32_t(int x, int y)> color;
  } cases[] = {
      {"gray", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", DeflateString(gray), 0,
       [&](int x, int y) { return grayColor(level(x, y)); }},
      {"gray, inverted", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Filter /FlateDecode",
       DeflateString(gray), 0, [&](int x, int y) { return grayColor(255 - level(x, y)); }},
      {"gray, predicted", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                          "/DecodeParms << /Predictor 15 /Columns 6 >>",
       DeflateString(upRows), 0, [&](int x, int y) { return grayColor(level(x, y)); }},
      {"gray 16", "/ColorSpace /DeviceGray /BitsPerComponent 16 /Filter /FlateDecode", DeflateString(gray16), 0,
       [&](int x, int y) { return grayColor(level(x, y)); }},
      {"gray, not compressed", "/ColorSpace /DeviceGray /BitsPerComponent 8", gray, 0,
       [&](int x, int y) { return grayColor(level(x, y)); }},
      {"gray, compressed twice", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /FlateDecode]",
       DeflateString(DeflateString(gray)), gray.size(), [&](int x, int y) { return grayColor(level(x, y)); }},
      {"rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode", DeflateString(rgb), 0,
       [&](int x, int y) {
         const int v = level(x, y);
         return static_cast<std::uint32_t>(v) | static_cast<std::uint32_t>(255 - v) << 8 | static_cast<std::uint32_t>(20 * x) << 16;
       }},
      {"indexed", "/ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] /BitsPerComponent 8 /Filter /FlateDecode",
       DeflateString(indexed), 0, [&](int x, int y) { return table[(x + y) % 3]; }},
      {"gray, cut inside row 2", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
       DeflateString(gray.substr(0, 15)), 0, [&](int x, int y) { return y < 2 || (y == 2 && x < 3) ? grayColor(level(x, y)) : kBlack; }},
      {"gray, damaged", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", "not Flate data", 0,
       [](int, int) { return kBlack; }},
      {"gray, inverted, damaged", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Filter /FlateDecode",
       "not Flate data", 0, [](int, int) { return kWhite; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    const auto decoder = images.Decoder("<< /Width 6 /Height 4 " + c.entries + " >>", c.stored);
    ASSERT_TRUE(decoder->Decoded);
    const std::size_t held = c.held ? c.held : c.stored.size();
    std::vector<std::uint32_t> whole, shrunk;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) whole.push_back(c.color(x, y));
    // Drawn at half its size: each pixel the rounded mean of the 2 x 2 it covers.
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2) {
        std::uint32_t mean = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          unsigned sum = 0;
          for (int i = 0; i < 4; ++i) sum += whole[static_cast<std::size_t>((y + i / 2) * kWidth + x + i % 2)] >> shift & 0xFF;
          mean |= (sum + 2) / 4 << shift;
        }
        shrunk.push_back(mean);
      }
    for (int draw = 0; draw < 2; ++draw) {
      EXPECT_EQ(Render(*decoder, kWidth, kHeight), whole);
      EXPECT_EQ(Render(*decoder, kWidth / 2, kHeight / 2), shrunk);
    }
    EXPECT_EQ(decoder->Bitmap, nullptr);
    EXPECT_EQ(decoder->EncodedStream, nullptr);
    EXPECT_EQ(decoder->DataSize(), held);
  }
}

// A gray picture of width x height whose stored data is Flate-compressed twice: its image
// XObject's dictionary, and the same as an inline image.
std::string GrayFlatedTwice(int width, int height) {
  return "<< /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /FlateDecode] >>";
}
TPDFInlineImage GrayFlatedTwiceInline(int width, int height, const std::string& stored) {
  TPDFInlineImage image;
  image.Width = width;
  image.Height = height;
  image.BitsPerComponent = 8;
  image.ColorSpace = "/DeviceGray";
  image.Filter = "[ /FlateDecode /FlateDecode ]";
  image.Data = stored;
  return image;
}

// A picture claiming more pixels than any bitmap may hold is refused before its filters run:
// its data is never inflated, however little it takes in the file.
TEST(ImageDecoderTest, OversizedPicturesAreRefusedBeforeTheirDataIsInflated) {
  const std::string stored = DeflateString(DeflateString(std::string(1 << 16, '\0')));
  const struct {
    int width, height;
    bool decoded;
  } cases[] = {{256, 256, true}, {8193, 8193, false}, {70000, 1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Images images;
    TPDFImageDecoder object, inlined;
    object.LoadImageStream(images.Stream(GrayFlatedTwice(c.width, c.height), stored));
    inlined.LoadInlineImage(GrayFlatedTwiceInline(c.width, c.height, stored), nullptr);
    for (const TPDFImageDecoder* decoder : {&object, &inlined}) {
      EXPECT_EQ(decoder->Decoded, c.decoded);
      if (!c.decoded) EXPECT_TRUE(decoder->SampleData == stored) << "inflated to " << decoder->SampleData.size();
    }
  }
}

// A load called off throws, inline or not, instead of leaving the image as if it were damaged.
TEST(ImageDecoderTest, ALoadCalledOffThrowsEitherWay) {
  const std::string stored = DeflateString(DeflateString(std::string(16, '\x80')));
  std::atomic<bool> flag{true};
  const TWorkCancellation cancellation(&flag);
  Images images;
  TPDFImageDecoder object, inlined;
  EXPECT_THROW(object.LoadImageStream(images.Stream(GrayFlatedTwice(4, 4), stored)), std::runtime_error);
  EXPECT_THROW(inlined.LoadInlineImage(GrayFlatedTwiceInline(4, 4, stored), nullptr), std::runtime_error);
}

TEST(ImageDecoderTest, DataSizeCountsWhatTheDecoderHolds) {
  Images images;
  TPDFImageDecoder undecoded;
  undecoded.LoadImageStream(images.Stream("<< /Width 4 /Height 1 /Filter [/FlateDecode /JBIG2Decode] >>", DeflateString("abcdef")));
  EXPECT_FALSE(undecoded.Decoded);
  EXPECT_EQ(undecoded.DataSize(), 6u);
  TPDFImageDecoder raw;
  raw.LoadImageStream(images.Stream("<< /Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>", "abcd"));
  ASSERT_NE(raw.EncodedStream, nullptr);
  EXPECT_EQ(raw.DataSize(), raw.EncodedStream->Data().size());
}

}  // namespace
