// Opening a large text file in the free-text window (read, converted when UTF-8, shown in
// the memo) and searching it to its end. Run with QT_QPA_PLATFORM=offscreen (the default
// when unset); the file is made in the temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <fstream>
#include <random>
#include <string>

#include "app/controls/MemoAdapter.h"
#include "app/reading/FreeTextFile.h"
#include "app/reading/MemoSearch.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/TestoLibero.h"
#include "platform/dialogs/ScriptedDialogs.h"

namespace {

using namespace orvane;

// size bytes of Italian-looking words, a line break after about every lineLength bytes.
std::string Text(std::size_t size, std::size_t lineLength, bool utf8) {
  const char* cp1252[] = {"lettura", "della", "pagina", "voce", "perch\xE9", "citt\xE0", "il", "programma"};
  const char* unicode[] = {"lettura", "della", "pagina", "voce", "perch\xC3\xA9", "citt\xC3\xA0", "il", "programma"};
  std::mt19937 random(17);
  std::string text;
  text.reserve(size + 64);
  std::size_t line = 0;
  while (text.size() < size) {
    const char* word = (utf8 ? unicode : cp1252)[random() % 8];
    text += word;
    line += std::char_traits<char>::length(word);
    if (line >= lineLength) {
      text += "\r\n";
      line = 0;
    } else {
      text += ' ';
      ++line;
    }
  }
  return text;
}

void OpenFile(benchmark::State& state, std::size_t lineLength, bool utf8) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("grande.txt").toStdString();
  // A hair under the size named, so that the largest file the window opens is measured.
  std::ofstream(file, std::ios::binary) << Text((static_cast<std::size_t>(state.range(0)) << 20) - 100, lineLength, utf8);
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride use(dialogs);
  for (auto _ : state) {
    auto* w = new TTestoLibero;
    w->resize(700, 500);
    w->show();
    dialogs.QueueFileName(file);
    w->SpeedButton1Click();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w->ReaderTextOf().Adapter().TextLength());
    state.PauseTiming();
    delete w;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_OpenCp1252Lines(benchmark::State& state) { OpenFile(state, 70, false); }
void BM_OpenUtf8Lines(benchmark::State& state) { OpenFile(state, 70, true); }
void BM_OpenOneLongLine(benchmark::State& state) { OpenFile(state, std::size_t(1) << 40, false); }
// The largest file opened, and one of 50 MB, which is refused with a message.
BENCHMARK(BM_OpenCp1252Lines)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenUtf8Lines)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenOneLongLine)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchToTheEnd(benchmark::State& state) {
  const std::string text = Text(static_cast<std::size_t>(state.range(0)) << 20, 70, false);
  for (auto _ : state) benchmark::DoNotOptimize(FindInMemo(text, "assente", 0, 0, true));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SearchToTheEnd)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

// The windows need the application object, made before the first benchmark and deleted after
// the last.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
