#include "pdflib/encoding/PDFEncodings.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "pdflib/data/EmbeddedResources.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/data/StandardFontData.h"

namespace orvane::pdf {
namespace {

bool NameLess(const char* a, std::string_view b) { return std::string_view(a) < b; }

// Position (0-based) of name in a table sorted by name; -1 when absent.
template <class Entry>
int FindSorted(const Entry* table, int count, std::string_view name) {
  const Entry* end = table + count;
  const Entry* it =
      std::lower_bound(table, end, name, [](const Entry& e, std::string_view n) { return NameLess(e.Name, n); });
  return it != end && name == it->Name ? static_cast<int>(it - table) : -1;
}

int LatinIndex(std::string_view name) { return FindSorted(LatinGlyphNames, kLatinGlyphCount, name); }

std::int32_t LatinCode(const TLatinGlyph& g, int encoding) {
  switch (encoding) {
    case kStandardEncoding: return g.StandardCode;
    case kMacRomanEncoding: return g.MacRomanCode;
    case kWinAnsiEncoding: return g.WinAnsiCode;
    case kPDFDocEncoding: return g.PDFDocCode;
    default: return -1;
  }
}

// The inflated glyph list: an index of 58 three-byte entries, one per first byte from 'A' to
// 'z', each the 1-based offset of the first record for that byte, then records of a length
// byte, the name and its 16-bit little-endian value, in byte order of the names.
const std::string& GlyphList() {
  static const std::string data = InflateResource(kResourceGlyphList);
  return data;
}

constexpr std::size_t kGlyphListIndexSize = 58 * 3;

// Ligature glyphs read as the letters they join: a listener hears "file", a search finds it,
// and the code page of the program's text, which has no ligatures, loses nothing.
struct LigatureName {
  const char* Name;
  const char16_t* Letters;
};
constexpr LigatureName kLigatureNames[] = {
    {"f_f", u"ff"},   {"f_f_i", u"ffi"}, {"f_f_l", u"ffl"}, {"f_i", u"fi"},   {"f_l", u"fl"},
    {"f_t", u"ft"},   {"ff", u"ff"},     {"ffi", u"ffi"},   {"ffl", u"ffl"},  {"fi", u"fi"},
    {"fl", u"fl"},    {"ft", u"ft"},     {"longs_t", u"st"}, {"longst", u"st"}, {"s_t", u"st"},
    {"st", u"st"},
};

const char16_t* LigatureLetters(std::string_view name) {
  for (const LigatureName& l : kLigatureNames)
    if (name == l.Name) return l.Letters;
  return nullptr;
}

}  // namespace

void StandardEncodingNames(int encoding, TPDFCharsetNames& names) {
  names.fill(std::string());
  if (encoding >= kStandardEncoding && encoding <= kPDFDocEncoding) {
    for (const TLatinGlyph& g : LatinGlyphNames) {
      std::int32_t code = LatinCode(g, encoding);
      if (code >= 0 && code <= 255) names[static_cast<std::size_t>(code)] = g.Name;
    }
  } else if (encoding == kMacExpertEncoding || encoding == kSymbolEncoding) {
    const TCodedGlyph* table = encoding == kMacExpertEncoding ? ExpertGlyphNames : SymbolGlyphNames;
    int count = encoding == kMacExpertEncoding ? kExpertGlyphCount : kSymbolGlyphCount;
    for (int i = 0; i < count; ++i)
      if (table[i].Code >= 0 && table[i].Code <= 255) names[static_cast<std::size_t>(table[i].Code)] = table[i].Name;
  }
  for (int code = 0; code < 256; ++code) {
    std::string& slot = names[static_cast<std::size_t>(code)];
    if (!slot.empty()) continue;
    if (encoding == kWinAnsiEncoding)
      slot = code < 33 ? ".notdef" : code == 160 ? "space" : code == 173 ? "hyphen" : "bullet";
    else if (encoding == kMacRomanEncoding && code == 202)
      slot = "space";
    else
      slot = ".notdef";
  }
}

void ApplyDifferencesArray(TPDFCharsetNames& names, const TPDFArray* differences) {
  if (!differences) return;
  std::int64_t code = 0;
  for (int i = 0; i < differences->GetCount(); ++i) {
    const TPDFObject* item = differences->GetItem(i);
    if (const auto* number = PDFCast<TPDFNumeric>(item)) {
      code = number->GetIntValue();
    } else if (const auto* name = PDFCast<TPDFName>(item)) {
      if (code >= 0 && code <= 255) names[static_cast<std::size_t>(code)] = name->NameValue;
      if (code < INT64_MAX) ++code;
    }
  }
}

void GlyphNamesToDisplay(const TPDFCharsetNames& names, TPDFCharsetDisplay& display) {
  for (std::size_t code = 0; code < 256; ++code) {
    std::string& text = display[code];
    text.clear();
    int i = LatinIndex(names[code]);
    if (i < 0) continue;
    const TLatinGlyph& g = LatinGlyphNames[i];
    if (g.WinAnsiCode >= 0)
      text.assign(1, static_cast<char>(g.WinAnsiCode));
    else if (names[code] == "fi" || names[code] == "fl")
      text = names[code];
    else if (names[code] == "minus")
      text = "-";
  }
}

namespace {

// The Unicode text of a whole glyph name, empty when none of the ways knows it.
WideString GlyphNameText(std::string_view name) {
  if (const char16_t* letters = LigatureLetters(name)) return letters;
  if (const int i = LatinIndex(name); i >= 0) return WideString(1, static_cast<char16_t>(LatinGlyphNames[i].Unicode));
  if (const std::uint16_t unicode = GlyphNameToUnicode(name)) return WideString(1, static_cast<char16_t>(unicode));
  WideString text;
  for (const char32_t value : UnicodeValuesOfGlyphName(name)) {
    if (value < 0x10000) {
      text += static_cast<char16_t>(value);
    } else {
      text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
  }
  return text;
}

}  // namespace

void GlyphNamesToWide(const TPDFCharsetNames& names, TPDFCharsetWide& wide) {
  for (std::size_t code = 0; code < 256; ++code) {
    const std::string_view name = names[code];
    wide[code] = GlyphNameText(name);
    // A variant of a glyph ("a.sc", "uni00E8.alt") reads as the glyph it varies.
    if (const std::size_t period = name.find('.'); wide[code].empty() && period != 0 && period != name.npos)
      wide[code] = GlyphNameText(name.substr(0, period));
  }
}

std::u32string UnicodeValuesOfGlyphName(std::string_view name) {
  // The value of the digits upper-case hexadecimal digits at from; -1 when they are not.
  const auto hexAt = [&](std::size_t from, std::size_t digits) -> std::int64_t {
    std::int64_t value = 0;
    for (std::size_t i = from; i < from + digits; ++i) {
      const char c = name[i];
      if (c >= '0' && c <= '9') value = value * 16 + (c - '0');
      else if (c >= 'A' && c <= 'F') value = value * 16 + (c - 'A' + 10);
      else return -1;
    }
    return value;
  };
  const auto surrogate = [](std::int64_t v) { return v >= 0xD800 && v <= 0xDFFF; };
  std::u32string values;
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    for (std::size_t at = 3; at < name.size(); at += 4) {
      const std::int64_t v = hexAt(at, 4);
      if (v < 0 || surrogate(v)) return {};
      values += static_cast<char32_t>(v);
    }
  } else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    const std::int64_t v = hexAt(1, name.size() - 1);
    if (v < 0 || surrogate(v) || v > 0x10FFFF) return {};
    values += static_cast<char32_t>(v);
  }
  return values;
}

