// The word steps of a 500-word page: mapping the boxes to a new picture size and finding
// the spoken word's rectangle must stay well under a millisecond together.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/pdf/ParagraphJoining.h"
#include "app/pdf/WordPositions.h"

using namespace orvane;

namespace {

// 50 lines of 10 words, one paragraph per 5 lines, with their word-box lines.
struct Fixture {
  std::string plain, boxes;
  Fixture() {
    for (int line = 0; line < 50; ++line) {
      for (int k = 0; k < 10; ++k) {
        // The collector writes a word with its punctuation, as the plain text has it.
        const std::string word = "parola" + std::to_string(line * 10 + k) + (k == 9 && line % 5 == 4 ? "." : "");
        plain += (k ? " " : "") + word;
        const int x = 40 + 55 * k, top = 40 + 14 * line;
        boxes += "\"Times#2CBold\",#000000,10," + std::to_string(x) + "," + std::to_string(top + 10) + "," +
                 std::to_string(x + 50) + "," + std::to_string(top + 10) + "," + std::to_string(x + 50) + "," +
                 std::to_string(top) + "," + std::to_string(x) + "," + std::to_string(top) + ",\"" + word + "\"\r\n";
      }
      plain += line % 5 == 4 ? "\r\n\r\n" : "\r\n";
    }
  }
};

PaginaPDFText PreparedPage(const Fixture& f, std::vector<std::string>& words) {
  PaginaPDFText page;
  ExtractPageWords(f.boxes, page, words);
  page.Paragraphs = SplitAtCrLf(JoinLinesIntoParagraphs(f.plain, page.Words, words));
  MapWordBoxes(page, {0, 0, 612, 792, 0}, 816, 1056);
  MatchWordsToParagraphs(page, 816, 1056, words, true, 1);
  BuildWordString(page, words);
  return page;
}

void BM_MapWordBoxesAndFindWordBox(benchmark::State& state) {
  const Fixture f;
  std::vector<std::string> words;
  PaginaPDFText page = PreparedPage(f, words);
  if (page.Words.size() != 500) state.SkipWithError("the page lost words");
  int size = 0;
  for (auto _ : state) {
    const int width = 816 + (size++ & 1);
    MapWordBoxes(page, {0, 0, 612, 792, 0}, width, 1056);
    WordRectangle r;
    benchmark::DoNotOptimize(FindWordBox(page, 9, 200, 220, r));
  }
}
BENCHMARK(BM_MapWordBoxesAndFindWordBox)->Unit(benchmark::kMicrosecond);

void BM_PreparePageWords(benchmark::State& state) {
  const Fixture f;
  for (auto _ : state) {
    std::vector<std::string> words;
    benchmark::DoNotOptimize(PreparedPage(f, words));
  }
}
BENCHMARK(BM_PreparePageWords)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
