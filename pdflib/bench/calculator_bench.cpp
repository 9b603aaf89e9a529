// A PostScript calculator function of 20 operators, read once and evaluated over and over;
// the goal is at least 1,000,000 evaluations per second (items_per_second).
#include <benchmark/benchmark.h>

#include "pdflib/color/PDFFunction.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

static void BM_Calculator20Operators(benchmark::State& state) {
  TPDFStructure pool;
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>"));
  auto* stream = pool.NewStreamFromDict(
      "{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse dup dup mul exch 0.3 mul add 1 index sqrt "
      "2 copy add 3 1 roll sub abs 0.25 mul exch 0.5 mul 0 exch }",
      dict);
  auto function = CreatePDFFunction(stream);
  TPDFDoubleArray in{0.3}, out;
  double x = 0;
  for (auto _ : state) {
    in[0] = x;
    function->Evaluate(in, out);
    benchmark::DoNotOptimize(out.data());
    x += 0.0001;
    if (x > 1) x = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Calculator20Operators);

BENCHMARK_MAIN();
