#pragma once
// PDF text strings: UTF-16BE after an FE FF mark, else PDFDocEncoding.
#include <array>
#include <string>
#include <string_view>

#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// The Unicode value of every PDFDocEncoding byte (built once, read-only afterwards).
const std::array<char16_t, 256>& PDFDocEncodingTable();

// The PDFDocEncoding byte of a character: its low byte when the table maps that byte to it,
// else the lowest byte that maps to it; -1 when none does.
int PDFDocCodeOf(char16_t character);

// The bytes of a PDF text string for a wide text (after UnwrapWideString): PDFDocEncoding when
// every character has a code and Unicode is not forced, else UTF-16BE with the FE FF mark.
// The empty text gives the empty string. Returns a new string.
std::string EncodePDFTextString(std::u16string_view wide, bool forceUnicode);

// The text of a PDF text string: bytes starting with FE FF as UTF-16BE (mark dropped), any
// other bytes one by one through PDFDocEncodingTable. Returns a new string.
WideString DecodePDFTextString(std::string_view bytes);

}  // namespace orvane::pdf
