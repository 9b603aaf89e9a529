#include "pdflib/text/BulletMarks.h"

#include <algorithm>
#include <iterator>

namespace orvane::pdf {
namespace {

constexpr char16_t kBullet = u'\u2022';

// Ranges of marks used as bullets, each first and last included.
struct MarkRange {
  char16_t first, last;
};
constexpr MarkRange kMarks[] = {
    {0x2023, 0x2023},  // triangular bullet
    {0x2043, 0x2043},  // hyphen bullet
    {0x204C, 0x204D},  // black leftwards and rightwards bullets
    {0x2219, 0x2219},  // bullet operator
    {0x25A0, 0x25A1},  // black and white squares
    {0x25AA, 0x25AB},  // small squares
    {0x25B6, 0x25BB},  // right-pointing triangles and pointers (beamer's ▸)
    {0x25C6, 0x25C7},  // diamonds
    {0x25C9, 0x25C9},  // fisheye
    {0x25CB, 0x25CB},  // white circle
    {0x25CF, 0x25CF},  // black circle
    {0x25E6, 0x25E6},  // white bullet
    {0x25FB, 0x25FE},  // medium squares
    {0x2605, 0x2606},  // stars
    {0x2610, 0x2612},  // ballot boxes
    {0x2713, 0x2718},  // check marks and crosses
    {0x2726, 0x2727},  // four-pointed stars
    {0x2756, 0x2756},  // black diamond minus white X
    {0x2794, 0x2794},  // heavy wide-headed rightwards arrow
    {0x2798, 0x27AF},  // arrowheads (➢, ➤)
    {0x29BE, 0x29BF},  // circled bullets
    {0x2B1B, 0x2B1C},  // large squares
    {0x2B25, 0x2B2A},  // diamonds and lozenges
};

// A symbol font's code in private use (U+F000 and the code, as Word gives the Symbol font and
// Wingdings) that is a sign of its own in the Symbol font, not a mark: its figures, letters,
// operators and relations ("−5" set in Symbol opens a line with its minus), all below 0x80,
// and from 0x80 up these ranges (each first and last included). Its bullet, card suits,
// arrows, lozenge and the codes where Wingdings has its check marks, squares and arrowheads
// stay marks.
constexpr MarkRange kSymbolSigns[] = {
    {0xA1, 0xA6},  // upsilon with hook, prime, less-or-equal, fraction slash, infinity, florin
    {0xB0, 0xB6},  // degree, plus-minus, double prime, greater-or-equal, times, proportional, partial
    {0xB8, 0xBC},  // divide, not equal, identical, almost equal, ellipsis
    {0xC0, 0xD6},  // aleph, Im, Re, Weierstrass p, set operators and relations, angle, nabla, (R) (C) TM,
                   // product, radical
    {0xD9, 0xDA},  // logical and, or
    {0xE1, 0xE5},  // left angle bracket, (R) (C) TM, summation
    {0xF1, 0xF2},  // right angle bracket, integral
};

// Private use: symbol fonts' glyphs (OpenSymbol's, and Word's Symbol and Wingdings ones as
// U+F000 and their code), but for the signs of the Symbol font (kSymbolSigns), Adobe's small
// capitals and old-style figures, and the pieces of large brackets, braces and radicals that
// a line may open with.
bool PrivateUseMark(char16_t c) {
  if (c < 0xE000 || c > 0xF8FF) return false;
  if (c >= 0xF000 && c <= 0xF0FF) {
    const char16_t code = c & 0xFF;
    return code >= 0x80 && std::none_of(std::begin(kSymbolSigns), std::end(kSymbolSigns),
                                        [code](const MarkRange& r) { return code >= r.first && code <= r.last; });
  }
  return !(c >= 0xF6BE && c <= 0xF7FF) && c < 0xF8E5;
}

}  // namespace

bool IsBulletLikeMark(char16_t c) {
  return PrivateUseMark(c) || std::any_of(std::begin(kMarks), std::end(kMarks),
                                          [c](const MarkRange& r) { return c >= r.first && c <= r.last; });
}

std::size_t OpeningBulletMark(std::u16string_view line) {
  const std::size_t at = line.find_first_not_of(u' ');
  if (at == std::u16string_view::npos || !IsBulletLikeMark(line[at])) return std::u16string_view::npos;
  const bool alone = at + 1 == line.size() || line[at + 1] == u' ' || line[at + 1] == u'\r' || line[at + 1] == u'\n';
  return alone ? at : std::u16string_view::npos;
}

void ReadOpeningMarksAsBullets(WideString& text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u'\n', start);
    if (end == WideString::npos) end = text.size();
    const std::size_t mark = OpeningBulletMark(std::u16string_view(text).substr(start, end - start));
    if (mark != std::u16string_view::npos) text[start + mark] = kBullet;
    start = end + 1;
  }
}

}  // namespace orvane::pdf
