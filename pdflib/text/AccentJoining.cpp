#include "pdflib/text/AccentJoining.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace orvane::pdf {
namespace {

// The letters each accent makes: bases and the accented letters at the same places.
struct AccentRow {
  // The forms fonts give this accent: spacing ones and the combining one (0: none). A font
  // with its own encoding names its accent glyphs, and the glyph names give these.
  char16_t Accents[4];
  std::u16string_view Bases;
  std::u16string_view Accented;
};

constexpr AccentRow kAccentRows[] = {
    {{u'`', u'\u02CB', u'\u0300', 0}, u"AEIOUaeiou\u0131", u"ÀÈÌÒÙàèìòùì"},
    {{u'\u00B4', u'\u02CA', u'\u0301', 0}, u"AEIOUYaeiouy\u0131", u"ÁÉÍÓÚÝáéíóúýí"},
    {{u'^', u'\u02C6', u'\u0302', 0}, u"AEIOUaeiou\u0131", u"ÂÊÎÔÛâêîôûî"},
    {{u'~', u'\u02DC', u'\u0303', 0}, u"ANOano", u"ÃÑÕãñõ"},
    {{u'\u00A8', u'\u0308', 0, 0}, u"AEIOUYaeiouy\u0131", u"ÄËÏÖÜŸäëïöüÿï"},
    {{u'\u02DA', u'\u030A', 0, 0}, u"Aa", u"Åå"},
    {{u'\u00B8', u'\u0327', 0, 0}, u"Cc", u"Çç"},
    {{u'\u02C7', u'\u030C', 0, 0}, u"SsZz", u"ŠšŽž"},
};

char16_t Accented(char16_t accent, char16_t base) {
  for (const AccentRow& row : kAccentRows) {
    if (accent == 0 || std::find(std::begin(row.Accents), std::end(row.Accents), accent) == std::end(row.Accents))
      continue;
    const std::size_t at = row.Bases.find(base);
    return at == std::u16string_view::npos ? 0 : row.Accented[at];
  }
  return 0;
}

}  // namespace

bool AccentOverLetter(double back, double accentWidth, double letterWidth) {
  const double middle = std::fabs(accentWidth) / 2;
  // Positions written with a few decimals land a hair off the middle of a glyph.
  const double slack = 1e-3 * (std::fabs(accentWidth) + std::fabs(letterWidth));
  return back + slack >= middle && back - slack <= middle + std::fabs(letterWidth);
}

bool JoinAccentAcross(WideString& before, WideString& next, double back, double beforeWidth, double nextWidth) {
  if (before.empty() || next.empty()) return false;
  char16_t joined = Accented(before.back(), next.front());
  bool over = joined && AccentOverLetter(back, beforeWidth, nextWidth);
  if (!joined) {
    joined = Accented(next.front(), before.back());
    over = joined && AccentOverLetter(back, nextWidth, beforeWidth);
  }
  if (!over) return false;
  before.back() = joined;
  next.erase(0, 1);
  return true;
}

}  // namespace orvane::pdf
