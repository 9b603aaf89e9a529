// Times one f0 conversion against one run of poppler's pdftotext command with the same
// options (raw order, no page breaks, quiet, Latin-1, CR LF) on the same document, and
// checks that both wrote the same bytes.
//   pdftotext_f0_speed_bench <document.pdf> [<work folder>]
// A long text document comes from tests/fixtures/make_fixtures.py --pages 300 <file>.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "pdftotext/PdfToTextExport.h"

// The process environment, handed to the spawned command so it runs with this program's PATH and
// variables.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs pdftotext, found through PATH, and waits for it. Answers -1 when it cannot be started or
// did not exit normally, otherwise its exit status. Each path is a separate argument, so no shell
// splits or expands it.
int RunPdftotext(const std::string& pdf, const std::string& text) {
  const char* argv[] = {"pdftotext", "-raw", "-nopgbrk", "-q", "-enc", "Latin1", "-eol", "dos",
                        pdf.c_str(), text.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane::pdftotext;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <document.pdf> [<work folder>]\n", argv[0]);
    return 2;
  }
  const std::string pdf = argv[1];
  // Defaults to /tmp; the trailing '/' added next lets the file names join by plain concatenation.
  std::string work = argc > 2 ? argv[2] : "/tmp";
  if (work.back() != '/') work += '/';
  const std::string ours = work + "f0-bench-f0.txt";
  const std::string theirs = work + "f0-bench-pdftotext.txt";

  void* library = dlopen(ORVANE1_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  auto f0 = library ? reinterpret_cast<F0Function>(dlsym(library, "f0")) : nullptr;
  if (!f0) {
    std::fprintf(stderr, "cannot load %s\n", ORVANE1_LIBRARY_PATH);
    return 1;
  }

  auto start = Clock::now();
  // Only the f0 call is timed, after the library is already loaded, while the command's time
  // includes starting its process.
  const int result = f0(kCallerCheck1, pdf.c_str(), kCallerCheck2, ours.c_str());
  const double f0Seconds = Seconds(Clock::now() - start);

  start = Clock::now();
  const int exitCode = RunPdftotext(pdf, theirs);
  const double commandSeconds = Seconds(Clock::now() - start);

  // A missing output file reads as an empty string, so a failed run prints a size of 0 and counts
  // as different text.
  const std::string a = ReadAll(ours);
  const std::string b = ReadAll(theirs);
  std::printf("f0:        %.3f s (result %d, %zu bytes)\n", f0Seconds, result, a.size());
  std::printf("pdftotext: %.3f s (exit %d, %zu bytes)\n", commandSeconds, exitCode, b.size());
  // Below 1 means f0 was faster; a zero command time prints 0 instead of dividing by it.
  std::printf("ratio f0 / pdftotext: %.2f\n", commandSeconds > 0 ? f0Seconds / commandSeconds : 0.0);
  std::printf("same text: %s\n", a == b ? "yes" : "no");
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  dlclose(library);
  // Exit code 0 only when both conversions succeeded and wrote identical bytes.
  return result == 0 && exitCode == 0 && a == b ? 0 : 1;
}
