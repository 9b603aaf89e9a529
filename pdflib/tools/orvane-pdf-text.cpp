// orvane-pdf-text <in.pdf> <page> <option> [password]
// Writes the text of one page of a PDF file as UTF-8 to standard output, the way the engine
// library reads it: the file opened for direct access, the page found in its page tree, the
// text taken with the option (0 plain text, 1 and 2 one line per shown string, 3 text runs and
// 4 words with their boxes). Exit status 0 when the page was found (its text may be empty),
// 1 when the file did not open (the reason on standard error), 2 when there is no such page,
// 3 for bad usage, 5 when the page's content cannot be read (nothing is written: an unreadable
// page is not an empty one).
//
// orvane-pdf-text --loaded <in.pdf> <page> <option> [password]
// The same through the whole-file loader the PDF window uses: the document loaded into memory
// with the password, the page selected, its text taken with the option (0 to 6). Exit status 0,
// 1 when the file did not load, 2 when there is no such page, 3 for bad usage, 4 when a
// password is needed, 5 when the page's content cannot be read.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/content/PagePicture.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/encoding/UnicodeConversion.h"
#include "pdflib/tools/LoadExitStatus.h"

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced: not a leak of
// this program's, in sanitizer builds.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

using namespace orvane::pdf;

namespace {

bool ParseInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

constexpr int kUnreadablePage = 5;

int UnreadablePage(int page) {
  std::fprintf(stderr, "page %d: %.*s\n", page, static_cast<int>(kUnreadablePageError.size()),
               kUnreadablePageError.data());
  return kUnreadablePage;
}

int WriteOut(const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int LoadedPageText(const std::string& file, int page, int option, const char* password) {
  TOndara0726 api;
  if (password) api.SetLoadPassword(password);
  if (const int status = LoadExitStatus(api.LoadDocumentFile(file), file, password ? password : ""); status != 0)
    return status;
  if (api.SetCurrentPage(page) != 1) {
    std::fprintf(stderr, "no such page: %d\n", page);
    return 2;
  }
  if (!api.CurrentDocument()->GetPageTree().CurrentPageReadable()) return UnreadablePage(page);
  std::string text;
  api.ExtractPageText(option, text);
  return WriteOut(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--loaded") {
    int page = 0;
    int option = 0;
    if ((argc != 5 && argc != 6) || !ParseInt(argv[3], page) || !ParseInt(argv[4], option)) {
      std::fprintf(stderr, "usage: orvane-pdf-text --loaded <in.pdf> <page> <option> [password]\n");
      return 3;
    }
    try {
      return LoadedPageText(argv[2], page, option, argc == 6 ? argv[5] : nullptr);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  int page = 0;
  int option = 0;
  if ((argc != 4 && argc != 5) || !ParseInt(argv[2], page) || !ParseInt(argv[3], option)) {
    std::fprintf(stderr, "usage: orvane-pdf-text <in.pdf> <page> <option> [password]\n");
    return 3;
  }
  try {
    TSmartPDFLink link(argv[1], true, argc == 5 ? argv[4] : "");
    if (!link.IsOkay()) return OpenProblemStatus(link.OpenProblem());
    TPDFIndRef* pageRef = link.Document()->FindPage(page);
    if (!pageRef) {
      std::fprintf(stderr, "no such page: %d\n", page);
      return 2;
    }
    TSmartPDFDocument& document = *link.Document();
    if (!PageContentReadable(document.GetPageDict(pageRef),
                             [&](TPDFObject* object) {
                               return PDFCast<TPDFIndRef>(object) ? document.LookupObject(object) : object;
                             }))
      return UnreadablePage(page);
    WideString text;
    document.GetPageText(pageRef, option, 0.7, 0, 1.0, text);
    return WriteOut(WideToUtf8(text));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
