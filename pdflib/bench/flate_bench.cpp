// InflateString and InflateWithPredictor against plain zlib inflate on the same data, in one
// run. Bytes processed count the decompressed output, so the MB/s figures compare directly.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdflib/filters/Flate.h"

using namespace orvane::pdf;

namespace {

// Text-like content: words from a small vocabulary, like a page's content stream.
std::string ContentLike(std::size_t size) {
  static const char* const kWords[] = {"BT", "ET", "Tf", "Tj", "TJ", "cm", "q", "Q", "re", "f", "/F1", "12",
                                       "0", "1", "(Hello)", "(world)", "72.5", "Td", "rg", "0.5"};
  // Fixed seed, so every run deflates the same bytes and timings compare across runs.
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < size) {
    s += kWords[rng() % 20];
    // One separator in eight on average is a newline, which gives lines of about eight tokens.
    s += rng() % 8 == 0 ? '\n' : ' ';
  }
  // The last token usually runs past size, so the string is cut back to exactly size bytes.
  s.resize(size);
  return s;
}

// A smooth RGB image of width x height, with each row given PNG filter type `type`.
std::string PngRows(int width, int height, int type) {
  // Unfiltered pixels take width * 3 bytes per row, so 1700 x 2200 gives 11,220,000 bytes.
  std::string raw(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height), '\0');
  std::mt19937 rng(3);
  // Each byte grows with the pixel column and the row, is offset by 40 per channel, gets 0 to 3 of
  // noise and wraps at 256; at x = 4, y = 0 it is 1 + 40 + noise.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x)
      raw[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3 + static_cast<std::size_t>(x)] =
          static_cast<char>((x / 3 + y + (x % 3) * 40 + static_cast<int>(rng() % 4)) & 255);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::string filtered;
  // Each output row is the type byte followed by the row minus its prediction, so the result is
  // height * (row + 1) bytes, 11,222,200 at the benchmark size.
  for (int y = 0; y < height; ++y) {
    filtered += static_cast<char>(type);
    const unsigned char* cur = reinterpret_cast<const unsigned char*>(raw.data()) + static_cast<std::size_t>(y) * row;
    // On the first row, and to the left of the first pixel, missing neighbours count as 0.
    const unsigned char* up = y > 0 ? cur - row : nullptr;
    for (std::size_t k = 0; k < row; ++k) {
      // Neighbours lie one pixel (three bytes) back and come from the raw rows, which are the
      // values a decoder has already rebuilt when it reaches this byte.
      int left = k >= 3 ? cur[k - 3] : 0, above = up ? up[k] : 0, ul = (up && k >= 3) ? up[k - 3] : 0;
      int pred = 0;
      if (type == 1) pred = left;
      if (type == 2) pred = above;
      if (type == 3) pred = (left + above) / 2;
      if (type == 4) {
        int p = left + above - ul, pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - ul);
        // Paeth picks the neighbour nearest to left + above - upper-left, with ties going to left,
        // then above; left 10, above 20 and upper-left 15 give p = 15, so upper-left is picked.
        pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? above : ul);
      }
      // The char cast wraps the difference modulo 256, and decoding undoes this by adding the
      // prediction back.
      filtered += static_cast<char>(cur[k] - pred);
    }
  }
  return filtered;
}

// Plain zlib: one inflate call into a buffer already of the right size.
std::size_t PlainInflate(const std::string& packed, std::vector<unsigned char>& out) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // out already holds the whole inflated size, so one Z_FINISH call ends the stream; total_out is
  // the number of bytes written.
  inflate(&z, Z_FINISH);
  std::size_t n = z.total_out;
  inflateEnd(&z);
  return n;
}

// Plain zlib into a freshly allocated buffer of the known size: what a caller that returns new
// memory pays, page faults included.
std::size_t PlainInflateFresh(const std::string& packed, std::size_t size) {
  // The allocation happens inside the timed call, so its cost and the first-touch cost count in
  // this benchmark.
  std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.get();
  z.avail_out = static_cast<uInt>(size);
  inflate(&z, Z_FINISH);
  std::size_t n = z.total_out;
  inflateEnd(&z);
  benchmark::DoNotOptimize(out.get());
  return n;
}

// Built on first use as 8 MiB and shared, so all three text benchmarks inflate identical input.
const std::string& TextData() {
  static const std::string data = ContentLike(8 << 20);
  return data;
}

void BM_PlainZlibInflate_Text(benchmark::State& state) {
  const std::string packed = DeflateString(TextData());
  // Allocated once before the loop, so this run leaves out allocation cost.
  std::vector<unsigned char> out(TextData().size());
  for (auto _ : state) benchmark::DoNotOptimize(PlainInflate(packed, out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextData().size()));
}
BENCHMARK(BM_PlainZlibInflate_Text)->Unit(benchmark::kMillisecond);

void BM_PlainZlibInflateFresh_Text(benchmark::State& state) {
  const std::string packed = DeflateString(TextData());
  for (auto _ : state) benchmark::DoNotOptimize(PlainInflateFresh(packed, TextData().size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextData().size()));
}
BENCHMARK(BM_PlainZlibInflateFresh_Text)->Unit(benchmark::kMillisecond);

void BM_InflateString_Text(benchmark::State& state) {
  const std::string packed = DeflateString(TextData());
  for (auto _ : state) benchmark::DoNotOptimize(InflateString(packed));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextData().size()));
}
BENCHMARK(BM_InflateString_Text)->Unit(benchmark::kMillisecond);

constexpr int kWidth = 1700, kHeight = 2200;

void BM_PlainZlibInflate_Image(benchmark::State& state) {
  const std::string rows = PngRows(kWidth, kHeight, static_cast<int>(state.range(0)));
  const std::string packed = DeflateString(rows);
  std::vector<unsigned char> out(rows.size());
  for (auto _ : state) benchmark::DoNotOptimize(PlainInflate(packed, out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
// Each run uses one PNG filter type, from 1 (Sub) through 4 (Paeth).
BENCHMARK(BM_PlainZlibInflate_Image)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

void BM_PlainZlibInflateFresh_Image(benchmark::State& state) {
  const std::string rows = PngRows(kWidth, kHeight, static_cast<int>(state.range(0)));
  const std::string packed = DeflateString(rows);
  for (auto _ : state) benchmark::DoNotOptimize(PlainInflateFresh(packed, rows.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_PlainZlibInflateFresh_Image)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

void BM_InflateWithPredictor_Image(benchmark::State& state) {
  const std::string rows = PngRows(kWidth, kHeight, static_cast<int>(state.range(0)));
  const std::string packed = DeflateString(rows);
  TPDFFlateParms parms;
  // Predictor 15 is the PDF value for PNG prediction with a type byte on each row; with Colors 3
  // and Columns kWidth the rows are 5,100 bytes, which matches PngRows.
  parms.Predictor = 15;
  parms.Colors = 3;
  parms.Columns = kWidth;
  for (auto _ : state) benchmark::DoNotOptimize(InflateWithPredictor(packed, parms));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_InflateWithPredictor_Image)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
