// libFuzzer target: the input is a page's content stream, read by the text extractor in each of
// its modes. The page's resources hold a simple font, a composite font with two-byte codes and
// a ToUnicode map, a font that refers to itself and a reference to nothing.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/Extractor.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  objects[1] = pool.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  objects[2] = pool.StrToObject("<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H"
                                " /DescendantFonts [3 0 R] /ToUnicode 4 0 R >>");
  objects[3] = pool.StrToObject("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /DW 500 /W [32 [250] 65 70 600]"
                                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  objects[4] = pool.NewStream("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
                              " 1 beginbfrange <0020> <007E> <0020> endbfrange endcmap", false);
  objects[5] = pool.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont 5 0 R /FirstChar 30 /Widths 5 0 R >>");
  objects[6] = pool.StrToObject("<< /F1 1 0 R /F2 2 0 R /F3 5 0 R /F4 9 0 R /F5 6 0 R >>");
  auto* resources = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Font 6 0 R >>"));

  TPDFFontCollection fonts;
  auto resolve = [&](TPDFObject* r) -> TPDFObject* {
    auto* ref = PDFCast<TPDFIndRef>(r);
    auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
    return found == objects.end() ? nullptr : found->second;
  };
  fonts.OnResolveObject = resolve;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  for (const int option : {TPDFExtractor::kPlainText, TPDFExtractor::kStringLines, 1}) {
    TPDFExtractor extractor(resources, &fonts);
    extractor.OnResolveObject = resolve;
    WideString text;
    extractor.ExtractText(content, option, text);
  }
  return 0;
}
