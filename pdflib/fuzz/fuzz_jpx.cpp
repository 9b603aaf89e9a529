// libFuzzer target: JPEG 2000 data (JP2 files and codestreams) through TJpeg2000Bitmap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TJpeg2000Bitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
  } catch (const EJpeg2000Error&) {
  }
  return 0;
}
