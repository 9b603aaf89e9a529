/*
 * Turns the text of a ToUnicode or embedded CMap program into a list of code ranges, then looks up
 * or copies their Unicode texts. ParseToUnicode first reads the codespacerange block to learn
 * whether codes are one byte wide. It then walks the bfrange and bfchar blocks in text order,
 * handing each to ReadRanges or ReadChars, which pull hexadecimal strings through HexScanner and
 * append entries. Every lookup goes through EntryText, which shifts a range's last UTF-16 unit by
 * the code's distance from the range's first code. The one-byte appliers also convert the texts to
 * code page 1252.
 */
#include "pdflib/fonts/ToUnicodeMap.h"

#include <algorithm>
#include <array>
#include <string>

namespace orvane::pdf {
namespace {

// Both readers drop codes above this, so every stored code fits in 16 bits.
constexpr std::uint32_t kLastCode = 0xFFFF;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not hexadecimal; callers test for it before using the value.
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// Steps through the hexadecimal strings of one block of a CMap program.
class HexScanner {
 public:
  enum Kind { kNone, kHex, kArrayStart };

  explicit HexScanner(std::string_view text) : text_(text) {}

  // The digits of the next "<...>" (white space dropped). kArrayStart when a "[" comes first
  // (the "[" is consumed); kNone when no such string is left or it holds other characters.
  Kind Next(std::string& digits) {
    const std::size_t open = text_.find('<', pos_);
    if (open == std::string_view::npos) return kNone;
    // A "[" before the next "<" starts an array of destinations. When no "[" is left, find gives
    // npos, which is never below open.
    const std::size_t bracket = text_.find('[', pos_);
    if (bracket < open) {
      pos_ = bracket + 1;
      return kArrayStart;
    }
    const std::size_t close = text_.find('>', open + 1);
    if (close == std::string_view::npos) return kNone;
    digits.clear();
    for (std::size_t i = open + 1; i < close; ++i) {
      if (IsSpace(text_[i])) continue;
      // One character that is not hexadecimal spoils the whole string, and the caller's scan stops
      // there.
      if (HexValue(text_[i]) < 0) return kNone;
      digits.push_back(text_[i]);
    }
    pos_ = close + 1;
    // "<>", or a string of only white space, counts as no string.
    return digits.empty() ? kNone : kHex;
  }

  // True when the next "]" comes before the next "<"; consumes it.
  bool ArrayEnds() {
    const std::size_t close = text_.find(']', pos_);
    // When no "<" is left, find gives npos, so any remaining "]" is taken as the end.
    if (close == std::string_view::npos || close > text_.find('<', pos_)) return false;
    pos_ = close + 1;
    return true;
  }

  // A code: the digits' value, saturated far above any code a map keeps.
  bool Code(std::uint64_t& code, std::size_t* digitCount = nullptr) {
    std::string digits;
    if (Next(digits) != kHex) return false;
    code = 0;
    // The value is never above 2^40 before a step, so the product stays below 2^44 and cannot
    // overflow. A capped code then fails the kLastCode checks of both readers.
    for (char c : digits) code = std::min<std::uint64_t>(code * 16 + HexValue(c), std::uint64_t{1} << 40);
    if (digitCount) *digitCount = digits.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A destination string: up to 4 digits are one UTF-16 unit; longer ones are groups of 4
// digits, a trailing shorter group dropped.
WideString Units(const std::string& digits) {
  WideString units;
  auto unit = [&](std::size_t at, std::size_t n) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + n; ++i) value = value * 16 + static_cast<unsigned>(HexValue(digits[i]));
    units.push_back(static_cast<char16_t>(value));
  };
  if (digits.size() <= 4) {
    unit(0, digits.size());
  } else {
    // Example: "D835DC00" gives the two units 0xD835 and 0xDC00, while "12345" gives only 0x1234.
    for (std::size_t at = 0; at + 4 <= digits.size(); at += 4) unit(at, 4);
  }
  return units;
}

void ReadRanges(std::string_view block, TPDFCMap& map) {
  HexScanner scan(block);
  std::uint64_t low, high;
  std::string digits;
  // Each line is a low code, a high code, then one destination string or an array. The first line
  // that does not parse ends the block.
  while (scan.Code(low) && scan.Code(high)) {
    const HexScanner::Kind kind = scan.Next(digits);
    if (kind == HexScanner::kArrayStart) {
      // Array elements go to low, low+1, and so on in turn. Elements past high are consumed but
      // not stored.
      for (std::uint64_t code = low; !scan.ArrayEnds(); ++code) {
        if (scan.Next(digits) != HexScanner::kHex) return;
        WideString units = Units(digits);
        if (code <= high && code <= kLastCode && !units.empty() && units[0] < 0xFFFF)
          map.push_back({static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code), std::move(units)});
      }
    } else if (kind == HexScanner::kHex) {
      // A range with either end above 16 bits is dropped whole rather than clipped.
      if (low <= kLastCode && high <= kLastCode)
        map.push_back({static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high), Units(digits)});
    } else {
      return;
    }
  }
}

