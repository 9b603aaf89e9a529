// The page text the PDF window takes from the main program's own library, on every page of
// the file named by ORVANE_BENCH_PDF (tools/bench_bitmap_fonts.sh fetches the files it is
// meant for): the document loaded once, then for each page its word boxes (option 4) and its
// plain text (option 0), the two the window asks for in turn, and each of them alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "pdflib/api/Ondara.h"

using namespace orvane::pdf;

namespace {

void PageText(benchmark::State& state, bool words, bool plain) {
  const char* file = std::getenv("ORVANE_BENCH_PDF");
  TOndara0726 api;
  if (!file || api.LoadDocumentFile(file) != 1) {
    state.SkipWithError("set ORVANE_BENCH_PDF to a PDF file");
    return;
  }
  const int pages = api.CountPages();
  std::string text;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int page = 1; page <= pages; ++page) {
      api.SetCurrentPage(page);
      if (words) {
        api.ExtractPageText(4, text);
        bytes += text.size();
      }
      if (plain) {
        api.ExtractPageText(0, text);
        bytes += text.size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages"] = pages;
  state.counters["text_bytes"] = static_cast<double>(bytes);
}

void BM_WordBoxesAndPlainText(benchmark::State& state) { PageText(state, true, true); }
void BM_WordBoxes(benchmark::State& state) { PageText(state, true, false); }
void BM_PlainText(benchmark::State& state) { PageText(state, false, true); }

}  // namespace

BENCHMARK(BM_WordBoxesAndPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
