#include "pdflib/text/AccentJoining.h"

#include <string_view>

namespace orvane::pdf {
namespace {

// The letters each accent makes: bases and the accented letters at the same places.
struct AccentRow {
  char16_t Accents[3];  // the spacing forms fonts give this accent (0: none)
  std::u16string_view Bases;
  std::u16string_view Accented;
};

constexpr AccentRow kAccentRows[] = {
    {{u'`', u'\u02CB', 0}, u"AEIOUaeiou\u0131", u"ÀÈÌÒÙàèìòùì"},
    {{u'\u00B4', u'\u02CA', 0}, u"AEIOUYaeiouy\u0131", u"ÁÉÍÓÚÝáéíóúýí"},
    {{u'^', u'\u02C6', 0}, u"AEIOUaeiou\u0131", u"ÂÊÎÔÛâêîôûî"},
    {{u'~', u'\u02DC', 0}, u"ANOano", u"ÃÑÕãñõ"},
    {{u'\u00A8', 0, 0}, u"AEIOUYaeiouy\u0131", u"ÄËÏÖÜŸäëïöüÿï"},
    {{u'\u02DA', 0, 0}, u"Aa", u"Åå"},
    {{u'\u00B8', 0, 0}, u"Cc", u"Çç"},
    {{u'\u02C7', 0, 0}, u"SsZz", u"ŠšŽž"},
};

char16_t Accented(char16_t accent, char16_t base) {
  for (const AccentRow& row : kAccentRows) {
    if (accent != row.Accents[0] && accent != row.Accents[1]) continue;
    const std::size_t at = row.Bases.find(base);
    return at == std::u16string_view::npos ? 0 : row.Accented[at];
  }
  return 0;
}

}  // namespace

char16_t JoinAccent(char16_t first, char16_t second) {
  if (const char16_t joined = Accented(first, second)) return joined;
  return Accented(second, first);
}

bool JoinAccentAcross(WideString& before, WideString& next) {
  if (before.empty() || next.empty()) return false;
  const char16_t joined = JoinAccent(before.back(), next.front());
  if (!joined) return false;
  before.back() = joined;
  next.erase(0, 1);
  return true;
}

}  // namespace orvane::pdf
