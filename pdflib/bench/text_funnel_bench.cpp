// 50,000 runs through the text collector and its word-box text; the goal is under 0.3 s per
// iteration. Word mode keeps every word a block of its own, the collector's hardest case.
#include <benchmark/benchmark.h>

#include "pdflib/text/TextFunnel.h"

using namespace orvane::pdf;

static void BM_Collect50000Runs(benchmark::State& state) {
  const bool wordMode = state.range(0) != 0;
  for (auto _ : state) {
    TPDFTextFunnel funnel;
    funnel.WordMode = wordMode;
    funnel.OriginCorner = 1;
    funnel.PageHeight = 30000;
    for (int i = 0; i < 50000; ++i) {
      // Ten words of two runs to a line, 2,500 lines one below the other.
      const int line = i / 20, column = i / 2 % 10;
      // Two runs per word: the second continues the first.
      const double x = 40 + 55.0 * column + (i % 2 ? 20.5 : 0);
      funnel.AddText({1, 0, 0, 1, 0, 0}, u"word", {5, 5, 5, 5}, 10, 20, 30000 - 12.0 * line, x, 10, "Helvetica",
                     column == 3 ? "#FF0000" : "#000000");
      if (column == 9 && i % 2) funnel.SetJoinNext(false);
    }
    benchmark::DoNotOptimize(funnel.GetText());
  }
}
BENCHMARK(BM_Collect50000Runs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
