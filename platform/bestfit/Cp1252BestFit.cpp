#include "platform/bestfit/Cp1252BestFit.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// The Symbol font's built-in encoding, codes 0x20..0xFF; 0 where it has no character of
// its own (pieces of large brackets, the radical's and arrows' extenders, unused codes).
constexpr std::array<char16_t, 224> kSymbolCodes = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 0x20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 0x40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 0x48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 0x50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 0x58
    0x0000, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 0x60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 0x68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 0x70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,  // 0x78
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x80
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x88
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x90
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // 0xA0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // 0xB0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x0000, 0x0000, 0x21B5,  // 0xB8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xC0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xC8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // 0xD0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // 0xD8
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x0000, 0x0000,  // 0xE0
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0xE8
    0x0000, 0x232A, 0x222B, 0x2320, 0x0000, 0x2321, 0x0000, 0x0000,  // 0xF0
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0xF8
};

// What ICU's Latin-ASCII transliterator leaves as it is but has a plain form: relations,
// double arrows and the operators of a formula as they are written in plain text (R's manuals
// set "x ∗ y" and "y ∼ x").
struct Form {
  char32_t from;
  const char* to;
};
constexpr Form kOwnForms[] = {
    {0x2264, "<="}, {0x2265, ">="}, {0x21D0, "<="}, {0x21D2, "=>"}, {0x21D4, "<=>"}, {0x2217, "*"}, {0x223C, "~"},
};

// Each character looked up once: the transliterator is made on first use and, like the
// forms found, kept for the program's life, used by one thread at a time.
class BestFits {
 public:
  std::string Find(char32_t c) {
    std::lock_guard lock(mutex_);
    const auto known = found_.find(c);
    if (known != found_.end()) return known->second;
    std::string form = Make(c);
    found_.emplace(c, form);
    return form;
  }

 private:
  std::string Make(char32_t c) {
    for (const Form& own : kOwnForms)
      if (own.from == c) return own.to;
    if (!tried_) {
      tried_ = true;
      UErrorCode status = U_ZERO_ERROR;
      latinAscii_.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
      if (U_FAILURE(status)) latinAscii_.reset();
    }
    if (latinAscii_) {
      icu::UnicodeString text(static_cast<UChar32>(c));
      latinAscii_->transliterate(text);
      std::u16string units(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<std::size_t>(text.length()));
      bool whole = true;
      std::string form;
      for (const char16_t unit : units) {
        const char byte = UnicodeToCp1252(unit);
        whole = whole && (byte != '?' || unit == u'?');
        form += byte;
      }
      if (whole && !form.empty() && text != icu::UnicodeString(static_cast<UChar32>(c))) return form;
    }
    if (u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR) return " ";
    return {};
  }

  std::mutex mutex_;
  bool tried_ = false;
  std::unique_ptr<icu::Transliterator> latinAscii_;
  std::unordered_map<char32_t, std::string> found_;
};

BestFits& TheBestFits() {
  static BestFits fits;
  return fits;
}

void AppendBestFit(std::string& out, char32_t c) {
  const std::string form = Cp1252BestFit(c);
  out += form.empty() ? std::string("?") : form;
}

// Whether MarkLoss met a character without a best fit, in the conversion this thread runs.
thread_local bool lost = false;

void MarkLoss(std::string&, char32_t c) {
  if (Cp1252BestFit(c).empty()) lost = true;
}

}  // namespace

char32_t SymbolPrivateUseCharacter(char32_t code_point) {
  if (code_point < 0xF020 || code_point > 0xF0FF) return code_point;
  const char16_t symbol = kSymbolCodes[code_point - 0xF020];
  return symbol ? symbol : code_point;
}

std::string Cp1252BestFit(char32_t code_point) {
  const char32_t c = SymbolPrivateUseCharacter(code_point);
  if (c != code_point) {
    const char byte = UnicodeToCp1252(c);
    if (byte != '?' || c == U'?') return std::string(1, byte);
  }
  return TheBestFits().Find(c);
}

std::string Utf8ToCp1252BestFit(std::string_view utf8) { return Utf8ToCp1252(utf8, AppendBestFit); }

std::string Utf16ToCp1252BestFit(std::u16string_view utf16) { return Utf16ToCp1252(utf16, AppendBestFit); }

std::u16string WithCp1252BestFit(std::u16string_view utf16) {
  std::u16string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                      utf16[i + 1] <= 0xDFFF;
    const char32_t code_point =
        pair ? 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00) : c;
    const std::size_t units = pair ? 2 : 1;
    const bool lone = !pair && c >= 0xD800 && c <= 0xDFFF;
    std::string form;
    if (!lone && UnicodeToCp1252(code_point) == '?' && code_point != U'?') form = Cp1252BestFit(code_point);
    if (form.empty()) {
      out.append(utf16.substr(i, units));
    } else {
      out += Cp1252ToUtf16(form);
    }
    i += units - 1;
  }
  return out;
}

bool LosesCharactersInCp1252(std::u16string_view utf16) {
  lost = false;
  Utf16ToCp1252(utf16, MarkLoss);
  return lost;
}

}  // namespace orvane
