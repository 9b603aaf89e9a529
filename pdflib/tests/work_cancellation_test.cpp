// Long pieces of page work (shadings, fax, JBIG2 and JPEG pictures, large bitmaps and their
// conversions) look at the thread's stop flag as they go: called off, they throw instead of
// running to their end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/codecs/ccitt/CCITTDecoder.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "pdflib/content/Shading.h"
#include "pdflib/image/Bitmap.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFStructure.h"
#include "support/CodecTools.h"
#include "support/JBIG2TestWriter.h"

using namespace orvane::pdf;

namespace {

// A colour picture of width x height, a gradient, as cjpeg codes it; empty when cjpeg fails.
std::string Jpeg(int width, int height, const std::string& options) {
  // The P6 header is followed by three bytes per pixel: x, y and x XOR y, each cut to a char. At
  // 256 x 256 the first two channels run through every byte value, so the coder gets a picture
  // with real detail.
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ppm += {static_cast<char>(x), static_cast<char>(y), static_cast<char>(x ^ y)};
  // cjpeg is handed a file path, so the picture goes through a file in a scratch folder.
  const codec_test::ScratchFolder folder;
  const std::string path = folder.Write("picture.ppm", ppm);
  const std::string jpeg = codec_test::RunCommand("cjpeg -quality 90 " + options + " " + path);
  // Output is kept only when it opens with the JPEG start-of-image marker. Error text or empty
  // output gives the empty string that the test asserts against.
  return jpeg.substr(0, 2) == "\xFF\xD8" ? jpeg : std::string();
}

// A 64 x 64 page with a full-quality canvas on it.
struct SmallPage {
  SmallPage() {
    // A failing size is reported, but construction goes on, so the canvas is still attached below.
    EXPECT_TRUE(surface.SetSize(64, 64));
    TGDIPlusSettings settings;
    settings.Enabled = 1;
    // The canvas is attached only after the surface has its 64 x 64 size.
    canvas.AttachCanvasGDIPlus(surface, settings);
  }
  TPDFPageSurface surface;
  TPDFPintoro canvas;
};

// A function-based shading over the unit square whose Type 4 function mixes x and y.
void PaintFunctionShading() {
  TPDFStructure pool;
  // Domain gives two inputs and Range three outputs. The program adds the inputs, halves the sum,
  // squares it and copies it twice. For example, x = 0.2 and y = 0.6 give 0.8, then 0.4, then
  // 0.16, and all three outputs are 0.16.
  auto* functionDict = PDFCast<TPDFDictionary>(pool.StrToObject("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>"));
  TPDFObject* function = pool.NewStreamFromDict("{ add 0.5 mul dup mul dup dup }", functionDict);
  // /Function names object 7 by reference. The resolver passed to Load below answers every request
  // with the function stream, so the number is not looked up anywhere.
  TPDFObject* shading = pool.StrToObject("<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Function 7 0 R >>");
  TPDFShading painter;
  ASSERT_TRUE(painter.Load(shading, 3, [&](TPDFObject*) { return function; }));
  SmallPage page;
  const double area[4] = {0, 0, 64, 64};
  // The matrix stretches the unit square over the whole 64 x 64 page. The colour callback scales
  // only the first component by 255.
  painter.Paint(page.canvas, TPDFMatrix{64, 0, 0, 64, 0, 0}, area, [](const std::vector<double>& c) {
    return static_cast<TPDFColorValue>(c[0] * 255);
  });
}

}  // namespace

