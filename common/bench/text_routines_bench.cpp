// Throughput of the text routines on 10 MB and 20 MB texts shaped like converted
// documents and web pages: paragraphs broken into display lines, some hyphenated words,
// empty lines between paragraphs, menu-like fragments, and HTML entities (known,
// unknown and unterminated) every few hundred bytes. Equal MB/s at both sizes (a
// 20/10 time ratio near 2) shows linear time.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "common/TextRoutines.h"

namespace {

// Builds each size once and keeps it in a static map, so every benchmark at one size reads
// identical bytes. The empty entry that cache[megabytes] inserts on first use means the text is
// not built yet. The fixed seed 42 makes the text the same on every run.
const std::string& SampleText(std::size_t megabytes) {
  static std::map<std::size_t, std::string> cache;
  std::string& text = cache[megabytes];
  if (!text.empty()) return text;

  static const char* const words[] = {"la",      "voce",     "legge",   "il",        "documento", "perch&eacute;",
                                      "pagina",  "testo",    "della",   "lettura",   "veloce",    "Roma",
                                      "informazione", "&egrave;", "sintesi", "parola", "&amp;",     "citt&agrave;",
                                      "&#8217;",  "programma", "&zzz;",  "&nbsp;",    "un",        "quando"};
  static const char* const menu[] = {"Home|", "Notizie|", "Sport|", "Contatti|", "Cerca", "Accedi|"};
  std::mt19937 rng(42);
  // Returns a number in 0..n-1, taken modulo n from the generator.
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Megabytes to bytes: 10 << 20 is 10485760. The loop ends only after a whole paragraph or menu
  // line crosses this mark, so the text ends slightly longer.
  const std::size_t target = megabytes << 20;
  text.reserve(target + 256);
  std::size_t column = 0;
  while (text.size() < target) {
    if (pick(20) == 0) {  // a menu line of short fragments
      for (int i = 0; i < 4; ++i) text += menu[pick(6)];
      text += "\r\n";
      column = 0;
      continue;
    }
    const std::size_t sentences = 2 + pick(5);
    for (std::size_t s = 0; s < sentences; ++s) {
      const std::size_t count = 6 + pick(14);
      for (std::size_t w = 0; w < count; ++w) {
        std::string word = words[pick(sizeof words / sizeof *words)];
        // Capitalizes a sentence's first word. A lower-case ASCII letter minus 32 is its capital
        // ('v', 118, becomes 'V', 86). A word already capitalized, or one starting with '&', stays
        // as it is.
        if (w == 0) word[0] = static_cast<char>(word[0] == '&' ? '&' : word[0] - 32 * (word[0] >= 'a'));
        if (pick(400) == 0) word += " & co";  // a lone "&"
        // column counts the characters on the current display line; a word that would pass 72 goes
        // to a new line.
        if (column + word.size() > 72) {
          // In about one such break in six, a word of five or more characters is cut after its
          // third. For a nine-character word the new line holds six, so column becomes 6.
          if (pick(6) == 0 && word.size() > 4) {  // hyphenated across the break
            text += word.substr(0, 3) + "-\r\n" + word.substr(3);
            column = word.size() - 3;
          } else {
            text += "\r\n" + word;
            column = word.size();
          }
        } else {
          if (column) text += ' ', ++column;
          text += word;
          column += word.size();
        }
      }
      // Ends the sentence with '.' three times in four, and otherwise with '?' or '!' equally
      // often.
      text += pick(4) ? "." : (pick(2) ? "?" : "!");
      ++column;
    }
    text += "\r\n\r\n";
    column = 0;
  }
  return text;
}

void BM_FormatTextForReading(benchmark::State& state) {
  const std::string& sample = SampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // FormatTextForReading changes its argument, so each iteration formats a fresh copy, and
    // making the copy is kept out of the measured time.
    state.PauseTiming();
    std::string text = sample;
    state.ResumeTiming();
    orvane::FormatTextForReading(text, false);
    benchmark::DoNotOptimize(text.data());
  }
  // Bytes are counted from the sample, so the MB/s of the 10 and 20 MB runs compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
}

void BM_FormatTextForReadingWithWebNoise(benchmark::State& state) {
  const std::string& sample = SampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = sample;
    state.ResumeTiming();
    orvane::FormatTextForReading(text, true);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
}

void BM_RemoveWebNoise(benchmark::State& state) {
  const std::string& sample = SampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The input stays const, so no copy is needed; building the returned string is part of the
    // measured time.
    std::string cleaned = orvane::RemoveWebNoise(sample);
    benchmark::DoNotOptimize(cleaned.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
}

void BM_DecodeHtmlEntities(benchmark::State& state) {
  const std::string& sample = SampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = sample;
    state.ResumeTiming();
    orvane::DecodeHtmlEntities(text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
}

// Each argument is the text size in megabytes, which SampleText receives through state.range(0).
BENCHMARK(BM_FormatTextForReading)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatTextForReadingWithWebNoise)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveWebNoise)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeHtmlEntities)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
