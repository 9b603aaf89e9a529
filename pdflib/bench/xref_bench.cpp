// Opening a generated PDF of 200,000 objects and fetching every object, once with a classic
// table and once with object streams and a cross-reference stream. The files are left in the
// temporary folder (their paths are printed) so that other readers can be timed on them, e.g.
//   time (qpdf --show-xref FILE >/dev/null; qpdf --check FILE >/dev/null)
//
// `pdflib_xref_bench --memory` compares peak memory instead: for each file it runs our open and
// fetch-all and `mutool show -o /dev/null FILE grep` (which loads and prints every object) each
// in a child of its own, and prints the children's peak resident sizes side by side. mutool
// comes with Debian's mupdf-tools (apt-get install mupdf-tools); without it only ours is shown.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/file/SmartPDFReader.h"

using namespace orvane::pdf;

namespace {

constexpr int kObjects = 200000;
constexpr int kPerObjectStream = 100;

// Object n's text: a small dictionary with a reference, a number and a string, like the
// annotation, font and page dictionaries that make up most of a large file.
std::string Body(int n) {
  if (n == 1) return "<< /Type /Catalog /Pages 2 0 R >>";
  if (n == 2) return "<< /Type /Pages /Kids [] /Count 0 >>";
  return "<< /Type /Annot /Subtype /Link /Rect [0 0 " + std::to_string(n % 600) + " 20] /P " +
         std::to_string(n > 1 ? n - 1 : 1) + " 0 R /Contents (object " + std::to_string(n) + ") >>";
}

std::string ClassicFile() {
  std::string data = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(kObjects + 1);
  for (int n = 1; n <= kObjects; ++n) {
    offsets[static_cast<std::size_t>(n)] = data.size();
    data += std::to_string(n) + " 0 obj\n" + Body(n) + "\nendobj\n";
  }
  const std::size_t xref = data.size();
  data += "xref\n0 " + std::to_string(kObjects + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (int n = 1; n <= kObjects; ++n) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[static_cast<std::size_t>(n)]);
    data += line;
  }
  data += "trailer\n<< /Size " + std::to_string(kObjects + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return data;
}

// Objects 1..kObjects in object streams numbered from kObjects + 1, then the cross-reference
// stream.
std::string ObjectStreamFile() {
  std::string data = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::string rows;
  auto row = [&rows](int type, std::uint64_t f2, int f3) { rows += benchfiles::XRefRow(type, f2, f3); };
  row(0, 0, 65535);
  const int streams = kObjects / kPerObjectStream;
  for (int n = 1; n <= kObjects; ++n) row(2, static_cast<std::uint64_t>(kObjects + 1 + (n - 1) / kPerObjectStream), (n - 1) % kPerObjectStream);
  for (int s = 0; s < streams; ++s) {
    std::string header;
    std::string body;
    for (int i = 0; i < kPerObjectStream; ++i) {
      const int n = s * kPerObjectStream + i + 1;
      header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += Body(n) + "\n";
    }
    const std::string packed = DeflateString(header + body);
    row(1, data.size(), 0);
    data += std::to_string(kObjects + 1 + s) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(kPerObjectStream) +
            " /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
            std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
  }
  const int xrefNumber = kObjects + 1 + streams;
  const std::size_t xref = data.size();
  row(1, xref, 0);
  return data + benchfiles::XRefStreamTail(xrefNumber, xref, rows);
}

// Opens path and fetches every object once, letting each go; answers the objects found, or
// -1 when the file does not open.
std::int64_t FetchAll(const std::string& path) {
  TOndaraWideFileStream file(path, 0);
  TSmartPDFReader reader(file);
  if (reader.GetStatus() != TSmartPDFReader::kStatusOpened) return -1;
  std::int64_t fetched = 0;
  for (std::int32_t n = 1; n <= reader.GetObjectCount(); ++n)
    if (reader.GetObject(n)) ++fetched;
  return fetched;
}

void OpenAndFetchAll(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const std::int64_t fetched = FetchAll(path);
    if (fetched < 0) state.SkipWithError("not opened");
    if (fetched < kObjects) state.SkipWithError("objects missing");
    benchmark::DoNotOptimize(fetched);
    state.counters["objects"] = static_cast<double>(fetched);
  }
}

std::string ClassicPath() { return benchfiles::WriteOnce("orvane-xref-bench-classic.pdf", ClassicFile); }
std::string ObjectStreamPath() { return benchfiles::WriteOnce("orvane-xref-bench-objstm.pdf", ObjectStreamFile); }

void BM_ClassicTable(benchmark::State& state) { OpenAndFetchAll(state, ClassicPath()); }
void BM_ObjectStreams(benchmark::State& state) { OpenAndFetchAll(state, ObjectStreamPath()); }

// Runs argv in a child with standard output and error sent to /dev/null (looked up on PATH when
// search is set) and answers its peak resident size in KiB, or -1 when it could not start or
// did not exit with 0. The measuring process itself stays small, so that little of its own
// memory is counted in a child's peak.
long PeakKiB(std::vector<std::string> args, bool search) {
  rusage usage{};
  return benchfiles::RunQuiet(std::move(args), search, &usage) ? usage.ru_maxrss : -1;
}

int CompareMemory(const std::string& self) {
  if (PeakKiB({self, "--write-files"}, false) < 0) return 1;
  std::printf("%-10s %14s %14s %8s\n", "file", "ours KiB", "mutool KiB", "ratio");
  for (const auto& [label, path] : {std::pair{"classic", ClassicPath()}, std::pair{"objstm", ObjectStreamPath()}}) {
    const long ours = PeakKiB({self, "--fetch-all", path}, false);
    const long mutool = PeakKiB({"mutool", "show", "-o", "/dev/null", path, "grep"}, true);
    if (mutool > 0)
      std::printf("%-10s %14ld %14ld %8.2f\n", label, ours, mutool, static_cast<double>(ours) / static_cast<double>(mutool));
    else
      std::printf("%-10s %14ld %14s\n", label, ours, "(no mutool)");
    if (ours < 0) return 1;
  }
  return 0;
}

}  // namespace

BENCHMARK(BM_ClassicTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectStreams)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return CompareMemory("/proc/self/exe");
  if (argc == 2 && std::strcmp(argv[1], "--write-files") == 0) {
    ClassicPath();
    ObjectStreamPath();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--fetch-all") == 0) return FetchAll(argv[2]) >= kObjects ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
