// orvane-pdftotext: one PDF-to-text conversion through libOrvane1.so, in a process the
// main program can end at any moment (ConverterProgram.h).
#include <dlfcn.h>
#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "pdftotext/ConverterProgram.h"
#include "pdftotext/PdfToTextExport.h"

using namespace orvane::pdftotext;

int main(int argc, char** argv) {
  if (argc != 5) return kBadArguments;
  std::int64_t maxBytes = 0;
  const char* bound = argv[4];
  const auto [end, ec] = std::from_chars(bound, bound + std::strlen(bound), maxBytes);
  if (ec != std::errc() || *end != '\0' || maxBytes <= 0) return kBadArguments;

  // Past the bound the text's write raises SIGXFSZ, whose default ends the process; no
  // core file is left behind.
  std::signal(SIGXFSZ, SIG_DFL);
  const rlimit size{static_cast<rlim_t>(maxBytes), static_cast<rlim_t>(maxBytes)};
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_FSIZE, &size) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) return kBadArguments;

  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) return kLibraryMissing;
  const auto f0 = reinterpret_cast<F0Function>(dlsym(library, "f0"));
  if (!f0) return kLibraryMissing;
  const std::int32_t answer = f0(kCallerCheck1, argv[2], kCallerCheck2, argv[3]);
  // An exit code keeps eight bits: an answer f0 does not give must not pass for 0.
  return answer >= kConverted && answer <= kRefused ? answer : kRefused;
}
