// libFuzzer target: the JBIG2 decoder on a globals stream and a page stream (embedded form or
// a complete file, either organisation). The first two bytes give the length of the globals.
// Every input must end in bounded time and memory with an answer or EJBIG2Error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdflib/codecs/jbig2/JBIG2Limits.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t globalsLength = std::min<std::size_t>((std::size_t{data[0]} << 8) | data[1], size - 2);
  const std::string_view all(reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    TODRJBIG2Decoder decoder;
    if (decoder.Decode(all.substr(globalsLength), all.substr(0, globalsLength))) {
      std::vector<std::uint8_t> row;
      decoder.GetRow(decoder.Height - 1, row);
    }
  } catch (const EJBIG2Error&) {
  }
  return 0;
}