void ReadChars(std::string_view block, TPDFCMap& map) {
  HexScanner scan(block);
  std::uint64_t code;
  std::string digits;
  // The block holds pairs of source code and destination string; the loop ends at the first pair
  // that does not parse.
  while (scan.Code(code) && scan.Next(digits) == HexScanner::kHex) {
    if (code <= kLastCode)
      map.push_back({static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code), Units(digits)});
  }
}

// The text of code in an entry that holds it.
WideString EntryText(const TPDFCMapEntry& e, std::uint32_t code) {
  WideString text = e.Text;
  // Example: an entry from 0x20 with the text U+0041 gives code 0x22 the text U+0043. Earlier
  // units of a longer text are left alone.
  if (!text.empty()) text.back() = static_cast<char16_t>(text.back() + (code - e.FirstCode));
  return text;
}

// Code page 1252 at 0x80..0x9F; the other codes are their Latin-1 values.
constexpr std::array<char16_t, 32> kWindowsHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char WindowsCharacter(char16_t unit) {
  // ASCII and 0xA0..0xFF have the same values in code page 1252. Other units are searched in the
  // 0x80..0x9F table, where the zero slots match nothing.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kWindowsHighControls.size(); ++i)
    if (kWindowsHighControls[i] == unit && unit != 0) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string WindowsText(std::u16string_view wide) {
  std::string bytes;
  for (const char16_t c : wide) bytes.push_back(WindowsCharacter(c));
  return bytes;
}

namespace {

// Calls apply(code, text) for every one-byte code of every entry, entries in map order.
template <typename Apply>
void ForOneByteCodes(const TPDFCMap& map, Apply apply) {
  // Codes above 255 are skipped, and an entry that starts above 255 adds nothing. The callers
  // assign in entry order, so the last range covering a code wins.
  for (const TPDFCMapEntry& e : map)
    for (std::uint32_t code = e.FirstCode; code <= std::min<std::uint32_t>(e.LastCode, 255); ++code)
      apply(code, EntryText(e, code));
}

}  // namespace

TPDFCMap ParseToUnicode(std::string_view text, bool& oneByteCodes) {
  oneByteCodes = false;
  constexpr std::string_view kBeginSpace = "begincodespacerange", kEndSpace = "endcodespacerange";
  const std::size_t begin = text.find(kBeginSpace);
  const std::size_t end = text.find(kEndSpace);
  // When the code space block is missing or out of order, no map is read and oneByteCodes stays
  // false.
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return {};
  HexScanner space(text.substr(begin + kBeginSpace.size(), end - begin - kBeginSpace.size()));
  std::uint64_t first, last;
  std::size_t digits = 0;
  // Example: "<00> <FF>" has two digits, so oneByteCodes is true; "<0000> <FFFF>" makes it false.
  if (!space.Code(first, &digits) || !space.Code(last)) return {};
  oneByteCodes = digits == 2;

  TPDFCMap map;
  std::string_view rest = text.substr(end + kEndSpace.size());
  for (;;) {
    const std::size_t range = rest.find("beginbfrange");
    const std::size_t chars = rest.find("beginbfchar");
    if (range == std::string_view::npos && chars == std::string_view::npos) break;
    // When only a bfchar block is found, range is npos, which is not below chars.
    const bool isRange = range < chars;
    // 12 and 11 are the lengths of the two begin keywords, so the block starts just after the
    // keyword.
    const std::size_t start = isRange ? range + 12 : chars + 11;
    std::size_t stop = rest.find(isRange ? "endbfrange" : "endbfchar", start);
    std::size_t keyword = isRange ? 10 : 9;
    // A bfchar block without its end keyword may run to "endcmap". A bfrange block has no such
    // fallback, and the scan ends.
    if (stop == std::string_view::npos && !isRange) {
      stop = rest.find("endcmap", start);
      keyword = 7;
    }
    if (stop == std::string_view::npos) break;
    const std::string_view block = rest.substr(start, stop - start);
    if (isRange) {
      ReadRanges(block, map);
    } else {
      ReadChars(block, map);
    }
    // Moving past the end keyword keeps the next search from finding the same block again.
    rest = rest.substr(stop + keyword);
  }
  return map;
}

bool ToUnicodeText(const TPDFCMap& map, std::uint32_t code, WideString& text) {
  // Here the first range holding the code wins, unlike the two Apply functions, where the last one
  // wins.
  for (const TPDFCMapEntry& e : map) {
    if (code < e.FirstCode || code > e.LastCode) continue;
    text = EntryText(e, code);
    return true;
  }
  return false;
}

void ApplyToUnicodeTexts(const TPDFCMap& map, TPDFCharsetDisplay& texts) {
  ForOneByteCodes(map, [&](std::uint32_t code, const WideString& wide) { texts[code] = WindowsText(wide); });
}

void ApplyToUnicodeWide(const TPDFCMap& map, TPDFCharsetWide& texts) {
  ForOneByteCodes(map, [&](std::uint32_t code, const WideString& wide) { texts[code] = wide; });
}

}  // namespace orvane::pdf
