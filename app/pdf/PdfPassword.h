#pragma once
// The bytes a typed PDF password stands for. The standard security handler of revisions 2 to 4
// compares passwords as PDFDocEncoding bytes, so a password typed with an accented letter must
// reach it in that 8-bit form, not as UTF-8.
#include <string>
#include <string_view>

namespace orvane {

// Each character's PDFDocEncoding byte; a character the encoding lacks becomes '?', which can
// match no password holding it.
std::string PdfPasswordBytes(std::u16string_view typed);

}  // namespace orvane
