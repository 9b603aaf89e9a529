/*
 * Byte and UTF-16 string helpers with 1-based positions; case folding touches only ASCII letters
 * and maps one unit to one unit, so folded copies keep the length and positions of their source,
 * which ReplaceImpl relies on.
 */
#include "pdflib/base/TextRoutines.h"

#include <algorithm>

namespace orvane::pdf {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char16_t UpperWide(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

template <class String, class View, class Upper>
String ReplaceImpl(View s, View old, View replacement, int flags, Upper upper) {
  // An empty old would match at every position and never advance, so s comes back unchanged.
  if (old.empty()) return String(s);
  String haystack(s), needle(old);
  // Because folding keeps positions, a hit in the folded copies sits at the same place in s; e.g.
  // s "aXbx", old "x", flags 3 gives hits at 1 and 3, and the pieces copied around them keep their
  // own case.
  if (flags & kIgnoreCase) {
    for (auto& c : haystack) c = upper(c);
    for (auto& c : needle) c = upper(c);
  }
  String out;
  std::size_t from = 0;
  while (true) {
    std::size_t hit = haystack.find(needle, from);
    if (hit == String::npos) break;
    out.append(s.substr(from, hit - from));
    out.append(replacement);
    // The search resumes after the matched text, so a replacement that contains old is never
    // searched again.
    from = hit + old.size();
    if (!(flags & kReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

}  // namespace

std::size_t ODRPos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  std::size_t p = s.find(sub);
  // The 0-based find result is shifted by one so that 0 is free to mean absent.
  return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t ODRPosW(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty()) return 0;
  std::size_t p = s.find(sub);
  return p == std::u16string_view::npos ? 0 : p + 1;
}

std::string ODRCopy(std::string_view s, std::ptrdiff_t start, std::ptrdiff_t count) {
  if (start < 1) start = 1;
  // For example "abcdef" from 2 for 3 gives "bcd"; a count running past the end is cut short by
  // substr.
  if (count <= 0 || static_cast<std::size_t>(start) > s.size()) return {};
  return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string ODRTrim(std::string_view s) {
  // Casting to unsigned keeps bytes of 128 and above, which a signed char would count as below the
  // blank.
  std::size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(i, n - i));
}

WideString ODRTrimSpacesW(std::u16string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == u' ') ++i;
  while (n > i && s[n - 1] == u' ') --n;
  return WideString(s.substr(i, n - i));
}

std::string ODRUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

int ODRCompareStr(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int ODRCompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(LowerAscii(a[i]));
    auto y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ODRStringReplace(std::string_view s, std::string_view old, std::string_view replacement, int flags) {
  return ReplaceImpl<std::string>(s, old, replacement, flags, UpperAscii);
}

WideString ODRWideStringReplace(std::u16string_view s, std::u16string_view old, std::u16string_view replacement,
                                int flags) {
  return ReplaceImpl<WideString>(s, old, replacement, flags, UpperWide);
}

std::string UniqueCopyStr(std::string_view s) { return std::string(s.begin(), s.end()); }

std::u16string_view UnwrapWideString(std::u16string_view s) {
  if (s.size() >= 2 && (s[0] >> 8) == 0xE7 && (s[1] >> 8) == 0xF8) {
    // E.g. low bytes 5 and 1 give a length of 5 + 256 = 261, cut down to what follows the two
    // units.
    std::size_t length = (s[0] & 0xFF) | ((s[1] & 0xFF) << 8);
    return s.substr(2, std::min(length, s.size() - 2));
  }
  return s;
}

}  // namespace orvane::pdf
