// libFuzzer target: JPEG data loaded and decoded by TPDFJPEGImage; the first byte chooses the
// scale, 8-bit output, speed and how CMYK is read, or (0x20) the decoder of page pictures
// into native 32-bit words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/codecs/dct/PDFJPEGImage.h"

using namespace orvane::pdf;

namespace {

// Up to 16 Mpixels, in rows padded as a caller's picture may pad them.
void DecodeWords(std::string_view data) {
  std::vector<std::uint8_t> pixels;
  DecodeXRGBWords(data, [&pixels](const TJPEGWordsHeader& header) -> TJPEGWordsTarget {
    const std::size_t stride = (static_cast<std::size_t>(header.Width) * (header.Grayscale ? 1 : 4) + 3) / 4 * 4;
    if (static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height) > (std::size_t{1} << 24))
      return {};
    pixels.resize(stride * static_cast<std::size_t>(header.Height));
    return {pixels.data(), stride};
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 0x20) {
    DecodeWords(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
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
