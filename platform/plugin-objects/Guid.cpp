/*
 * Converts between the braced 38-character text form and a Guid's fields. Parse checks the length
 * and the fixed brace and dash positions before reading any digit, then fills each field through
 * ReadHex. ToString prints the fields back as upper-case hex.
 */
#include "platform/plugin-objects/Guid.h"

#include <cstdio>

namespace orvane::platform {
namespace {

// Reads digits hex characters from text[at] on, most significant first, so "4e5f" gives 0x4e5f.
// The caller keeps at + digits within text. Answers false at the first non-hex character.
bool ReadHex(std::string_view text, std::size_t at, int digits, std::uint64_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[at + static_cast<std::size_t>(i)];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    out = out * 16 + static_cast<std::uint64_t>(d);
  }
  return true;
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-' || text[37] != '}')
    return std::nullopt;
  Guid g;
  std::uint64_t v = 0;
  if (!ReadHex(text, 1, 8, v)) return std::nullopt;
  g.data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(text, 10, 4, v)) return std::nullopt;
  g.data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, 15, 4, v)) return std::nullopt;
  g.data3 = static_cast<std::uint16_t>(v);
  // Offsets of the eight data4 byte pairs: two before the dash at 24 and six after it.
  const std::size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytes[i], 2, v)) return std::nullopt;
    g.data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return g;
}

std::string Guid::ToString() const {
  char out[40];
  std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return out;
}

}  // namespace orvane::platform
