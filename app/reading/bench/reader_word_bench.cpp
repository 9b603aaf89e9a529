// What the free-text window does for each word the engine reports, on a memo of 1 MB of
// text with CR LF line ends: the word is selected and scrolled into view, and the reading
// moves on to the next paragraph when one is done. The engine is a silent stand-in that
// only keeps the callbacks it was given. Run with QT_QPA_PLATFORM=offscreen (the default
// when unset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdint>
#include <random>
#include <string>

#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/reading/TestoLibero.h"
#include "app/controls/MemoAdapter.h"
#include "app/speech/SpeechBridgeLibrary.h"

namespace {

using namespace orvane;

// The silent engine: the last paragraph's callbacks, so that the binding's own path can
// be driven too.
struct LastSpeak {
  EngineWordCallback word = nullptr;
  std::intptr_t wordContext = 0;
};
LastSpeak lastSpeak;

SpeechEngineTable SilentEngine() {
  SpeechEngineTable t;
  t.EngineGetVoiceCount = [] { return std::int32_t{1}; };
  t.EngineGetVoiceInfo = [](std::int32_t, std::int32_t* id, char*, char* name) {
    *id = 1040;
    name[0] = '\0';
  };
  t.EngineInitialize = [] {};
  t.EngineFinalize = [] {};
  t.EngineSelectVoice = [](std::int32_t) { return true; };
  t.EngineGetDefaultVoice = [] { return std::int32_t{1}; };
  t.EngineSpeak = [](const char*, EngineParagraphEndCallback, std::intptr_t, EngineWordCallback word,
                     std::intptr_t wordContext) { lastSpeak = {word, wordContext}; };
  t.EngineStop = [] {};
  t.EnginePause = [] {};
  t.EngineResume = [] {};
  t.EngineGetVolume = [](std::int32_t* v) { *v = 100; };
  t.EngineSetVolume = [](std::int32_t) {};
  t.EngineShowSettings = [] { return false; };
  t.EngineGetSpeed = [](std::int32_t* s) { *s = 10; };
  t.EngineSetSpeed = [](std::int32_t) {};
  return t;
}

std::string MegabyteOfText() {
  const char* vocabulary[] = {"lettura", "della", "pagina", "voce", "parola", "testo", "documento",
                              "perch\xE9", "citt\xE0", "il", "un", "programma", "legge", "ad", "alta"};
  std::mt19937 random(1313);
  std::string text;
  std::string line;
  while (text.size() < (1u << 20)) {
    const std::string word = vocabulary[random() % std::size(vocabulary)];
    if (line.size() + word.size() > 70 + random() % 40) {
      text += line + "\r\n";
      if (random() % 6 == 0) text += "\r\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return text + line;
}

// A free-text window reading the megabyte from its middle; Next() gives the offset of the
// next word of the paragraph being spoken, moving on to the next paragraph (as its end
// callback would) and starting over when the text is done.
struct Reading {
  TTestoLibero* window = new TTestoLibero;
  std::size_t cursor = 0;
  std::int64_t bytes = 0;

  Reading() {
    SpeechEngineTable engine = SilentEngine();
    UseInProcessSpeechEngine(&engine);
    LoadSpeechEngine();
    window->resize(900, 600);
    window->show();
    const std::string text = MegabyteOfText();
    bytes = static_cast<std::int64_t>(text.size());
    window->ReaderTextOf().Adapter().SetText(text);
    QApplication::processEvents();
    Start();
  }

  void Start() {
    ReaderProtocol& r = window->Reader();
    window->ReaderTextOf().Adapter().SetSelStart(static_cast<int>(bytes / 2));
    r.UpdateButtons();
    r.Read();
    cursor = 0;
  }

  std::int32_t Next() {
    ReaderProtocol& r = window->Reader();
    for (;;) {
      const std::string& p = r.ParagraphText;
      while (cursor < p.size() && reader::IsWordBreak(p[cursor])) ++cursor;
      if (cursor < p.size()) {
        const auto offset = static_cast<std::int32_t>(cursor);
        while (cursor < p.size() && !reader::IsWordBreak(p[cursor])) ++cursor;
        return offset;
      }
      r.SpeakNextParagraph();
      cursor = 0;
      if (ReadingState == kReadingIdle) Start();
    }
  }
};

Reading& TheReading() {
  static Reading* reading = new Reading;
  return *reading;
}

// The word callback's own work: select the word and scroll it into view.
void BM_WordCallback(benchmark::State& state) {
  Reading& r = TheReading();
  for (auto _ : state) r.window->Reader().OnWordSpoken(r.Next());
  state.counters["memo_bytes"] = static_cast<double>(r.bytes);
}
BENCHMARK(BM_WordCallback)->Unit(benchmark::kMicrosecond);

// The same with the repaint that follows on screen.
void BM_WordCallbackAndPaint(benchmark::State& state) {
  Reading& r = TheReading();
  for (auto _ : state) {
    r.window->Reader().OnWordSpoken(r.Next());
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WordCallbackAndPaint)->Unit(benchmark::kMicrosecond);

// The whole way of a word event: posted by the engine's callback, handed to the window on
// the main thread by the speech binding, selected and painted.
void BM_WordEventThroughTheBinding(benchmark::State& state) {
  Reading& r = TheReading();
  for (auto _ : state) {
    const std::int32_t offset = r.Next();
    lastSpeak.word(lastSpeak.wordContext, offset);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WordEventThroughTheBinding)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
