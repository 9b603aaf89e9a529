// libFuzzer target: a whole file through the direct-access reader, as the engine library opens
// it for each request: the link (password check included), then pages 1 to 3 found in the page
// tree and their text taken as plain text and as word boxes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/crypt/AES128.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced; pages without
// embedded fonts find installed ones through it, so that allocation is not this target's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  const std::unique_ptr<TSmartPDFLink> link = TSmartPDFLink::CreateFromStream(stream, "");
  if (!link->IsOkay()) return 0;
  TSmartPDFDocument& document = *link->Document();
  for (std::int32_t page = 1; page <= 3; ++page) {
    TPDFIndRef* ref = document.FindPage(page);
    if (!ref) continue;
    document.IsPageRef(ref);
    for (std::int32_t option : {0, 4}) {
      WideString text;
      try {
        document.GetPageText(ref, option, 0.7, 0, 1.0, text);
      } catch (const EAESEmptyKey&) {
        // The one exception the library raises for itself (AES with an empty key) reaches the
        // engine's guard, as here.
      }
    }
  }
  return 0;
}
