// libFuzzer target: a whole file through the in-memory document. Loads the input (with the
// empty password, then with "user" when it asks for one), counts the pages, selects pages 1
// to 3 and reads each page's objects, resources and content streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"

using namespace orvane::pdf;

namespace {

constexpr std::size_t kMaxDecoded = std::size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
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