void SpellOutLigatures(WideString& text) {
  static constexpr const char16_t* kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
  const auto isLigature = [](char16_t c) { return c >= 0xFB00 && c <= 0xFB06; };
  if (std::none_of(text.begin(), text.end(), isLigature)) return;
  WideString spelt;
  spelt.reserve(text.size() + 4);
  for (const char16_t c : text) {
    if (isLigature(c)) spelt += kLetters[c - 0xFB00];
    else spelt += c;
  }
  text = std::move(spelt);
}

void StandardFontWidths(int fontNumber, const TPDFCharsetNames& names, std::array<double, 256>& widths) {
  if (fontNumber >= 1 && fontNumber <= kLatinFontCount) {
    const std::int32_t* row = LatinGlyphWidths[fontNumber - 1];
    for (std::size_t code = 0; code < 256; ++code) {
      int i = LatinIndex(names[code]);
      widths[code] = i < 0 ? kDefaultGlyphWidth : row[i];
    }
  } else if (fontNumber == 13) {
    for (std::size_t code = 0; code < 256; ++code) {
      int i = FindSorted(SymbolGlyphNames, kSymbolGlyphCount, names[code]);
      widths[code] = i < 0 ? kDefaultGlyphWidth : SymbolGlyphWidths[i];
    }
  }
}

