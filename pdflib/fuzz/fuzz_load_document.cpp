// libFuzzer target: a whole file through the in-memory document. Loads the input (with the
// empty password, then with "user" when it asks for one), counts the pages, selects pages 1
// to 3 and reads each page's objects, resources and content streams. Then the same input
// through the API object: loaded, counted, pages 1 to 3 selected and their text taken plain
// and as word boxes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced; the page text
// finds installed fonts through it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr std::size_t kMaxDecoded = std::size_t{4} << 20;

void ThroughTheApiObject(MemoryStream& stream) {
  TOndara0726 api;
  stream.SetPosition(0);
  if (api.LoadDocumentStream(stream) != 1) return;
  const int count = api.CountPages();
  for (int n = 1; n <= 3 && n <= count; ++n) {
    if (api.SetCurrentPage(n) != 1) continue;
    std::string text;
    try {
      api.ExtractPageText(0, text);
      api.ExtractPageText(4, text);
    } catch (...) {
      // The renderer raises for a page it cannot draw; the program's worker catches that.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  ThroughTheApiObject(stream);
  TPDFDocument document;
  bool loaded = document.LoadFromFileStream(stream);
  if (!loaded && document.IsPasswordNeeded()) {
    document.LoadPassword = "user";
    loaded = document.LoadFromFileStream(stream);
  }
  if (!loaded) return 0;
  TPDFPageTree& tree = document.GetPageTree();
  const int count = tree.GetPageCount();
  for (int n = 1; n <= 3 && n <= count; ++n) {
    tree.SetCurrentPage(n);
    tree.LoadPageObjects();
    tree.GetPageResources();
    for (TPDFStream* content : tree.GetContentStreams()) content->Decode(kMaxDecoded);
    if (const TPDFIndRef* ref = tree.PageRefOfNumber(n)) tree.PageNumberOfRef(ref->RefObjNumber, ref->RefGenNumber);
  }
  document.GetDocumentID();
  return 0;
}
