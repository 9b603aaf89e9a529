#pragma once
// The ranges of a font's ToUnicode map (or of a CMap embedded as a composite font's encoding):
// which Unicode text each character code reads as. The reader is a keyword scan, not a
// PostScript interpreter: text that does not follow the expected keywords gives an empty or
// partial map.
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/encoding/PDFEncodings.h"

namespace orvane::pdf {

struct TPDFCMapEntry {
  std::uint32_t FirstCode = 0;  // 0..0xFFFF
  std::uint32_t LastCode = 0;
  // The text of FirstCode; a later code of the range adds its distance to the last UTF-16 unit
  // only, so surrogate pairs and ligature texts stay whole.
  WideString Text;
};
using TPDFCMap = std::vector<TPDFCMapEntry>;

// The ranges of a ToUnicode or embedded CMap program, in text order, and whether its code
// space is one byte wide (its first code has two hexadecimal digits).
TPDFCMap ParseToUnicode(std::string_view text, bool& oneByteCodes);
// The text the first range holding code gives it; false when no range holds it.
bool ToUnicodeText(const TPDFCMap& map, std::uint32_t code, WideString& text);
// A Unicode text in code page 1252, one character for each UTF-16 unit ("?" when it has none).
std::string WindowsText(std::u16string_view wide);
// Replace the text of every one-byte code the map covers; the last range holding a code wins.
// The display texts take each UTF-16 unit as one code page 1252 character ("?" when it has none).
void ApplyToUnicodeTexts(const TPDFCMap& map, TPDFCharsetDisplay& texts);
void ApplyToUnicodeWide(const TPDFCMap& map, TPDFCharsetWide& texts);

}  // namespace orvane::pdf
