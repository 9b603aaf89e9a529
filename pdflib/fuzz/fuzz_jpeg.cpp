// libFuzzer target: JPEG data loaded and decoded by TPDFJPEGImage; the first byte chooses the
// scale, 8-bit output, speed and how CMYK is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/codecs/dct/PDFJPEGImage.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  TPDFJPEGImage image;
  image.Scale = data[0] & 3;
  if (data[0] & 4) image.PixelFormat = TJPEGPixelFormat::jf8Bit;
  if (data[0] & 8) image.Performance = TJPEGPerformance::jpBestSpeed;
  try {
    image.LoadFromStream(stream);
    TBitmap bitmap;
    if (data[0] & 16) image.DecodeStoredCMYK();
    image.AssignTo(bitmap);
  } catch (const EJPEGError&) {
  }
  return 0;
}
