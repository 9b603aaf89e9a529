#pragma once
// Small helpers over 8-bit (code page 1252) strings with the 1-based positions the
// program's text routines are written in. Position 0 means "not found". Part of the text
// base, in namespace orvane like the rest of it (see Cp1252.h).
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Characters at or below a blank (controls and the blank itself) are trimmed.
inline bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsTrimmable(s[i])) ++i;
  return std::string(s.substr(i));
}

inline std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsTrimmable(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

inline std::string Trim(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && IsTrimmable(s[i])) ++i;
  while (n > i && IsTrimmable(s[n - 1])) --n;
  return std::string(s.substr(i, n - i));
}

// 1-based position of the first occurrence of needle in s at or after position from, 0 when absent.
inline std::size_t Pos(std::string_view needle, std::string_view s, std::size_t from = 1) {
  if (from == 0) from = 1;
  if (from > s.size() + 1) return 0;
  std::size_t p = s.find(needle, from - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Count characters starting at 1-based position index; out-of-range parts are clipped.
inline std::string Copy(std::string_view s, std::ptrdiff_t index, std::ptrdiff_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return {};
  return std::string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

// ASCII case mapping only, as the program's switches and extensions are compared.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

inline std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
inline bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace orvane
