// libFuzzer target: stream data through TPDFStream::Decode over the filter chains, and the
// single decoders directly. The first bytes choose the chain and its parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/filters/PDFLZWDecompressor.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// Bytes 0 to 6 pick the chain, predictor, colours, bits, columns (two bytes) and flag bits; the
// rest is the stream data.
constexpr std::size_t kHeader = 7;
// 8 << 20 is 8388608 bytes, the output cap every decoder here is given and checked against.
constexpr std::size_t kMaxOutput = std::size_t{8} << 20;

const char* const kChains[] = {
    "/FlateDecode",
    "/LZWDecode",
    "/ASCII85Decode",
    "[/ASCII85Decode /FlateDecode]",
    "[/A85 /LZWDecode]",
    "[/FlateDecode /ASCII85Decode]",
    "[/LZWDecode /FlateDecode]",
    "/Fl",
    "[/DCTDecode /FlateDecode]",
    "[/FlateDecode /FlateDecode]",
};
// Includes values beyond PDF's predictors (1, 2, 10 to 15) and, below, bit depths beyond 1, 2, 4,
// 8 and 16, so that the refusal paths are reached.
const int kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 3, 16, 0, -1};
const int kBits[] = {8, 1, 2, 4, 16, 3, 0, 32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  const char* chain = kChains[data[0] % (sizeof kChains / sizeof *kChains)];
  const int predictor = kPredictors[data[1] % (sizeof kPredictors / sizeof *kPredictors)];
  const int colors = data[2] % 6;  // 0 is refused by the filters
  const int bits = kBits[data[3] % (sizeof kBits / sizeof *kBits)];
  // Read big-endian, then taken mod 5000: bytes 0xFF 0xFF give 65535 % 5000 = 535.
  const int columns = (data[4] << 8 | data[5]) % 5000;
  const bool early = data[6] & 1;

  TPDFStructure pool;
  // The parameters go through the object parser as text, as a file's would.
  const std::string dictText = "<< /Filter " + std::string(chain) + " /DecodeParms << /Predictor " +
                               std::to_string(predictor) + " /Colors " + std::to_string(colors) +
                               " /BitsPerComponent " + std::to_string(bits) + " /Columns " +
                               std::to_string(columns) + " /EarlyChange " + (early ? "1" : "0") + " >> >>";
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject(dictText));
  // This fixed text must parse; abort makes any failure a crash the fuzzer reports.
  if (!dict) std::abort();
  TPDFStream* stream = pool.NewStreamFromDict(std::string(raw), dict);
  const std::string decoded = stream->Decode(kMaxOutput);
  // Output past the cap it was given counts as a crash.
  if (decoded.size() > kMaxOutput) std::abort();

  TPDFFlateParms parms;
  parms.Predictor = predictor;
  parms.Colors = colors;
  parms.BitsPerComponent = bits;
  parms.Columns = columns;
  // The same bytes go straight to inflate and LZW, bypassing the filter chain and its dictionary.
  if (InflateWithPredictor(raw, parms, kMaxOutput).size() > kMaxOutput) std::abort();
  TPDFLZWDecompressor lzw;
  lzw.EarlyChange = early;
  if (lzw.DecodeWithParms(raw, parms, kMaxOutput).size() > kMaxOutput) std::abort();

  // The encoders' output must decode back to their input.
  if (size < 4096) {
    if (InflateString(DeflateString(raw)) != raw) std::abort();
    if (Ascii85DecodeString(Ascii85EncodeString(raw)) != raw) std::abort();
  }
  // The raw bytes are also read as Ascii85 text; only a crash matters, so the result is ignored.
  Ascii85DecodeString(raw);
  return 0;
}
