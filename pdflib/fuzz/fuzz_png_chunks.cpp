// libFuzzer target: a PNG chunk scan with TPNGReader; the first byte chooses ScanOnly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/image/PNGReader.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  TPNGReader reader;
  reader.ScanOnly = data[0] & 1;
  reader.ReadChunks(stream);
  return 0;
}
