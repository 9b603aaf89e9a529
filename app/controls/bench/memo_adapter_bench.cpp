// What a reader window does on each word callback: put the caret at the word's memo
// position, select the word and scroll it into view, here on a memo of 1 MB of text with
// CR LF line ends. Run with QT_QPA_PLATFORM=offscreen (the default when unset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/controls/MemoAdapter.h"

namespace {

struct Word {
  int start;
  int length;
};

struct Fixture {
  std::string text;
  std::vector<Word> words;
  std::vector<std::size_t> shuffled;
  QPlainTextEdit memo;
  orvane::MemoAdapter adapter{&memo};

  Fixture() {
    const char* vocabulary[] = {"lettura", "della", "pagina", "voce", "parola", "testo", "documento",
                                "perch\xE9", "citt\xE0", "il", "un", "programma", "legge", "ad", "alta"};
    std::mt19937 random(1313);
    std::string line;
    while (text.size() < (1u << 20)) {
      const std::string word = vocabulary[random() % std::size(vocabulary)];
      if (line.size() + word.size() > 70 + random() % 40) {
        text += line + "\r\n";
        if (random() % 6 == 0) text += "\r\n";
        line.clear();
      }
      if (!line.empty()) line += ' ';
      words.push_back({static_cast<int>(text.size() + line.size()), static_cast<int>(word.size())});
      line += word;
    }
    text += line;
    shuffled.resize(words.size());
    for (std::size_t i = 0; i < shuffled.size(); ++i) shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    memo.resize(900, 600);
    memo.show();
    adapter.SetText(text);
    adapter.SetReadOnly(true);
    QApplication::processEvents();
    adapter.TextLength();  // builds the position index once, as the first callback would
  }

  void SelectWord(const Word& word) {
    adapter.SetSelStart(word.start);
    adapter.SetSelLength(word.length);
    adapter.ScrollSelectionIntoView();
  }
};

Fixture& Memo() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

// Words anywhere in the memo: every call jumps far away.
void BM_SelectWordByOffset(benchmark::State& state) {
  Fixture& f = Memo();
  std::size_t i = 0;
  for (auto _ : state) {
    f.SelectWord(f.words[f.shuffled[i++ % f.shuffled.size()]]);
  }
  state.counters["memo_bytes"] = static_cast<double>(f.text.size());
}
BENCHMARK(BM_SelectWordByOffset)->Unit(benchmark::kMicrosecond);

// The adapter's own share of it: a memo position mapped to the editor's.
void BM_MapPosition(benchmark::State& state) {
  Fixture& f = Memo();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.adapter.ToEditorPosition(f.words[f.shuffled[i++ % f.shuffled.size()]].start));
  }
}
BENCHMARK(BM_MapPosition);

// The same with the repaint that follows on screen.
void BM_SelectWordByOffsetAndPaint(benchmark::State& state) {
  Fixture& f = Memo();
  std::size_t i = 0;
  for (auto _ : state) {
    f.SelectWord(f.words[f.shuffled[i++ % f.shuffled.size()]]);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SelectWordByOffsetAndPaint)->Unit(benchmark::kMicrosecond);

// Words in reading order, with the repaint.
void BM_SelectWordsInReadingOrder(benchmark::State& state) {
  Fixture& f = Memo();
  std::size_t i = f.words.size() / 2;
  for (auto _ : state) {
    f.SelectWord(f.words[i++ % f.words.size()]);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SelectWordsInReadingOrder)->Unit(benchmark::kMicrosecond);

// The first position asked after the text changed rebuilds the index.
void BM_IndexRebuildAfterEdit(benchmark::State& state) {
  Fixture& f = Memo();
  f.adapter.SetReadOnly(false);
  for (auto _ : state) {
    QTextCursor cursor(f.memo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("x"));
    benchmark::DoNotOptimize(f.adapter.TextLength());
  }
  f.adapter.SetReadOnly(true);
}
BENCHMARK(BM_IndexRebuildAfterEdit)->Unit(benchmark::kMicrosecond);

// The whole text as the program reads it.
void BM_Text(benchmark::State& state) {
  Fixture& f = Memo();
  for (auto _ : state) benchmark::DoNotOptimize(f.adapter.Text());
}
BENCHMARK(BM_Text)->Unit(benchmark::kMicrosecond);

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
