// orvane-pdf-render <in.pdf> <page> <dpi> <out.png|out.jpg> [password]
// Renders one page of a PDF file the way the program does: through the engine library
// libOrvane4.so beside this tool (p0, p4 with points, top-left corner and JPEG quality 75, p2),
// as JPEG when the output name ends in .jpg or .jpeg, else as PNG. Exit status 0, or 1 with the
// reason on stderr.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pdfengine/Orvane4Loader.h"

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced: not a leak of
// this program's, in sanitizer builds.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

bool EndsWith(std::string name, std::string_view tail) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return Fail("usage: orvane-pdf-render <in.pdf> <page> <dpi> <out.png|out.jpg> [password]");
  int page = 0;
  double dpi = 0;
  const std::string_view pageText(argv[2]), dpiText(argv[3]);
  if (std::from_chars(pageText.data(), pageText.data() + pageText.size(), page).ec != std::errc() || page < 1)
    return Fail("bad page number: " + std::string(pageText));
  if (std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi).ec != std::errc() ||
      !std::isfinite(dpi) || std::nearbyint(dpi) < 1 || dpi > 1e6)
    return Fail("bad resolution: " + std::string(dpiText));
  const std::string out = argv[4];
  const int option = EndsWith(out, ".jpg") || EndsWith(out, ".jpeg") ? 1 : 5;
  const char* password = argc == 6 ? argv[5] : "";

  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string library = (self.parent_path() / "libOrvane4.so").string();
  const Orvane4Loader engine(library);
  if (!engine.Loaded()) return Fail("cannot load the engine library: " + engine.Error);
  if (!engine.P0()) return Fail("the engine library could not be set up");
  engine.P4(0, 1, 75);
  const Orvane4Picture* picture = nullptr;
  const bool drawn = engine.P2(argv[1], password, static_cast<int32_t>(std::nearbyint(dpi)), page, option, &picture);
  int status = 0;
  if (!drawn || !picture || picture->size == 0) {
    status = Fail(std::string("no picture of page ") + std::string(pageText) + " of " + argv[1]);
  } else {
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(picture->data), static_cast<std::streamsize>(picture->size));
    if (!file.flush()) status = Fail("cannot write " + out);
  }
  engine.P1();
  return status;
}
