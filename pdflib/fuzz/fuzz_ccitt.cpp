// libFuzzer target: CCITT fax data through the three decoders. The first six bytes choose the
// mode, width, height, byte alignment and bit order; the rest is the coded data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdflib/codecs/ccitt/CCITTDecoder.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const int mode = data[0] % 3;
  const int width = 1 + ((data[1] << 8 | data[2]) % 5000);
  const int height = 1 + ((data[3] << 8 | data[4]) % 3000);
  const bool byteAlign = data[5] & 1;
  const bool fillBits = data[5] & 2;
  const int bitOrder = (data[5] & 0x0C) == 0x0C ? 3 : 1 + ((data[5] >> 2) & 1);
  const std::vector<std::uint8_t> coded(data + 6, data + size);
  std::vector<std::uint8_t> output;
  TODRCCITTDecoder decoder(width, fillBits, byteAlign, bitOrder, height);
  try {
    if (mode == 0) decoder.DecodeG31D(output, coded);
    else if (mode == 1) decoder.DecodeG32D(output, coded);
    else decoder.DecodeG4(output, coded);
  } catch (const ECCITTError&) {
  }
  return 0;
}
