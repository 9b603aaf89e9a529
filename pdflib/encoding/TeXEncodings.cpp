#include "pdflib/encoding/TeXEncodings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {
namespace {

// T1 (Cork): codes 0 to 31 are accents, quotes, dashes, dotless letters and ligatures; the
// compound-word mark (23) and the second zero of the per-mille sign (24) have no text.
constexpr std::u16string_view kT1Low[32] = {
    u"`",      u"\u00B4", u"\u02C6", u"\u02DC", u"\u00A8", u"\u02DD", u"\u02DA", u"\u02C7",
    u"\u02D8", u"\u00AF", u"\u02D9", u"\u00B8", u"\u02DB", u"\u201A", u"\u2039", u"\u203A",
    u"\u201C", u"\u201D", u"\u201E", u"\u00AB", u"\u00BB", u"\u2013", u"\u2014", u"",
    u"",       u"\u0131", u"\u0237", u"ff",     u"fi",     u"fl",     u"ffi",    u"ffl",
};

// T1 codes 128 to 191: the accented letters of central European languages, then section,
// inverted marks and sterling.
constexpr char16_t kT1Middle[64] = {
    0x0102, 0x0104, 0x0106, 0x010C, 0x010E, 0x011A, 0x0118, 0x011E, 0x0139, 0x013D, 0x0141, 0x0143, 0x0147,
    0x014A, 0x0150, 0x0154, 0x0158, 0x015A, 0x0160, 0x015E, 0x0164, 0x0162, 0x0170, 0x016E, 0x0178, 0x0179,
    0x017D, 0x017B, 0x0132, 0x0130, 0x0111, 0x00A7, 0x0103, 0x0105, 0x0107, 0x010D, 0x010F, 0x011B, 0x0119,
    0x011F, 0x013A, 0x013E, 0x0142, 0x0144, 0x0148, 0x014B, 0x0151, 0x0155, 0x0159, 0x015B, 0x0161, 0x015F,
    0x0165, 0x0163, 0x0171, 0x016F, 0x00FF, 0x017A, 0x017E, 0x017C, 0x0133, 0x00A1, 0x00BF, 0x00A3,
};

// OT1: codes 0 to 32 are upper-case Greek, ligatures, dotless letters, accents and the Nordic
// letters; 32 is the bar TeX draws through an l to make a Polish one, and has no text.
constexpr std::u16string_view kOT1Low[33] = {
    u"\u0393", u"\u0394", u"\u0398", u"\u039B", u"\u039E", u"\u03A0", u"\u03A3", u"\u03A5", u"\u03A6",
    u"\u03A8", u"\u03A9", u"ff",     u"fi",     u"fl",     u"ffi",    u"ffl",    u"\u0131", u"\u0237",
    u"`",      u"\u00B4", u"\u02C7", u"\u02D8", u"\u00AF", u"\u02DA", u"\u00B8", u"\u00DF", u"\u00E6",
    u"\u0153", u"\u00F8", u"\u00C6", u"\u0152", u"\u00D8", u"",
};

// The printable ASCII codes each encoding gives another character. T1's visible blank (the
// one \verb* and \textvisiblespace show) is read as the blank it stands for.
struct Replacement {
  int code;
  char16_t text;
};
constexpr Replacement kT1Ascii[] = {{0x20, u' '}, {0x27, 0x2019}, {0x60, 0x2018}, {0x7F, u'-'}};
constexpr Replacement kOT1Ascii[] = {
    {0x22, 0x201D}, {0x27, 0x2019}, {0x3C, 0x00A1}, {0x3E, 0x00BF}, {0x5C, 0x201C}, {0x5E, 0x02C6},
    {0x5F, 0x02D9}, {0x60, 0x2018}, {0x7B, 0x2013}, {0x7C, 0x2014}, {0x7D, 0x02DD}, {0x7E, 0x02DC},
    {0x7F, 0x00A8},
};

// TS1 (text symbols): the codes with a character of their own; the others (TeX's own marks,
// old-style figures aside) have no text.
constexpr Replacement kTS1[] = {
    {36, u'$'},     {42, u'*'},     {44, u','},     {46, u'.'},     {60, 0x2329},   {62, 0x232A},
    {128, 0x02D8},  {129, 0x02C7},  {132, 0x2020},  {133, 0x2021},  {134, 0x2016},  {135, 0x2030},
    {136, 0x2022},  {137, 0x2103},  {140, 0x0192},  {151, 0x2122},  {191, 0x20AC},  {214, 0x00D7},
    {246, 0x00F7},
};

const char16_t* Replaced(const Replacement* begin, const Replacement* end, int code) {
  const Replacement* found = std::find_if(begin, end, [code](const Replacement& r) { return r.code == code; });
  return found == end ? nullptr : &found->text;
}

// Codes that tell the two encodings apart in a text font: T1's quotes, dashes and ligatures
// are OT1's dotless letters, breve, macron and Nordic letters, rare in running text; OT1's
// ligatures, quotes and dashes are T1's cedilla, ogonek, single quotes and guillemets,
// backslash, straight double quote, brace and bar, rare too, but for a typewriter font's.
bool T1Sign(int code) {
  return code == 0x10 || code == 0x11 || code == 0x15 || code == 0x16 || (code >= 0x1B && code <= 0x1F);
}
bool OT1Sign(int code) {
  return (code >= 0x0B && code <= 0x0F) || code == 0x22 || code == 0x5C || code == 0x7B || code == 0x7C;
}

// A letter in T1 and OT1 alike, or a ligature or accented letter of T1's: no code of TS1's.
bool IsLetter(int code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= 0x1B && code <= 0x1F) ||
         (code >= 0xC0 && code != 0xD7 && code != 0xF7);
}

}  // namespace

