#include "speech/SpeechText.h"

#include "platform/text/Cp1252.h"

namespace orvane::speech {

std::wstring Cp1252ToSpeechText(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(c));
    // C0 and C1 controls; the bytes the code page leaves undefined stand for C1 controls.
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) u = ' ';
    wide.push_back(static_cast<wchar_t>(u));
  }
  return wide;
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
