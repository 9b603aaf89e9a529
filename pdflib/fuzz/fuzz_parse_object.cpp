// libFuzzer target: PDF object text through the parser and the writer, and the text-string
// decoders over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdflib/objects/PDFStructure.h"
#include "pdflib/encoding/PDFTextString.h"
#include "pdflib/encoding/UnicodeConversion.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPDFStructure pool;
  std::size_t used = 0;
  TPDFObject* object = pool.ParseObject(text, used);
  if (!object || used > size) std::abort();

  // What the writer writes must read back to the same text.
  const std::string first = object->SaveToString();
  std::size_t usedAgain = 0;
  TPDFObject* again = pool.ParseObject(first, usedAgain);
  const std::string second = again->SaveToString();
  if (first != second) std::abort();

  if (auto* string = PDFCast<TPDFString>(object)) {
    const WideString wide = string->GetText();
    const std::string utf8 = WideToUtf8(wide);
    if (DecodeUtf8(utf8).size() > wide.size() * 2 + 1) std::abort();
    EncodePDFTextString(wide, false);
  }
  if (auto* dict = PDFCast<TPDFDictionary>(object)) {
    dict->GetInteger("Length", 0);
    dict->GetTypeName();
    object->ShiftObjNumbers(7);
    // Deleting every object that nothing holds must leave the rest writable.
    for (int i = pool.GetObjectCount() - 1; i >= 0; --i)
      if (pool.GetObject(i) != object) pool.DeleteObject(pool.GetObject(i));
    (void)object->SaveToString();
  }

  TPDFStructure::DecodeLiteralString(text);
  HexStringToBytes(text);
  DecodeUtf8OrUtf16BE(text);
  DecodePDFTextString(text);
  return 0;
}
