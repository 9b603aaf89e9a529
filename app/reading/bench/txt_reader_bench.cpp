// Opening a 100 MB converted text in the converted-document reader: the time from creating
// the window to its first page laid out (LoadDocument), and the memory the window holds
// beyond what the program had before (resident set, /proc/self/status). The file's cached
// pages are dropped before each opening (posix_fadvise), so the pages shown come from the
// disk. A second benchmark jumps from the first page to the last. Run with
// QT_QPA_PLATFORM=offscreen (the default when unset).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/reading/TxtReader.h"

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr std::int64_t kTextBytes = 100LL * 1024 * 1024;

QApplication& App() {
  static int argc = 1;
  static char name[] = "txt_reader_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// 100 MB of Italian-looking lines with CR LF, written once per run.
const std::string& TextFile() {
  static const std::string name = [] {
    const fs::path file = fs::temp_directory_path() / ("txt_reader_bench_" + std::to_string(::getpid()) + ".vtm");
    const char* vocabulary[] = {"lettura", "della", "pagina", "voce", "parola", "testo", "documento",
                                "perch\xE9", "citt\xE0", "il", "un", "programma", "legge", "ad", "alta"};
    std::mt19937 random(1313);
    std::ofstream out(file, std::ios::binary);
    std::string line;
    std::int64_t written = 0;
    while (written < kTextBytes) {
      line.clear();
      const int words = 5 + static_cast<int>(random() % 30);
      for (int w = 0; w < words; ++w) {
        if (w) line += ' ';
        line += vocabulary[random() % std::size(vocabulary)];
      }
      line += ".\r\n";
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      written += static_cast<std::int64_t>(line.size());
    }
    return file.string();
  }();
  return name;
}

void DropCachedPages(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long long kb = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      break;
    }
  }
  return static_cast<double>(kb) / 1024.0;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void BM_OpenConvertedText100MB(benchmark::State& state) {
  App();
  const std::string& file = TextFile();
  // One window first, so that what Qt loads once (fonts, styles) counts as the program's own.
  {
    auto* warm = new TTxtReader;
    warm->resize(900, 700);
    warm->show();
    Settle();
    delete warm;
    Settle();
  }
  const double before = ResidentMegabytes();
  double extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DropCachedPages(file);
    state.ResumeTiming();
    auto* reader = new TTxtReader;
    reader->TextFileName = file;
    reader->FileName = file;
    reader->resize(900, 700);
    reader->show();
    reader->LoadDocument();
    Settle();  // the first page painted
    state.PauseTiming();
    extra = std::max(extra, ResidentMegabytes() - before);
    reader->TextFileName.clear();  // the benchmark's file stays for the next round
    delete reader;
    Settle();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>((kTextBytes + 3583) / 3584);
  state.counters["extra_rss_MB"] = extra;
}
BENCHMARK(BM_OpenConvertedText100MB)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_JumpToTheLastPage(benchmark::State& state) {
  App();
  const std::string& file = TextFile();
  auto* reader = new TTxtReader;
  reader->TextFileName = file;
  reader->FileName = file;
  reader->resize(900, 700);
  reader->show();
  reader->LoadDocument();
  Settle();
  const double before = ResidentMegabytes();
  bool last = false;
  for (auto _ : state) {
    state.PauseTiming();
    DropCachedPages(file);
    state.ResumeTiming();
    last = !last;
    reader->TrackBar1->setValue(last ? reader->TrackBar1->maximum() : 1);
    Settle();
  }
  state.counters["extra_rss_MB"] = ResidentMegabytes() - before;
  reader->TextFileName.clear();
  delete reader;
}
BENCHMARK(BM_JumpToTheLastPage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(TextFile(), ec);
  return 0;
}
