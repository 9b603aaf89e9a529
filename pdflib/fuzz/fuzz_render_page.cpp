// libFuzzer target: whole PDF bytes, page 1 drawn at 36 dpi and then read as word boxes, through
// the direct-access reader and the page tree, with the document's own font collection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/fuzz/PageRenderRuns.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  try {
    MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TSmartPDFReader reader(stream);
    std::string error;
    TPDFObject* pages = PageTreeRoot(reader, error);
    TPDFDictionary* page = pages ? FindPage(pages, 1) : nullptr;
    if (!page) return 0;
    TPDFFontCollection fonts;
    fonts.CreateRasterizers = true;
    fuzz::RenderAsPictureAndWords(fonts, page, {});
  } catch (const EPDFRenderError&) {
    // a page too large to draw, refused as documented
  }
  return 0;
}
