#pragma once
// The bounds of a PDF conversion. PdfToText (Converters.h) runs the converter library in
// the helper program orvane-pdftotext, which it ends when the user cancels or when a
// bound is passed, so that no document can hold the program.
#include <cstdint>
#include <string>

#include "platform/office/Office.h"

namespace orvane {

struct PdfConversionLimits {
  int timeoutMs;              // the whole conversion, as long as an office conversion may take
  std::int64_t maxTextBytes;  // the converter's raw text; far beyond any real document's
};

inline constexpr PdfConversionLimits kPdfConversionLimits{platform::kOfficeTimeoutMs, std::int64_t{256} << 20};

// PdfToText within the given bounds: past either of them the conversion fails with the
// text for an unreadable document.
void PdfToText(const std::string& source, const std::string& destination, std::string& error,
               const PdfConversionLimits& limits);

}  // namespace orvane
