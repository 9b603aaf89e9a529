// The direct-access reader over a large file, as the engine library pays it on every call:
// open, find the last page, close; and the plain text of every page, each read through a link
// of its own. The file is named by ORVANE_BENCH_PDF (tools/bench_pdf_text.sh writes a
// 1,000-page one and runs this beside qpdf and pdftotext).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"

using namespace orvane::pdf;

namespace {

std::string BenchFile() {
  const char* path = std::getenv("ORVANE_BENCH_PDF");
  return path ? path : "";
}

// The page count of the file, or 0 with the benchmark marked as skipped.
int PageCount(benchmark::State& state, const std::string& path) {
  TSmartPDFLink link(path, true, "");
  const int pages = link.IsOkay() && link.Document()->PagesDict()
                        ? static_cast<int>(link.Document()->PagesDict()->GetInteger("Count", 0))
                        : 0;
  if (pages == 0) state.SkipWithError("set ORVANE_BENCH_PDF to a PDF file with pages");
  return pages;
}

void BM_OpenFindLastPageClose(benchmark::State& state) {
  const std::string path = BenchFile();
  const int pages = PageCount(state, path);
  if (pages == 0) return;
  for (auto _ : state) {
    TSmartPDFLink link(path, true, "");
    benchmark::DoNotOptimize(link.Document()->FindPage(pages));
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenFindLastPageClose)->Unit(benchmark::kMillisecond);

// The text of every page, with a link per page (as the engine library reads) or one link for
// all of them (the page walk and the extraction without the opening).
void PlainTextOfEveryPage(benchmark::State& state, bool linkPerPage) {
  const std::string path = BenchFile();
  const int pages = PageCount(state, path);
  if (pages == 0) return;
  std::size_t characters = 0;
  for (auto _ : state) {
    characters = 0;
    std::unique_ptr<TSmartPDFLink> shared;
    for (int page = 1; page <= pages; ++page) {
      if (linkPerPage || !shared) shared = std::make_unique<TSmartPDFLink>(path, true, "");
      WideString text;
      shared->Document()->GetPageText(shared->Document()->FindPage(page), 0, 0.7, 0, 1.0, text);
      characters += text.size();
    }
  }
  state.counters["characters"] = static_cast<double>(characters);
}

void BM_PlainTextOfEveryPage(benchmark::State& state) { PlainTextOfEveryPage(state, true); }
BENCHMARK(BM_PlainTextOfEveryPage)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainTextOfEveryPageOneLink(benchmark::State& state) { PlainTextOfEveryPage(state, false); }
BENCHMARK(BM_PlainTextOfEveryPageOneLink)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
