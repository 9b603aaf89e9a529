// From a word event to the word's mark painted on the PDF window, at 150 % zoom: the word
// is found on its page, its pixels copied from the page picture and inverted, and the mark
// painted. 500 words of a generated document are timed one by one; the median and the 95th
// percentile are reported as counters (milliseconds). Paragraph changes are not timed.
// Run with QT_QPA_PLATFORM=offscreen (the default when unset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PDFReader.h"
#include "app/pdf/tests/support/reading_documents.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "platform/pump/Pump.h"

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int kWords = 500;
constexpr int kPages = 60;  // nine words a page

void WaitIdle(TPDFReader& window) {
  while (window.Document->IsBusy()) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents();
}

// Between paragraphs the events run as they would while the engine speaks: the new page's
// picture arrives.
void WaitPicture(TPDFReader& window) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto shown = [&] {
    for (std::size_t i = 0; i < window.Pictures.size(); ++i)
      if (window.PictureTags[i] == window.ReadingPage && !window.Pictures[i]->isHidden()) return true;
    return false;
  };
  while (!shown() && std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents();
}

void BM_WordEventToMarkPainted(benchmark::State& state) {
  testing::FakeSpeechBridge bridge;
  LoadSpeechEngine();
  platform::SetPumpHandler([] {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const fs::path file = fs::temp_directory_path() / ("pdf_word_mark_bench_" + std::to_string(::getpid()) + ".pdf");
  {
    const std::string bytes = readingdocs::MakeDocument(std::vector<readingdocs::TestPage>(kPages));
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto* window = new TPDFReader;
  window->resize(1000, 800);
  window->show();
  if (!window->OpenDocument(file.string())) {
    state.SkipWithError("the document did not open");
    return;
  }
  window->Edit1->setText(QStringLiteral("150"));
  window->Edit1Enter();
  WaitIdle(*window);
  ReaderProtocol& reader = window->Reader();
  reader.UpdateButtons();
  window->TalButton1Click();
  WaitPicture(*window);

  std::vector<double> ms;
  ms.reserve(kWords);
  int marked = 0;
  for (auto _ : state) {
    ms.clear();
    std::size_t cursor = 0;
    while (static_cast<int>(ms.size()) < kWords && ReadingState != kReadingIdle) {
      const std::string& p = reader.ParagraphText;
      while (cursor < p.size() && p[cursor] == ' ') ++cursor;
      if (cursor >= p.size()) {
        reader.SpeakNextParagraph();
        WaitPicture(*window);
        cursor = 0;
        continue;
      }
      const auto offset = static_cast<std::int32_t>(cursor);
      while (cursor < p.size() && p[cursor] != ' ') ++cursor;
      const auto start = std::chrono::steady_clock::now();
      reader.OnWordSpoken(offset);
      window->EvidenziaPB->repaint();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (window->EvidenziaPBTag == 2) ++marked;
    }
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["words"] = static_cast<double>(ms.size());
    state.counters["marked"] = marked;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
  window->TalButton3Click();
  delete window;
  platform::SetPumpHandler(nullptr);
  fs::remove(file);
}
BENCHMARK(BM_WordEventToMarkPainted)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
