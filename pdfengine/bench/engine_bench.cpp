// The engine library and the API object on one generated file (ORVANE_BENCH_PDF), timed for
// tools/bench_engine.sh beside qpdf, pdftoppm and pdftotext: load + count + page 1 of the
// whole file, p2 of page 1 at 96 dpi as JPEG, p3 with word boxes, the PDF window's first page
// (load, p2, plain text and word boxes), and the resident memory over 10,000 p2/p3 calls and
// of a loaded document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdfengine/Orvane4Loader.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"

using namespace orvane::pdf;

namespace {

std::string BenchFile() {
  const char* file = std::getenv("ORVANE_BENCH_PDF");
  return file ? file : "";
}

// The library beside this program, set up once.
const Orvane4Loader& Library() {
  static const Orvane4Loader engine = [] {
    Orvane4Loader e((std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libOrvane4.so").string());
    if (e.Loaded() && e.P0()) e.P4(0, 1, 75);
    return e;
  }();
  return engine;
}

// Resident set size in kilobytes.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

bool Ready(benchmark::State& state) {
  if (BenchFile().empty()) {
    state.SkipWithError("set ORVANE_BENCH_PDF to a PDF file");
    return false;
  }
  if (!Library().Loaded()) {
    state.SkipWithError("libOrvane4.so did not load beside this program");
    return false;
  }
  return true;
}

void BM_LoadCountFirstPage(benchmark::State& state) {
  if (!Ready(state)) return;
  int pages = 0;
  for (auto _ : state) {
    TOndara0726 api;
    if (api.LoadDocumentFile(BenchFile()) != 1) {
      state.SkipWithError("the file did not load");
      return;
    }
    pages = api.CountPages();
    benchmark::DoNotOptimize(api.SetCurrentPage(1));
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LoadCountFirstPage)->Unit(benchmark::kMillisecond);

void BM_P2Page1Jpeg96(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string file = BenchFile();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Orvane4Picture* picture = nullptr;
    if (!Library().P2(file.c_str(), "", 96, 1, 1, &picture)) {
      state.SkipWithError("p2 failed");
      return;
    }
    bytes = picture->size;
  }
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_P2Page1Jpeg96)->Unit(benchmark::kMillisecond);

void BM_P3Page1WordBoxes(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string file = BenchFile();
  for (auto _ : state) {
    const char* text = nullptr;
    if (!Library().P3(file.c_str(), "", 1, 4, &text)) {
      state.SkipWithError("p3 failed");
      return;
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_P3Page1WordBoxes)->Unit(benchmark::kMillisecond);

// What a PDF window does for its first page: load the document, draw page 1 through the engine
// library, take the page's plain text and its word boxes.
void BM_WindowFirstPage(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string file = BenchFile();
  for (auto _ : state) {
    TOndara0726 api;
    if (api.LoadDocumentFile(file) != 1 || api.SetCurrentPage(1) != 1) {
      state.SkipWithError("the file did not load");
      return;
    }
    const Orvane4Picture* picture = nullptr;
    Library().P2(file.c_str(), "", 96, 1, 1, &picture);
    std::string text;
    api.ExtractPageText(0, text);
    api.ExtractPageText(4, text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WindowFirstPage)->Unit(benchmark::kMillisecond);

// 10,000 p2/p3 pairs over the first pages: the resident size after the first 1,000 and after all.
void BM_ResidentOver10000Calls(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string file = BenchFile();
  long afterWarmUp = 0;
  long atEnd = 0;
  for (auto _ : state) {
    for (int call = 0; call < 10000; ++call) {
      const Orvane4Picture* picture = nullptr;
      const char* text = nullptr;
      const int page = 1 + call % 5;
      Library().P2(file.c_str(), "", 24, page, 1, &picture);
      Library().P3(file.c_str(), "", page, call % 2 == 0 ? 0 : 4, &text);
      if (call == 999) afterWarmUp = ResidentKilobytes();
    }
    atEnd = ResidentKilobytes();
  }
  state.counters["rss_kb_after_1000"] = static_cast<double>(afterWarmUp);
  state.counters["rss_kb_after_10000"] = static_cast<double>(atEnd);
}
BENCHMARK(BM_ResidentOver10000Calls)->Unit(benchmark::kMillisecond)->Iterations(1);

// The resident growth of one loaded document beside the file's size.
void BM_LoadedDocumentResident(benchmark::State& state) {
  if (!Ready(state)) return;
  long grown = 0;
  for (auto _ : state) {
    const long before = ResidentKilobytes();
    TOndara0726 api;
    api.LoadDocumentFile(BenchFile());
    api.SetCurrentPage(1);
    grown = ResidentKilobytes() - before;
  }
  state.counters["rss_growth_kb"] = static_cast<double>(grown);
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(BenchFile()) / 1024);
}
BENCHMARK(BM_LoadedDocumentResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
