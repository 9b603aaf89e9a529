/*
 * Converts between wide text and PDF text-string bytes. A 256-entry table, built once on first
 * use, gives the character of each PDFDocEncoding byte. Decoding reads bytes through that table.
 * Encoding searches it for each character's byte and falls back to UTF-16BE for the whole text
 * when any character has none.
 */
#include "pdflib/encoding/PDFTextString.h"

#include "pdflib/encoding/UnicodeConversion.h"

namespace orvane::pdf {
namespace {

// Starts from the identity map, so every byte not overridden below decodes to the character of the
// same value.
std::array<char16_t, 256> BuildTable() {
  std::array<char16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<char16_t>(i);
  t[0x16] = 0x0017;
  static const char16_t kAccents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (int i = 0; i < 8; ++i) t[static_cast<std::size_t>(0x18 + i)] = kAccents[i];
  t[0x7F] = t[0x9F] = t[0xAD] = 0xFFFD;
  static const char16_t kHigh[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                   0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                   0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                   0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (int i = 0; i < 31; ++i) t[static_cast<std::size_t>(0x80 + i)] = kHigh[i];
  t[0xA0] = 0x20AC;
  return t;
}

}  // namespace

const std::array<char16_t, 256>& PDFDocEncodingTable() {
  static const std::array<char16_t, 256> table = BuildTable();
  return table;
}

int PDFDocCodeOf(char16_t character) {
  const auto& table = PDFDocEncodingTable();
  // Tries the byte equal to the character's low byte first, so 'A' gives 0x41 at once; otherwise
  // all 256 entries are scanned.
  if (table[character & 0xFF] == character) return character & 0xFF;
  for (int i = 0; i < 256; ++i)
    if (table[static_cast<std::size_t>(i)] == character) return i;
  return -1;
}

std::string EncodePDFTextString(std::u16string_view wide, bool forceUnicode) {
  WideString text(UnwrapWideString(wide));
  if (text.empty()) return {};
  // One character without a code abandons the single-byte form, and the whole text goes out as
  // UTF-16BE; the two forms are never mixed.
  if (!forceUnicode) {
    std::string bytes;
    bytes.reserve(text.size());
    bool all = true;
    for (char16_t c : text) {
      int code = PDFDocCodeOf(c);
      if (code < 0) {
        all = false;
        break;
      }
      bytes += static_cast<char>(code);
    }
    if (all) return bytes;
  }
  WideString big;
  // The mark is written, so the result starts with the FE FF bytes that DecodePDFTextString checks
  // for.
  Utf16ToUtf16(text, big, kUtf16LE, kErrorReplace, kMarkWrite, kUtf16BE);
  std::string bytes;
  bytes.reserve(big.size() * 2);
  for (char16_t u : big) {
    // Units are already byte-swapped: their memory order is the big-endian byte order.
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

WideString DecodePDFTextString(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
    return DecodeUtf8OrUtf16BE(bytes);
  const auto& table = PDFDocEncodingTable();
  // Without the mark each byte gives exactly one character, so the output has as many characters
  // as the input has bytes.
  WideString out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
  return out;
}

}  // namespace orvane::pdf
