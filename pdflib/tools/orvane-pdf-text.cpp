// orvane-pdf-text <in.pdf> <page> <option> [password]
// Writes the text of one page of a PDF file as UTF-8 to standard output, the way the engine
// library reads it: the file opened for direct access, the page found in its page tree, the
// text taken with the option (0 plain text, 1 and 2 one line per shown string, 3 text runs and
// 4 words with their boxes). Exit status 0 when the page was found (its text may be empty),
// 1 when the file did not open (the reason on standard error), 2 when there is no such page,
// 3 for bad usage.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/encoding/UnicodeConversion.h"

using namespace orvane::pdf;

namespace {

bool ParseInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  int page = 0;
  int option = 0;
  if ((argc != 4 && argc != 5) || !ParseInt(argv[2], page) || !ParseInt(argv[3], option)) {
    std::fprintf(stderr, "usage: orvane-pdf-text <in.pdf> <page> <option> [password]\n");
    return 3;
  }
  try {
    TSmartPDFLink link(argv[1], true, argc == 5 ? argv[4] : "");
    if (!link.IsOkay()) {
      std::fprintf(stderr, "%s\n",
                   link.OpenProblem().empty() ? "the file's encryption is not supported" : link.OpenProblem().c_str());
      return 1;
    }
    TPDFIndRef* pageRef = link.Document()->FindPage(page);
    if (!pageRef) {
      std::fprintf(stderr, "no such page: %d\n", page);
      return 2;
    }
    WideString text;
    link.Document()->GetPageText(pageRef, option, 0.7, 0, 1.0, text);
    const std::string utf8 = WideToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
