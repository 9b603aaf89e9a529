// Loading a generated 1,000-page PDF whole into a document, counting its pages and selecting
// page 1 (what a PDF window does when it opens a file), beside `qpdf --show-npages` on the same
// file in the same run. Two forms of the file: a classic cross-reference table, and object
// streams with a cross-reference stream. The files stay in the temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/filters/Flate.h"

using namespace orvane::pdf;

namespace {

constexpr int kPages = 1000;
constexpr int kPagesPerNode = 100;
// With 1,000 pages and 100 per node the tree has 10 intermediate nodes, objects 3 to 12.
constexpr int kNodes = kPages / kPagesPerNode;

// Objects: 1 catalog, 2 root /Pages, 3.. the intermediate nodes, then for each page its
// dictionary and its content stream, then a font.
int NodeNumber(int node) { return 3 + node; }
// Page p has its dictionary at 13 + 2p and its content stream right after it; the font is 2013,
// the last object.
int PageNumber(int page) { return 3 + kNodes + 2 * page; }
int FontNumber() { return 3 + kNodes + 2 * kPages; }

std::string Body(int n) {
  if (n == 1) return "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  if (n == 2) {
    for (int node = 0; node < kNodes; ++node) kids += std::to_string(NodeNumber(node)) + " 0 R ";
    return "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] /MediaBox [0 0 612 792] >>";
  }
  // Numbers 3 to 12 are intermediate nodes; node k lists pages 100k to 100k + 99.
  if (n < PageNumber(0)) {
    const int node = n - 3;
    for (int i = 0; i < kPagesPerNode; ++i) kids += std::to_string(PageNumber(node * kPagesPerNode + i)) + " 0 R ";
    return "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(kPagesPerNode) + " /Kids [" + kids + "] >>";
  }
  if (n == FontNumber()) return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Even offsets from object 13 are page dictionaries, odd ones their content streams; e.g. object
  // 2000 is offset 1987, the stream of page index 993.
  const int page = (n - PageNumber(0)) / 2;
  if ((n - PageNumber(0)) % 2 == 0)
    return "<< /Type /Page /Parent " + std::to_string(NodeNumber(page / kPagesPerNode)) + " 0 R /Contents " +
           std::to_string(n + 1) + " 0 R /Resources << /Font << /F1 " + std::to_string(FontNumber()) + " 0 R >> >> >>";
  // Page index 0 prints "Page 1 of the document", the text LoadCountFirstPage looks for.
  const std::string text = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(page + 1) + " of the document) Tj ET";
  return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

bool IsStream(int n) { return n >= PageNumber(0) && n < FontNumber() && (n - PageNumber(0)) % 2 == 1; }

std::string ClassicFile() {
  std::string data = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // Indexed by object number; slot 0 stays unused as object 0 is the free-list head.
  std::vector<std::size_t> offsets(static_cast<std::size_t>(FontNumber()) + 1);
  for (int n = 1; n <= FontNumber(); ++n) {
    offsets[static_cast<std::size_t>(n)] = data.size();
    data += std::to_string(n) + " 0 obj\n" + Body(n) + "\nendobj\n";
  }
  const std::size_t xref = data.size();
  data += "xref\n0 " + std::to_string(FontNumber() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (int n = 1; n <= FontNumber(); ++n) {
    // Every entry is 20 bytes: ten offset digits, space, five generation digits, space, n, space,
    // line feed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[static_cast<std::size_t>(n)]);
    data += line;
  }
  data += "trailer\n<< /Size " + std::to_string(FontNumber() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return data;
}

// Every object that is no stream goes into object streams of 100; streams stay outside.
std::string XRefStreamFile() {
  std::string data = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const int objects = FontNumber();
  std::vector<std::string> rows(static_cast<std::size_t>(objects) + 1);
  const auto row = benchfiles::XRefRow;
  rows[0] = row(0, 0, 65535);
  std::vector<int> packed;
  for (int n = 1; n <= objects; ++n) {
    if (IsStream(n)) {
      // The offset is taken before the object is appended, so it points at its "n 0 obj" line.
      rows[static_cast<std::size_t>(n)] = row(1, data.size(), 0);
      data += std::to_string(n) + " 0 obj\n" + Body(n) + "\nendobj\n";
    } else {
      // 1,013 objects are packed (the 12 of the tree head, 1,000 page dictionaries and the font),
      // filling ten object streams of 100 and one of 13.
      packed.push_back(n);
    }
  }
  int next = objects + 1;
  std::vector<std::string> streamRows;
  for (std::size_t start = 0; start < packed.size(); start += 100) {
    std::string header;
    std::string body;
    const int streamNumber = next++;
    for (std::size_t i = start; i < packed.size() && i < start + 100; ++i) {
      const int n = packed[i];
      // Offsets are counted from the start of body, which is where /First, the header length,
      // points.
      header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += Body(n) + "\n";
      // A type 2 row names the object stream and the object's index inside it.
      rows[static_cast<std::size_t>(n)] = row(2, static_cast<std::uint64_t>(streamNumber), static_cast<int>(i - start));
    }
    const std::string deflated = DeflateString(header + body);
    streamRows.push_back(row(1, data.size(), 0));
    data += std::to_string(streamNumber) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(std::min<std::size_t>(100, packed.size() - start)) +
            " /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
            std::to_string(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream\nendobj\n";
  }
  const int xrefNumber = next;
  const std::size_t xref = data.size();
  // Object streams take 2014 to 2024 and the xref stream 2025, so joining rows, then stream rows,
  // then its own row keeps rows in number order, 2026 in all, matching the /Size the tail writes.
  std::string all;
  for (const std::string& r : rows) all += r;
  for (const std::string& r : streamRows) all += r;
  all += row(1, xref, 0);
  return data + benchfiles::XRefStreamTail(xrefNumber, xref, all);
}

// An existing file of that name is used as it stands; only a missing one is generated.
std::string ClassicPath() { return benchfiles::WriteOnce("orvane-document-bench-classic.pdf", ClassicFile); }
std::string XRefStreamPath() { return benchfiles::WriteOnce("orvane-document-bench-xrefstream.pdf", XRefStreamFile); }

void LoadCountFirstPage(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // Mode 0 opens the existing file; each iteration opens and loads it afresh, so the whole load
    // is timed.
    TOndaraWideFileStream file(path, 0);
    TPDFDocument document;
    if (!document.LoadFromFileStream(file)) {
      state.SkipWithError("not loaded");
      return;
    }
    TPDFPageTree& tree = document.GetPageTree();
    const int count = tree.GetPageCount();
    tree.SetCurrentPage(1);
    std::string text;
    for (TPDFStream* content : tree.GetContentStreams()) text += content->Decode();
    // A wrong count or a first page without its text marks the benchmark as failed instead of
    // timing it.
    if (count != kPages || text.find("(Page 1 of") == std::string::npos) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(text);
  }
}

void Qpdf(benchmark::State& state, const std::string& path) {
  // qpdf is looked up on PATH each iteration, so its times include starting the process.
  for (auto _ : state)
    if (!benchfiles::RunQuiet({"qpdf", "--show-npages", path}, true)) state.SkipWithError("qpdf did not run");
}

void BM_LoadClassic(benchmark::State& state) { LoadCountFirstPage(state, ClassicPath()); }
void BM_LoadXRefStream(benchmark::State& state) { LoadCountFirstPage(state, XRefStreamPath()); }
void BM_QpdfClassic(benchmark::State& state) { Qpdf(state, ClassicPath()); }
void BM_QpdfXRefStream(benchmark::State& state) { Qpdf(state, XRefStreamPath()); }

}  // namespace

// Registration order puts each load beside the qpdf run on the same file.
BENCHMARK(BM_LoadClassic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfClassic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXRefStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfXRefStream)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
