// The formatting dialog's reflow: text broken for display (short lines, hyphenated
// words, blank lines between paragraphs, a few e-mail addresses and runs of signs)
// reflowed into paragraphs, in memory and from file to file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/documents/TextReflow.h"

namespace {

std::string DisplayText(std::size_t size) {
  static const char* const words[] = {"la",      "lettura", "del",   "documento", "procede", "senza",
                                      "fretta",  "mentre",  "la",    "voce",      "legge",   "ogni",
                                      "parola",  "Orvane",  "testo", "pagina",    "infor-",  "mazione"};
  // The fixed seed gives the same text on every run, so timings always compare the same input.
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> pick(0, 17), chance(0, 99);
  std::string text;
  text.reserve(size + 200);
  std::size_t lineLength = 0;
  while (text.size() < size) {
    text += words[pick(rng)];
    // Every word counts as 8 whatever its real length, so a line breaks after the ninth word (9 ×
    // 8 = 72 > 70).
    lineLength += 8;
    const int c = chance(rng);
    // About 3 words in 100 bring a bracketed address holding "@" and ".", which the e-mail rules
    // spell out.
    if (c < 3) text += " (scrivere a [mario@esempio.it])";
    if (c == 4) text += " ------";
    if (lineLength > 70) {
      // About one line in five ends a sentence (c < 20), and one in twenty of all lines also gets
      // an empty line after it (c < 5).
      text += c < 20 ? ".\r\n" : "\r\n";
      if (c < 5) text += "\r\n";
      lineLength = 0;
    } else {
      text += ' ';
    }
  }
  return text;
}

orvane::ReflowOptions Options(bool emailRules) {
  orvane::ReflowOptions o;
  o.emailRules = emailRules;
  o.atText = " chiocciola ";
  o.dotText = " punto ";
  return o;
}

void BM_ReflowInMemory(benchmark::State& state) {
  const std::string text = DisplayText(32 << 20);
  std::size_t written = 0;
  for (auto _ : state) {
    orvane::TextReflow reflow(Options(state.range(0) != 0), [&](std::string_view s) { written += s.size(); });
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      // The CR before the LF is dropped, so Line receives each line without its ending.
      const std::size_t end = i > start && text[i - 1] == '\r' ? i - 1 : i;
      reflow.Line(std::string_view(text).substr(start, end - start));
      start = i + 1;
    }
    reflow.Finish();
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Arg 0 runs without the e-mail rules and Arg 1 runs with them.
BENCHMARK(BM_ReflowInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReflowFile(benchmark::State& state) {
  // The process id keeps concurrent runs out of each other's folder.
  const std::string folder = std::filesystem::temp_directory_path() / ("orvane-reflow-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string text = DisplayText(64 << 20);
  // Binary mode writes the CR LF pairs exactly as generated.
  std::ofstream(folder + "/in.vtm", std::ios::binary) << text;
  for (auto _ : state) {
    const auto outcome = orvane::ReflowFile(folder + "/in.vtm", folder + "/out.vtm", Options(state.range(0) != 0),
                                            [](std::int64_t) { return true; });
    // Any outcome other than Done marks the benchmark as failed.
    if (outcome != orvane::ReflowOutcome::Done) state.SkipWithError("the reflow failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReflowFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