// Each case runs twice: first with the flag clear, where it must finish, then with the flag set,
// where it must throw std::runtime_error partway instead of finishing.
TEST(WorkCancellation, LongPageWorkStopsWhenCalledOff) {
  constexpr int kFaxSide = 256;
  // The fax input is an all-zero 256 x 256 bitmap: 256 / 8 = 32 bytes per row times 256 rows gives
  // 8192 bytes, coded as Group 4.
  const std::string fax = codec_test::FaxGroup4(kFaxSide, kFaxSide, std::string(kFaxSide / 8 * kFaxSide, '\0'));
  ASSERT_FALSE(fax.empty());
  // The page is 600 x 600 and its generic region is filled with random bits, so the decode has
  // work on every row.
  const std::string jbig2 = jbig2_test::Embedded(
      {jbig2_test::MakeSegment(1, 48, jbig2_test::PageInfo(600, 600)),
       jbig2_test::MakeSegment(2, 38, jbig2_test::GenericRegionData(jbig2_test::RandomBits(600, 600, 1), 0, 0, 0, {}))});
  // The same 256 x 256 gradient is coded twice, baseline and progressive, because the two take
  // different decoding paths.
  const std::string baseline = Jpeg(256, 256, ""), progressive = Jpeg(256, 256, "-progressive");
  ASSERT_FALSE(baseline.empty());
  ASSERT_FALSE(progressive.empty());
  std::string jp2;
  {
    TJpeg2000Bitmap picture;
    // Only the TBitmap part of the picture is replaced, with a blank 64 x 64 24-bit bitmap. Saving
    // it then yields the JPEG 2000 data used by the case below.
    static_cast<TBitmap&>(picture) = TBitmap(64, 64, TPixelFormat::pf24bit);
    MemoryStream out;
    picture.SaveToStream(out);
    jp2 = out.Data();
  }
  const struct {
    const char* name;
    std::function<void()> work;
  } cases[] = {
      {"function-based shading", PaintFunctionShading},
      {"fax rows",
       [&] {
         // Width and row count are both kFaxSide.
         TODRCCITTDecoder decoder(kFaxSide, false, false, 1, kFaxSide);
         int rows = 0;
         EXPECT_TRUE(decoder.DecodeRows(TCCITTMode::Group4, TCCITTByteArray(fax.begin(), fax.end()),
                                        [&](const std::uint8_t*) { ++rows; }));
         // Every one of the 256 rows must reach the callback before the decode counts as finished.
         EXPECT_EQ(rows, kFaxSide);
       }},
      {"JBIG2 page",
       [&] {
         TODRJBIG2Decoder decoder;
         EXPECT_TRUE(decoder.Decode(jbig2, ""));
       }},
      {"JPEG picture", [&] {
         TPDFJPEGImage picture;
         MemoryStream in(baseline);
         picture.LoadFromStream(in);
         TBitmap bitmap;
         picture.AssignTo(bitmap);
         EXPECT_EQ(bitmap.Width(), 256);
       }},
      {"JPEG 2000 picture",
       [&] {
         TJpeg2000Bitmap picture;
         MemoryStream in(jp2);
         picture.LoadFromStream(in);
         EXPECT_EQ(picture.Width(), 64);
       }},
      {"bitmap of more than one piece of memory",
       [] { EXPECT_EQ(TBitmap(2048, 2048, TPixelFormat::pf24bit).Height(), 2048); }},
      {"bitmap's change of pixel format",
       [] {
         TBitmap bitmap(64, 64, TPixelFormat::pf8bit);
         bitmap.SetPixelFormat(TPixelFormat::pf24bit);
         EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
       }},
      {"bitmap file written and read",
       [] {
         MemoryStream file(TBitmap(64, 64, TPixelFormat::pf24bit).FileBytes());
         TBitmap read;
         EXPECT_TRUE(read.LoadFromStream(file));
       }},
      {"PNG of a page",
       [] {
         // Four bytes per pixel; the stride passed below is 64 * 4 = 256 bytes per row.
         const std::vector<std::uint8_t> pixels(64 * 64 * 4, 0xFF);
         MemoryStream png;
         EXPECT_TRUE(SaveXRGBWordsPNG(pixels.data(), 64, 64, 64 * 4, 72, png));
       }},
      {"progressive JPEG picture drawn small",
       [&] {
         SmallPage page;
         const double points[6] = {0, 0, 64, 0, 0, 64};
         int decoded[2] = {0, 0};
         page.canvas.DrawJpegStream(progressive, "", points, decoded);
         // The source is 256 pixels wide, but the first decoded dimension is expected to be 64,
         // the drawn size.
         EXPECT_EQ(decoded[0], 64);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh, cleared flag.
    std::atomic<bool> flag{false};
    {
      // The inner block destroys this cancellation object before the second one is made for the
      // same thread.
      const TWorkCancellation cancellation(&flag);
      EXPECT_NO_THROW(c.work());
    }
    // The flag is set before the second cancellation object exists, so the work sees it set from
    // its first check.
    flag = true;
    const TWorkCancellation cancellation(&flag);
    EXPECT_THROW(c.work(), std::runtime_error);
  }
}