int TeXGlyphCode(std::string_view name) {
  if (name.size() < 2 || name.size() > 4 || name[0] != 'a') return -1;
  if (name.size() > 2 && name[1] == '0') return -1;
  int code = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code <= 255 ? code : -1;
}

TeXTextEncoding TeXEncodingOfDifferences(const TPDFArray* differences, const std::array<double, 256>& widths) {
  if (!differences) return TeXTextEncoding::kNone;
  int numbered = 0, t1 = 0, ot1 = 0;
  bool above127 = false, letters = false, monospaced = true;
  double width = 0;
  std::int64_t code = 0;
  for (int i = 0; i < differences->GetCount(); ++i) {
    const TPDFObject* item = differences->GetItem(i);
    if (const auto* number = PDFCast<TPDFNumeric>(item)) {
      code = number->GetIntValue();
      continue;
    }
    const auto* name = PDFCast<TPDFName>(item);
    if (!name) continue;
    const std::int64_t at = code;
    if (code < INT64_MAX) ++code;
    if (name->NameValue == ".notdef") continue;
    // TeX's writers name each glyph by the code it stands at: a font whose names number other
    // codes is some other writer's.
    const int texCode = TeXGlyphCode(name->NameValue);
    if (texCode < 0 || texCode != at) return TeXTextEncoding::kNone;
    if (at >= 0 && at <= 255) {
      const double w = widths[static_cast<std::size_t>(at)];
      if (numbered > 0 && std::fabs(w - width) > 1e-6 * std::fabs(width)) monospaced = false;
      width = w;
    }
    ++numbered;
    above127 = above127 || texCode >= 128;
    letters = letters || IsLetter(texCode);
    t1 += T1Sign(texCode);
    ot1 += OT1Sign(texCode);
  }
  if (numbered == 0) return TeXTextEncoding::kNone;
  // Codes above 127 without a letter are the symbol font's.
  if (above127 && !letters) return TeXTextEncoding::kTS1;
  // A typewriter font keeps ASCII's layout in both encodings: T1 reads it so.
  if (above127 || (monospaced && numbered > 1)) return TeXTextEncoding::kT1;
  return ot1 > t1 ? TeXTextEncoding::kOT1 : TeXTextEncoding::kT1;
}

WideString TeXCodeText(TeXTextEncoding encoding, int code) {
  if (code < 0 || code > 255) return {};
  if (encoding == TeXTextEncoding::kT1) {
    if (code < 32) return WideString(kT1Low[code]);
    if (const char16_t* c = Replaced(std::begin(kT1Ascii), std::end(kT1Ascii), code)) return WideString(1, *c);
    if (code < 128) return WideString(1, static_cast<char16_t>(code));
    if (code < 192) return WideString(1, kT1Middle[code - 128]);
    // The upper quarter is Latin-1's, but for the two Œ, the capital SS and ß.
    switch (code) {
      case 0xD7: return u"\u0152";
      case 0xDF: return u"SS";
      case 0xF7: return u"\u0153";
      case 0xFF: return u"\u00DF";
      default: return WideString(1, static_cast<char16_t>(code));
    }
  }
  if (encoding == TeXTextEncoding::kTS1) {
    if (code >= '0' && code <= '9') return WideString(1, static_cast<char16_t>(code));
    // Its signs from cent to three quarters are Latin-1's, but for a few of TeX's own.
    if (code >= 0xA2 && code <= 0xBE && code != 0xAB && code != 0xAD && code != 0xB8 && code != 0xBB)
      return WideString(1, static_cast<char16_t>(code));
    if (const char16_t* c = Replaced(std::begin(kTS1), std::end(kTS1), code)) return WideString(1, *c);
    return {};
  }
  if (encoding == TeXTextEncoding::kOT1) {
    if (code <= 32) return WideString(kOT1Low[code]);
    if (const char16_t* c = Replaced(std::begin(kOT1Ascii), std::end(kOT1Ascii), code)) return WideString(1, *c);
    if (code < 128) return WideString(1, static_cast<char16_t>(code));
  }
  return {};
}

void TeXGlyphNamesToWide(const TPDFCharsetNames& names, TeXTextEncoding encoding, TPDFCharsetWide& wide) {
  if (encoding == TeXTextEncoding::kNone) return;
  for (std::size_t code = 0; code < 256; ++code)
    if (const int texCode = TeXGlyphCode(names[code]); texCode >= 0) wide[code] = TeXCodeText(encoding, texCode);
}

}  // namespace orvane::pdf
