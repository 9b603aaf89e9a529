// The PDF window's page worker on a 1,000-page Letter document at 96 dpi:
// - opening it and making its first page (the window's first picture, goal 250 ms), beside
//   pdftoppm making the same page in the same run;
// - a request for a page already in a slot, until its PageReady is handled (goal 10 ms);
// - a page taken from the two caches, with the time of rendering it and the ratio;
// - paging through every page: the cache files against their limits and the growth of the
//   resident set (goal 64 MiB).
// The engine library is loaded from beside the benchmark; "no_engine" runs draw in-process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/OndaraPdfLibrary.h"
#include "app/pdf/PdfEngine.h"

extern char** environ;

using namespace orvane;

namespace {

constexpr int kCacheLimit = 32 * 1024 * 1024;
constexpr int kDpi = 96;

int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The benchmark's folder with the 1,000-page document, made once.
struct Workspace {
  std::filesystem::path folder, document;
  Workspace() {
    std::string name = (std::filesystem::temp_directory_path() / "documento_pdf_bench_XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("no temporary folder");
    folder = name;
    document = folder / "pages.pdf";
    if (RunProgram({MAKE_BENCH_PAGES, document.string()}) != 0) throw std::runtime_error("no benchmark document");
  }
  ~Workspace() { std::filesystem::remove_all(folder); }
};

Workspace& Files() {
  static Workspace w;
  return w;
}

void UseEngine(bool engine) {
  if (engine && !PdfEngineLibrary) {
    if (LoadPdfEngine() && PdfEngineInit) PdfEngineInit();
  } else if (!engine && PdfEngineLibrary) {
    if (PdfEngineDone) PdfEngineDone();
    FreePdfEngine();
  }
}

struct Document {
  QObject owner;
  std::vector<int> ready;
  std::unique_ptr<TDocumentoPDF> doc;
  Document(int maxText = kCacheLimit, int maxImage = kCacheLimit) {
    static int made = 0;
    const std::string base = (Files().folder / std::to_string(made++)).string();
    doc = std::make_unique<TDocumentoPDF>(
        base + ".vtm", base + "i.vtm", maxText, maxImage, 80, 1, true, &owner,
        [this](QObject*, int, int, int page) { ready.push_back(page); }, MakeInProcessPdfLibrary());
  }
};

std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_OpenAndFirstPage(benchmark::State& state) {
  UseEngine(state.range(0) != 0);
  Files();
  for (auto _ : state) {
    Document d;
    if (d.doc->OpenDocument(Files().document.string(), "") != 1) state.SkipWithError("did not open");
    d.doc->SetResolution(-kDpi);
    if (d.doc->LoadPageNow(1, 1) != 1) state.SkipWithError("no first page");
    state.PauseTiming();
    d.doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndFirstPage)->ArgName("engine")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmFirstPage(benchmark::State& state) {
  const std::string out = (Files().folder / "pdftoppm").string();
  for (auto _ : state)
    if (RunProgram({"pdftoppm", "-r", std::to_string(kDpi), "-f", "1", "-l", "1", Files().document.string(), out}) != 0)
      state.SkipWithError("pdftoppm failed");
}
BENCHMARK(BM_PdftoppmFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// From RequestPages to the window's handler, for a page whose slot already holds it.
void BM_PageReadyForAPageInASlot(benchmark::State& state) {
  UseEngine(true);
  Document d;
  if (d.doc->OpenDocument(Files().document.string(), "") != 1) state.SkipWithError("did not open");
  d.doc->SetResolution(-kDpi);
  if (d.doc->LoadPageNow(5, 1) != 1) state.SkipWithError("no page");
  for (auto _ : state) {
    d.ready.clear();
    d.doc->RequestPages({{5, 1}});
    while (d.ready.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
BENCHMARK(BM_PageReadyForAPageInASlot)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A page loaded again from the picture and text caches; the counters give the time of making
// the same pages anew (caches of size 0) and the ratio of the two.
void BM_PageFromTheCaches(benchmark::State& state) {
  UseEngine(true);
  Document cached, uncached(0, 0);
  for (Document* d : {&cached, &uncached}) {
    if (d->doc->OpenDocument(Files().document.string(), "") != 1) state.SkipWithError("did not open");
    d->doc->SetResolution(-kDpi);
  }
  constexpr int kPages = 20;
  for (int page = 1; page <= kPages; ++page) cached.doc->LoadPageNow(page, 1);
  QElapsedTimer timer;
  timer.start();
  for (int page = 1; page <= kPages; ++page) uncached.doc->LoadPageNow(page, 1);
  const double renderedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kPages;
  int page = 0;
  for (auto _ : state) {
    if (cached.doc->LoadPageNow(1 + page++ % kPages, 1) != 1) state.SkipWithError("no page");
  }
  // Timed again outside the loop so that both figures cover the same pages.
  timer.restart();
  for (int k = 0; k < kPages; ++k) cached.doc->LoadPageNow(1 + k, 1);
  const double cachedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kPages;
  state.counters["rendered_ms"] = renderedMs;
  state.counters["cached_ms"] = cachedMs;
  state.counters["cached_over_rendered"] = cachedMs / renderedMs;
}
BENCHMARK(BM_PageFromTheCaches)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every page once at 100 % into the seven window slots in turn, as paging through the file.
void BM_PagingEveryPage(benchmark::State& state) {
  UseEngine(true);
  for (auto _ : state) {
    Document d;
    if (d.doc->OpenDocument(Files().document.string(), "") != 1) state.SkipWithError("did not open");
    d.doc->SetResolution(-kDpi);
    d.doc->LoadPageNow(1, 1);
    const std::int64_t residentAtFirstPage = ResidentBytes();
    std::int64_t largestText = 0, largestImage = 0, textBefore = 0, imageBefore = 0;
    for (int page = 2; page <= d.doc->PageCount; ++page) {
      if (d.doc->LoadPageNow(page, 1 + (page - 1) % (TDocumentoPDF::kSlotCount - 1)) < 1) state.SkipWithError("no page");
      const std::int64_t text = d.doc->TextCacheSize(), image = d.doc->ImageCacheSize();
      largestText = std::max(largestText, text - textBefore);
      largestImage = std::max(largestImage, image - imageBefore);
      textBefore = text;
      imageBefore = image;
    }
    std::int64_t slotPixels = 0;
    {
      auto lock = d.doc->LockDocument();
      for (int n = 1; n <= TDocumentoPDF::kSlotCount; ++n)
        slotPixels += static_cast<std::int64_t>(d.doc->Slot(n).Picture.width()) * d.doc->Slot(n).Picture.height();
    }
    constexpr double MiB = 1024.0 * 1024.0;
    state.counters["rss_growth_MiB"] = static_cast<double>(ResidentBytes() - residentAtFirstPage) / MiB;
    state.counters["text_cache_MiB"] = static_cast<double>(d.doc->TextCacheSize()) / MiB;
    state.counters["image_cache_MiB"] = static_cast<double>(d.doc->ImageCacheSize()) / MiB;
    state.counters["text_over_limit_in_entries"] =
        largestText ? static_cast<double>(d.doc->TextCacheSize() - kCacheLimit) / static_cast<double>(largestText) : 0;
    state.counters["image_over_limit_in_entries"] =
        largestImage ? static_cast<double>(d.doc->ImageCacheSize() - kCacheLimit) / static_cast<double>(largestImage)
                     : 0;
    state.counters["slot_megapixels"] = static_cast<double>(slotPixels) / 1e6;
  }
}
BENCHMARK(BM_PagingEveryPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  UseEngine(false);
  return 0;
}
