#include "pdflib/base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvane::pdf {
namespace {

std::string_view TrimView(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(i, n - i);
}

// Parses an optionally signed integer of type T in decimal, or hexadecimal after '$' (wrapping
// into T's width, at most as many digits as T holds).
template <class T, class U>
bool ParseInteger(std::string_view s, T& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  if (s[0] == '$') {
    s.remove_prefix(1);
    if (s.empty() || s.size() > sizeof(U) * 2) return false;
    U value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    if (negative) value = static_cast<U>(U(0) - value);
    out = static_cast<T>(value);
    return true;
  }
  if (s[0] < '0' || s[0] > '9') return false;
  U magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  constexpr U kMax = static_cast<U>(std::numeric_limits<T>::max());
  if (negative) {
    if (magnitude > kMax + 1) return false;
    out = magnitude == kMax + 1 ? std::numeric_limits<T>::min() : -static_cast<T>(magnitude);
  } else {
    if (magnitude > kMax) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

// The parts of the fixed-point text of x, which point into the caller's scratch.
struct FixedParts {
  bool negative = false;  // written with a sign
  std::string_view intPart, fractionPart;
};

constexpr std::size_t kFixedScratch = 720;

// Fixed-point text of x: at most maxDecimals and at least minDecimals decimals, halves rounded
// away from zero on the shortest decimal form of x. The integer part is "0" for a value below
// one, or empty when minIntDigits is 0 and there is a fraction.
FixedParts FixedPartsOf(double x, int maxDecimals, int minDecimals, int minIntDigits, char (&all)[kFixedScratch]) {
  if (!std::isfinite(x)) x = 0;
  if (maxDecimals < 0) maxDecimals = 0;
  if (maxDecimals > 40) maxDecimals = 40;
  if (minDecimals > maxDecimals) minDecimals = maxDecimals;
  const bool negative = std::signbit(x);
  // Page text writes every glyph's position through here. Scaled by its decimals, a value
  // that stands clear of a half rounds alike from x and from x's shortest decimal form, whose
  // distance from x is below one unit of the last place: it is rounded as an integer, without
  // the decimal form. The margin is many such units of any value this path takes.
  static constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static constexpr double kLargest = 0x1p40, kMargin = 0x1p-8;
  if (minDecimals <= 0 && maxDecimals <= 9) {
    const double scaled = std::fabs(x) * kScales[maxDecimals];
    const double part = scaled - std::floor(scaled);
    if (scaled < kLargest && std::fabs(part - 0.5) > kMargin) {
      std::uint64_t n = static_cast<std::uint64_t>(scaled + 0.5);
      int decimals = maxDecimals;
      for (; decimals > 0 && n % 10 == 0; --decimals) n /= 10;  // no trailing zeros
      std::uint64_t unit = 1;
      for (int i = 0; i < decimals; ++i) unit *= 10;
      const std::uint64_t whole = n / unit;
      std::uint64_t fraction = n % unit;
      char* const intStart = all;
      std::string_view intPart(intStart, static_cast<std::size_t>(std::to_chars(intStart, all + 32, whole).ptr - intStart));
      char* const fractionStart = all + 32;
      for (int i = decimals - 1; i >= 0; --i, fraction /= 10) fractionStart[i] = static_cast<char>('0' + fraction % 10);
      if (whole == 0 && minIntDigits == 0 && decimals > 0) intPart = {};
      return {negative && n != 0, intPart, std::string_view(fractionStart, static_cast<std::size_t>(decimals))};
    }
  }
  char sci[64];
  const auto result = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
  const std::string_view text(sci, static_cast<std::size_t>(result.ptr - sci));
  const std::size_t e = text.find('e');
  char digits[32];
  int digitCount = 0;
  for (const char c : text.substr(0, e))
    if (c != '.' && digitCount < static_cast<int>(sizeof digits)) digits[digitCount++] = c;
  int exponent = 0;
  std::string_view expText = text.substr(e + 1);
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

  // The integer part's digits then the fraction's, after a leading 0 that a carry out of the
  // rounding turns into 1 (and that is dropped with the other leading zeros otherwise).
  int intLength = 1, fractionLength = 0;
  all[0] = '0';
  const int wholeDigits = exponent + 1;
  if (wholeDigits > 0) {
    const int fromDigits = std::min(wholeDigits, digitCount);
    std::memcpy(all + 1, digits, static_cast<std::size_t>(fromDigits));
    std::memset(all + 1 + fromDigits, '0', static_cast<std::size_t>(wholeDigits - fromDigits));
    intLength += wholeDigits;
    fractionLength = digitCount - fromDigits;
    std::memcpy(all + intLength, digits + fromDigits, static_cast<std::size_t>(fractionLength));
  } else {
    all[intLength++] = '0';
    // Zeros past the decimals kept cannot round: at most maxDecimals + 1 of them matter.
    const int zeros = std::min(-wholeDigits, maxDecimals + 1);
    std::memset(all + intLength, '0', static_cast<std::size_t>(zeros));
    fractionLength = zeros;
    if (zeros == -wholeDigits) {
      std::memcpy(all + intLength + zeros, digits, static_cast<std::size_t>(digitCount));
      fractionLength += digitCount;
    }
  }
  char* fraction = all + intLength;
  if (fractionLength > maxDecimals) {
    const bool roundUp = fraction[maxDecimals] >= '5';
    fractionLength = maxDecimals;
    if (roundUp) {
      int i = intLength + fractionLength - 1;
      while (all[i] == '9') all[i--] = '0';
      ++all[i];
    }
  }
  while (fractionLength > std::max(minDecimals, 0) && fraction[fractionLength - 1] == '0') --fractionLength;
  int lead = 0;
  while (lead + 1 < intLength && all[lead] == '0') ++lead;
  std::string_view intPart(all + lead, static_cast<std::size_t>(intLength - lead));
  if (intPart == "0" && minIntDigits == 0 && fractionLength > 0) intPart = {};
  const std::string_view fractionPart(fraction, static_cast<std::size_t>(fractionLength));
  const bool zero = intPart.find_first_not_of('0') == std::string_view::npos &&
                    fractionPart.find_first_not_of('0') == std::string_view::npos;
  return {negative && !zero, intPart, fractionPart};
}

// The sign is written only for a non-zero result; the point is '.'.
std::string FormatFixed(double x, int maxDecimals, int minDecimals, int minIntDigits) {
  char scratch[kFixedScratch];
  const FixedParts parts = FixedPartsOf(x, maxDecimals, minDecimals, minIntDigits, scratch);
  std::string out;
  out.reserve(parts.intPart.size() + parts.fractionPart.size() + 4 + static_cast<std::size_t>(std::max(minIntDigits, 0)));
  if (parts.negative) out += '-';
  if (static_cast<int>(parts.intPart.size()) < minIntDigits)
    out.append(static_cast<std::size_t>(minIntDigits) - parts.intPart.size(), '0');
  out += parts.intPart;
  if (!parts.fractionPart.empty()) {
    out += '.';
    out += parts.fractionPart;
  }
  return out;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string LocaleDecimalPoint() {
  const std::lconv* conv = std::localeconv();
  return conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
}

}  // namespace

bool IsPDFNumber(std::string_view s) {
  s = TrimView(s);
  std::size_t minus = s.find('-');
  if (minus != std::string_view::npos && minus > 0) return false;
  int dots = 0;
  for (char c : s) {
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (!((c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

double PDFStrToFloat(std::string_view s) {
  // Most numbers with a point are plain, a minus at most, digits, the point and up to nine
  // digits: they are read where they stand, as the rule below reads them (page text reads the
  // adjustment of every TJ through here).
  {
    const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
    std::size_t i = sign;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const std::size_t dot = i;
    if (dot > sign && dot < s.size() && s[dot] == '.') {
      i = dot + 1;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == s.size() && i - dot - 1 >= 1 && i - dot - 1 <= 9) {
        double value = 0;
        std::from_chars(s.data() + sign, s.data() + s.size(), value);
        return sign ? -value : value;
      }
    }
  }
  if (!IsPDFNumber(s)) return 0;
  s = TrimView(s);
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) {
    std::int64_t value;
    if (ParseInteger<std::int64_t, std::uint64_t>(s, value)) return static_cast<double>(value);
    // Beyond the 64-bit range a plain digit string is still a number: read it as a double
    // rather than as 0, so that what the writer writes reads back the same.
    std::string_view digits = s.substr(!s.empty() && s[0] == '-' ? 1 : 0);
    if (!AllDigits(digits)) return 0;
    double magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    return s[0] == '-' ? -magnitude : magnitude;
  }
  const bool negative = s.find('-') != std::string_view::npos;
  std::string_view whole = s.substr(0, dot);
  if (!whole.empty() && whole[0] == '-') whole.remove_prefix(1);
  std::string_view frac = s.substr(dot + 1, 9);
  // The integer part plus the fraction, read in one correctly rounded step.
  std::string text;
  text.reserve(whole.size() + frac.size() + 2);
  text += AllDigits(whole) ? whole : std::string_view("0");
  if (AllDigits(frac)) {
    text += '.';
    text += frac;
  }
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return negative ? -value : value;
}

std::string PDFFloatToStr(int decimals, double x) { return FormatFixed(x, decimals, 0, 1); }

std::size_t PDFFloatToChars(char* out, int decimals, double x) {
  char scratch[kFixedScratch];
  const FixedParts parts = FixedPartsOf(x, decimals, 0, 1, scratch);
  char* p = out;
  if (parts.negative) *p++ = '-';
  p = std::copy(parts.intPart.begin(), parts.intPart.end(), p);
  if (!parts.fractionPart.empty()) {
    *p++ = '.';
    p = std::copy(parts.fractionPart.begin(), parts.fractionPart.end(), p);
  }
  return static_cast<std::size_t>(p - out);
}

std::int32_t ODRStrToIntDef(std::string_view s, std::int32_t def) {
  std::int32_t value;
  return ParseInteger<std::int32_t, std::uint32_t>(s, value) ? value : def;
}

std::int64_t ODRStrToInt64Def(std::string_view s, std::int64_t def) {
  std::int64_t value;
  return ParseInteger<std::int64_t, std::uint64_t>(s, value) ? value : def;
}

std::string ODRIntToStr(std::int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

namespace {
std::string HexOf(std::uint64_t value, int digits) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  std::string text(buf, r.ptr);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}
}  // namespace

std::string ODRIntToHex(std::int32_t n, int digits) { return HexOf(static_cast<std::uint32_t>(n), digits); }
std::string ODRIntToHex(std::int64_t n, int digits) { return HexOf(static_cast<std::uint64_t>(n), digits); }

std::string ODRFloatToStr(double x) {
  if (!std::isfinite(x)) x = 0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  std::string text(buf, r.ptr);
  std::size_t dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, LocaleDecimalPoint());
  return text;
}

std::string ODRFormatFloat(std::string_view mask, double x) {
  std::size_t point = mask.find('.');
  std::string_view head = mask.substr(0, point);
  std::string_view tail = point == std::string_view::npos ? std::string_view() : mask.substr(point + 1);
  int minInt = 0, minDec = 0, maxDec = 0;
  bool thousands = false;
  for (char c : head) {
    if (c == '0') ++minInt;
    if (c == ',') thousands = true;
  }
  for (char c : tail) {
    if (c == '0') {
      ++maxDec;
      minDec = maxDec;
    } else if (c == '#') {
      ++maxDec;
    }
  }
  std::string text = FormatFixed(x, maxDec, minDec, minInt);
  std::size_t dot = text.find('.');
  std::size_t intEnd = dot == std::string::npos ? text.size() : dot;
  std::size_t intStart = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (thousands) {
    const std::lconv* conv = std::localeconv();
    std::string separator = conv && conv->thousands_sep && *conv->thousands_sep ? conv->thousands_sep : ",";
    for (std::size_t i = intEnd; i > intStart + 3;) {
      i -= 3;
      text.insert(i, separator);
      if (dot != std::string::npos) dot += separator.size();
    }
  }
  if (dot != std::string::npos) text.replace(dot, 1, LocaleDecimalPoint());
  return text;
}

std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace orvane::pdf
