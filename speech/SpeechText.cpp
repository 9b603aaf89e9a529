#include "speech/SpeechText.h"

namespace orvane::speech {
namespace {

// Unicode characters of the bytes 0x80..0x9F; 0 marks the bytes the code page leaves
// undefined.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

}  // namespace

std::wstring Cp1252ToSpeechText(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t u = ToUnicode(byte);
    if (u == 0 || u < 0x20 || u == 0x7F) u = ' ';
    wide.push_back(static_cast<wchar_t>(u));
  }
  return wide;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (lead > 0xF4) extra = -1;
    char32_t cp = extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    std::size_t j = i + 1;
    bool ok = extra > 0;
    for (int k = 0; ok && k < extra; ++k, ++j) {
      if (j >= utf8.size() || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))) {
      ok = false;
    }
    if (!ok) {
      out.push_back('?');
      i = j > i + 1 ? j : i + 1;
      continue;
    }
    char mapped = '?';
    if (cp >= 0xA0 && cp <= 0xFF) {
      mapped = static_cast<char>(cp);
    } else {
      for (int b = 0; b < 32; ++b) {
        if (kHighControls[b] != 0 && kHighControls[b] == cp) mapped = static_cast<char>(0x80 + b);
      }
    }
    out.push_back(mapped);
    i = j;
  }
  return out;
}

bool IsWordByte(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  switch (byte) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
  }
}

std::int32_t WordOffsetMapper::Map(int text_position) {
  if (text_.empty()) return -1;
  const auto size = static_cast<std::int64_t>(text_.size());
  std::int64_t at = static_cast<std::int64_t>(text_position) - 1;
  if (at < 0) at = 0;
  if (at >= size) return -1;
  auto byte = [&](std::int64_t i) { return static_cast<unsigned char>(text_[static_cast<std::size_t>(i)]); };
  if (IsWordByte(byte(at))) {
    while (at > 0 && IsWordByte(byte(at - 1))) --at;
  } else {
    std::int64_t next = at;
    while (next < size && !IsWordByte(byte(next))) ++next;
    // A report on a run of symbols with no word after it ("...", a lone dash) stays where
    // the synthesiser put it, at the first character it spoke.
    if (next < size) at = next;
  }
  if (at <= last_) return -1;
  last_ = at;
  return static_cast<std::int32_t>(at);
}

}  // namespace orvane::speech
