/*
 * Writes one byte per UTF-16 unit; a character without a positive PDFDocCodeOf code becomes '?'.
 */
#include "app/pdf/PdfPassword.h"

#include "pdflib/encoding/PDFTextString.h"

namespace orvane {

std::string PdfPasswordBytes(std::u16string_view typed) {
  std::string bytes;
  bytes.reserve(typed.size());
  for (const char16_t c : typed) {
    const int code = pdf::PDFDocCodeOf(c);
    bytes += code > 0 ? static_cast<char>(code) : '?';
  }
  return bytes;
}

}  // namespace orvane
