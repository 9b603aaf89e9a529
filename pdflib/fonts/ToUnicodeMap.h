#pragma once
// The ranges of a font's ToUnicode map. Reading ToUnicode programs is not built yet: the parser
// answers an empty map, and only the width of the code space is read.
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/encoding/PDFEncodings.h"

namespace orvane::pdf {

struct TPDFCMapEntry {
  std::uint32_t FirstCode = 0;
  std::uint32_t LastCode = 0;
  WideString Text;  // the text of FirstCode; later codes add their distance to the last unit
};
using TPDFCMap = std::vector<TPDFCMapEntry>;

// The ranges of a ToUnicode or embedded CMap program, and whether its code space is one byte
// wide (from the first code of its first codespace range).
TPDFCMap ParseToUnicode(std::string_view text, bool& oneByteCodes);
// The text the map gives code; false when no range holds it.
bool ToUnicodeText(const TPDFCMap& map, std::uint32_t code, WideString& text);
// Replace the text of every one-byte code the map covers.
void ApplyToUnicodeTexts(const TPDFCMap& map, TPDFCharsetDisplay& texts);
void ApplyToUnicodeWide(const TPDFCMap& map, TPDFCharsetWide& texts);

}  // namespace orvane::pdf
