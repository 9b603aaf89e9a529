#pragma once
// A 128-bit class or interface id, written "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in the
// registry and in the plug-ins' sources.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  bool operator==(const Guid&) const = default;
  auto operator<=>(const Guid&) const = default;

  // Parses the braced form, hex digits in either case. Anything else gives nothing.
  static std::optional<Guid> Parse(std::string_view text);
  // The braced form in upper case, as the registry keeps it.
  std::string ToString() const;
};

// The id written as a literal in a header; a malformed literal stops the compile.
consteval Guid MakeGuid(const char (&text)[39]) {
  auto hex = [&](int at, int digits) {
    std::uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text[at + i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) throw "not a hex digit";
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
  };
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' || text[37] != '}')
    throw "not a braced id";
  Guid g;
  g.data1 = static_cast<std::uint32_t>(hex(1, 8));
  g.data2 = static_cast<std::uint16_t>(hex(10, 4));
  g.data3 = static_cast<std::uint16_t>(hex(15, 4));
  g.data4[0] = static_cast<std::uint8_t>(hex(20, 2));
  g.data4[1] = static_cast<std::uint8_t>(hex(22, 2));
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
  return g;
}

}  // namespace orvane::platform