int StandardGlyphIndex(std::string_view name) { return LatinIndex(name) + 1; }

char16_t ZapfDingbatsCharacter(int code) {
  // The dingbats of Unicode follow the font's codes, but for those it took from elsewhere.
  constexpr std::pair<int, char16_t> kElsewhere[] = {
      {0x25, 0x260E}, {0x2A, 0x261B}, {0x2B, 0x261E}, {0x48, 0x2605}, {0x6C, 0x25CF}, {0x6E, 0x25A0},
      {0x73, 0x25B2}, {0x74, 0x25BC}, {0x75, 0x25C6}, {0x77, 0x25D7}, {0xA8, 0x2663}, {0xA9, 0x2666},
      {0xAA, 0x2665}, {0xAB, 0x2660}, {0xD5, 0x2192}, {0xD6, 0x2194}, {0xD7, 0x2195},
  };
  for (const auto& [from, to] : kElsewhere)
    if (from == code) return to;
  if (code == 0x20) return u' ';
  if (code >= 0x21 && code <= 0x7E) return static_cast<char16_t>(0x2700 + code - 0x20);
  if (code >= 0x80 && code <= 0x8D) return static_cast<char16_t>(0x2768 + code - 0x80);  // ornamental brackets
  if (code >= 0xAC && code <= 0xB5) return static_cast<char16_t>(0x2460 + code - 0xAC);  // circled figures
  if (code >= 0xA1 && code <= 0xFE && code != 0xF0) return static_cast<char16_t>(0x2700 + code - 0x40);
  return 0;
}

namespace {

// Where each record of the glyph list starts, in the list's order, which is that of the names:
// a page of a bitmap font looks up every glyph name of each of its fonts, and walking a first
// letter's records for each name took longer than the rest of the font's loading.
std::vector<std::uint32_t> GlyphListRecords() {
  std::vector<std::uint32_t> records;
  const std::string& data = GlyphList();
  if (data.size() < kGlyphListIndexSize) return records;
  records.reserve(4600);
  std::size_t pos = kGlyphListIndexSize;
  while (pos < data.size()) {
    const std::size_t length = static_cast<std::uint8_t>(data[pos]);
    if (length == 0 || pos + 1 + length + 2 > data.size()) break;
    records.push_back(static_cast<std::uint32_t>(pos));
    pos += 1 + length + 2;
  }
  return records;
}

}  // namespace

std::uint16_t GlyphNameToUnicode(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'z') return 0;
  static const std::vector<std::uint32_t> records = GlyphListRecords();
  const std::string& data = GlyphList();
  const auto nameAt = [&](std::uint32_t pos) {
    return std::string_view(data.data() + pos + 1, static_cast<std::uint8_t>(data[pos]));
  };
  const auto found = std::lower_bound(records.begin(), records.end(), name,
                                      [&](std::uint32_t pos, std::string_view key) { return nameAt(pos) < key; });
  if (found == records.end() || nameAt(*found) != name) return 0;
  const std::size_t value = *found + 1 + name.size();
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[value]) |
                                    (static_cast<std::uint8_t>(data[value + 1]) << 8));
}

std::string DingbatsFontData() { return InflateResource(kResourceDingbatsFont); }

}  // namespace orvane::pdf
