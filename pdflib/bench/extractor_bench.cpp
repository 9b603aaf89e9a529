// Plain text of generated content streams of 1,000 to 64,000 text lines through the text
// extractor, with a standard font: the time per line should stay flat (linear in the content),
// also for the page that ends in a long run of empty lines the clean-up must fold.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/Extractor.h"

using namespace orvane::pdf;

namespace {

std::string Content(int lines, bool blankTail) {
  std::string content = "BT /F1 10 Tf 12 TL 1 0 0 1 72 9000 Tm\n";
  for (int i = 0; i < lines; ++i) {
    content += "[(Quick brown fox) -300 (jumps over) -120 (the lazy dog,) -300 (line " + std::to_string(i) + ")] TJ T*\n";
    if (i % 10 == 9) content += "0 -6 Td (Paragraph end) Tj 0 -24 Td\n";
  }
  if (blankTail)
    for (int i = 0; i < lines; ++i) content += "T* ( ) Tj ";
  return content + "ET\n";
}

void BM_ExtractPlainText(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string content = Content(lines, state.range(1) != 0);
  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  objects[1] = pool.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  auto* resources = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Font << /F1 1 0 R >> >>"));
  TPDFFontCollection fonts;
  const TPDFObjectResolver resolve = [&](TPDFObject* r) -> TPDFObject* {
    auto* ref = PDFCast<TPDFIndRef>(r);
    auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
    return found == objects.end() ? nullptr : found->second;
  };
  fonts.OnResolveObject = resolve;
  WideString text;
  for (auto _ : state) {
    TPDFExtractor extractor(resources, &fonts);
    extractor.OnResolveObject = resolve;
    extractor.ExtractText(content, TPDFExtractor::kPlainText, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
}

}  // namespace

BENCHMARK(BM_ExtractPlainText)
    ->ArgsProduct({{1000, 4000, 16000, 64000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
