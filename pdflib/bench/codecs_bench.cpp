// The page-picture writers and image codecs on the inputs that tools/codec-bench.sh makes in
// $ORVANE_CODEC_BENCH_DIR, timed here while the script times the reference tools on the same
// files: G4 decode of an A4 page at 300 dpi, JPEG 2000 decode, JPEG encode at quality 75 and
// PNG writing of a 24-bit picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/ccitt/CCITTDecoder.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/image/PNGWriter.h"

using namespace orvane::pdf;

namespace {

// Empty when ORVANE_CODEC_BENCH_DIR is unset or the file cannot be read, which each benchmark
// treats as missing inputs.
std::string Input(const std::string& name) {
  const char* folder = std::getenv("ORVANE_CODEC_BENCH_DIR");
  if (!folder) return {};
  std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture of a binary PPM file as a 24-bit bitmap.
TBitmap PpmBitmap(const std::string& ppm) {
  int width = 0, height = 0, max = 0, consumed = 0;
  // %n records how many characters the header took; a header that does not parse gives an empty
  // bitmap, which the benchmarks skip on.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &consumed) != 3) return {};
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  // The +1 skips the single whitespace byte that ends the header; samples then follow as three
  // bytes per pixel.
  const char* p = ppm.data() + consumed + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 3) {
      std::uint8_t* q = bitmap.ScanLine(y) + x * 3;
      // The file holds red, green, blue; the bitmap receives them in reverse order.
      q[0] = static_cast<std::uint8_t>(p[2]);
      q[1] = static_cast<std::uint8_t>(p[1]);
      q[2] = static_cast<std::uint8_t>(p[0]);
    }
  return bitmap;
}

void BM_G4DecodePage(benchmark::State& state) {
  const std::string coded = Input("page.g4");
  if (coded.empty()) return state.SkipWithError("run tools/codec-bench.sh");
  const std::vector<std::uint8_t> data(coded.begin(), coded.end());
  for (auto _ : state) {
    std::vector<std::uint8_t> output;
    // A fresh decoder and output per iteration put setup into each timing; 2480 and 3508 match an
    // A4 page at 300 dpi.
    TODRCCITTDecoder decoder(2480, false, false, 1, 3508);
    decoder.DecodeG4(output, data);
    // DoNotOptimize keeps the output in use so the decode cannot be dropped.
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_G4DecodePage)->Unit(benchmark::kMillisecond);

void BM_JPXDecode(benchmark::State& state) {
  const std::string file = Input("photo.jp2");
  if (file.empty()) return state.SkipWithError("run tools/codec-bench.sh");
  for (auto _ : state) {
    // The stream is made anew inside the loop so every decode reads the file from its start.
    MemoryStream stream(file);
    TJpeg2000Bitmap bitmap;
    bitmap.LoadFromStream(stream);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
}
BENCHMARK(BM_JPXDecode)->Unit(benchmark::kMillisecond);

void BM_JPEGEncodeQuality75(benchmark::State& state) {
  // The PPM is parsed once outside the loop, so only assignment and encoding are timed.
  const TBitmap picture = PpmBitmap(Input("photo.ppm"));
  if (picture.Empty()) return state.SkipWithError("run tools/codec-bench.sh");
  for (auto _ : state) {
    TPDFJPEGImage image;
    image.Assign(picture);
    image.Quality = 75;
    MemoryStream out;
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.Data().data());
  }
}
BENCHMARK(BM_JPEGEncodeQuality75)->Unit(benchmark::kMillisecond);

void BM_PNGWrite(benchmark::State& state) {
  const TBitmap picture = PpmBitmap(Input("photo.ppm"));
  if (picture.Empty()) return state.SkipWithError("run tools/codec-bench.sh");
  for (auto _ : state) {
    // A new writer per iteration; output goes to memory so no disk time enters the figure.
    TPNGWriter writer(picture);
    writer.SetDPI(300);
    MemoryStream out;
    writer.SaveToStream(out);
    benchmark::DoNotOptimize(out.Data().data());
  }
}
BENCHMARK(BM_PNGWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
