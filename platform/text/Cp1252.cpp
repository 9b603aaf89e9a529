/*
 * Converts between code page bytes and Unicode using one 256-entry table built at compile time.
 * Decoding looks each byte up in the table and emits UTF-16 or UTF-8. Encoding first decodes UTF-8
 * (with strict validation) or UTF-16 (with surrogate pairing) into code points. It then maps each
 * one back through UnicodeToCp1252, and hands the code points without a byte to a lacking
 * callback; by default that callback appends '?'.
 */
#include "platform/text/Cp1252.h"

#include <array>
#include <cstdint>

namespace orvane {
namespace {

// 0x80..0x9F are the code page's own; below and above they equal Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Starts from identity for all 256 bytes, then overwrites 0x80..0x9F from the 32-entry block, so
// each other byte maps to the code point of the same number.
constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHighControls[i];
  return table;
}

constexpr std::array<char16_t, 256> kToUnicode = MakeTable();

// Handles only up to three bytes because the table holds char16_t; e.g. 0xE8 gives 0xC0|3 = 0xC3
// and then 0x80|0x28 = 0xA8.
void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The default lacking callback, which ignores the code point.
void QuestionMark(std::string& out, char32_t) { out += '?'; }

void Append(std::string& out, char32_t code_point, Cp1252Lacking lacking) {
  const char byte = UnicodeToCp1252(code_point);
  // UnicodeToCp1252 answers '?' both for a real '?' and for a miss, so the code point check keeps
  // a genuine '?' from reaching lacking.
  if (byte == '?' && code_point != U'?') {
    lacking(out, code_point);
  } else {
    out += byte;
  }
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) { return kToUnicode[byte]; }

char UnicodeToCp1252(char32_t code_point) {
  // Other code points, including U+0080..U+009F, are found only by a linear search of the 32 block
  // entries.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<char>(code_point);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == code_point) return static_cast<char>(0x80 + i);
  return '?';
}

bool IsCp1252Lower(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || b == 0x83 || b == 0x9A || b == 0x9C || b == 0x9E || b == 0xB5 ||
         (b >= 0xDF && b != 0xF7);
}

bool IsCp1252Upper(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9F ||
         (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // An extra eighth is a guess at the multi-byte growth; the string still grows beyond it if
  // needed.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, kToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += kToUnicode[static_cast<unsigned char>(c)];
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) { return Utf8ToCp1252(utf8, QuestionMark); }

std::string Utf8ToCp1252(std::string_view utf8, Cp1252Lacking lacking) {
  std::string out;
  out.reserve(utf8.size());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
  while (i < n) {
    const unsigned char lead = byte_at(i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte, which rules out overlong forms,
    // surrogates and values beyond U+10FFFF in one place.
    int length = 0;
    // By default the second byte must be 0x80..0xBF; the narrowed bounds below reject 0xE0 below
    // 0xA0 and 0xF0 below 0x90 (overlong), 0xED above 0x9F (surrogates), and 0xF4 above 0x8F
    // (beyond U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Leads 0x80..0xC1 and 0xF5..0xFF fall through with length 0.
    if (length == 0) {  // a continuation byte without a lead, or a byte UTF-8 never uses
      out += '?';
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t code_point = lead & (0xFF >> (length + 1));
    std::size_t k = i + 1;
    bool complete = true;
    for (int part = 1; part < length; ++part, ++k) {
      if (k >= n) {
        complete = false;
        break;
      }
      const unsigned char b = byte_at(k);
      // Only the second byte uses the narrowed range; later bytes just have to be continuation
      // bytes.
      const bool fits = part == 1 ? (b >= low && b <= high) : IsContinuation(b);
      if (!fits) {
        complete = false;
        break;
      }
      code_point = (code_point << 6) | (b & 0x3F);
    }
    if (complete) {
      // Four-byte characters decode fully but have no byte, so they reach lacking.
      Append(out, code_point, lacking);
    } else {
      out += '?';
    }
    // A byte that broke a sequence is read again as a new lead; e.g. C3 C3 A8 gives '?' and then
    // resumes at the second C3, which decodes to 0xE8.
    i = k;  // an incomplete sequence resumes at the byte that broke it
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view utf16) { return Utf16ToCp1252(utf16, QuestionMark); }

std::string Utf16ToCp1252(std::u16string_view utf16, Cp1252Lacking lacking) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    // A high surrogate counts as a pair only when a low surrogate follows inside the string.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // a pair: outside the Basic Multilingual Plane, so never in the code page
      lacking(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // Skips the low surrogate that was just consumed.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';  // a lone surrogate is no character
    } else {
      Append(out, c, lacking);
    }
  }
  return out;
}

}  // namespace orvane
