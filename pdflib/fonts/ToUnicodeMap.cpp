#include "pdflib/fonts/ToUnicodeMap.h"

#include <cctype>
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

TPDFCMap ParseToUnicode(std::string_view text, bool& oneByteCodes) {
  oneByteCodes = false;
  // The code space: "<00> <FF>" after "begincodespacerange" is one byte wide.
  const std::size_t at = ODRPos("begincodespacerange", text);
  if (at > 0) {
    const std::size_t open = text.find('<', at - 1);
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
    if (close != std::string_view::npos) {
      std::size_t digits = 0;
      for (std::size_t i = open + 1; i < close; ++i)
        if (std::isxdigit(static_cast<unsigned char>(text[i]))) ++digits;
      oneByteCodes = digits > 0 && digits <= 2;
    }
  }
  return {};
}

bool ToUnicodeText(const TPDFCMap& map, std::uint32_t code, WideString& text) {
  for (const TPDFCMapEntry& e : map) {
    if (code < e.FirstCode || code > e.LastCode) continue;
    text = e.Text;
    if (!text.empty()) text.back() = static_cast<char16_t>(text.back() + (code - e.FirstCode));
    return true;
  }
  return false;
}

void ApplyToUnicodeTexts(const TPDFCMap& map, TPDFCharsetDisplay& texts) {
  WideString wide;
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (!ToUnicodeText(map, code, wide)) continue;
    std::string bytes;
    for (char16_t c : wide) bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
    texts[code] = bytes;
  }
}

void ApplyToUnicodeWide(const TPDFCMap& map, TPDFCharsetWide& texts) {
  WideString wide;
  for (std::uint32_t code = 0; code < 256; ++code)
    if (ToUnicodeText(map, code, wide)) texts[code] = wide;
}

}  // namespace orvane::pdf
