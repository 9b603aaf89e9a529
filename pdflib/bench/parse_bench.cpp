// Throughput of ParseObject over a large body of generated object text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// About size bytes of dictionaries holding arrays, strings, names, numbers and references,
// shaped like the page and font dictionaries of real files.
std::string GenerateBody(std::size_t size) {
  // Fixed seed, so each run parses the same body.
  std::mt19937 rng(42);
  // Everything sits in one array, so a single ParseObject call reads the whole body.
  std::string body = "[\n";
  int n = 0;
  // The size check runs before each dictionary, so the body can end up to one dictionary plus "]"
  // past size.
  while (body.size() < size) {
    body += "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(++n) + " 0 R\n";
    body += "/Resources << /Font << /F1 12 0 R /F2 13 0 R >> /ProcSet [/PDF /Text /ImageB] >>\n";
    body += "/Annots [";
    for (int i = 0; i < 6; ++i) body += std::to_string(rng() % 100000) + " 0 R ";
    body += "]\n/Widths [";
    for (int i = 0; i < 24; ++i) body += std::to_string(rng() % 1000) + " ";
    body += "]\n/Matrix [0.001 0 0 0.001 -12.5 " + std::to_string(rng() % 1000) + ".25]\n";
    // Escaped parentheses and \n in the literal string, a hex string and a #20 name escape
    // exercise the parser's escape handling.
    body += "/Title (Chapter " + std::to_string(n) + ": a \\(short\\) title\\n) /ID <4F2A9C01B7E3D5F6>\n";
    body += "/Name#20Escaped true /Flag false /Nothing null >>\n";
  }
  body += "]";
  return body;
}

void BM_ParseObject(benchmark::State& state) {
  const std::string body = GenerateBody(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // A new pool is made each iteration, so each round starts from an empty structure.
    TPDFStructure pool;
    std::size_t used = 0;
    TPDFObject* object = pool.ParseObject(body, used);
    benchmark::DoNotOptimize(object);
    // A used count below the body size means parsing stopped early, so the run is flagged instead
    // of being timed as valid.
    if (used != body.size()) state.SkipWithError("the body did not parse completely");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ParseObject)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_WriteObject(benchmark::State& state) {
  const std::string body = GenerateBody(static_cast<std::size_t>(state.range(0)));
  TPDFStructure pool;
  // The body is parsed once, outside the loop, so only SaveToString is timed.
  TPDFObject* object = pool.StrToObject(body);
  std::size_t written = 0;
  for (auto _ : state) {
    std::string text = object->SaveToString();
    written = text.size();
    benchmark::DoNotOptimize(text);
  }
  // Counts the written text, which can differ in size from the parsed body.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_WriteObject)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
