/*
 * Maps a locale tag such as "pt_BR" to a numeric language id from a fixed table. It tries the
 * whole tag first, then shorter prefixes cut at each dash, and 0 means no match.
 */
#include "speech/LanguageIds.h"

#include <string>

namespace orvane::speech {
namespace {

// Each tag is stored in lower case with dashes, the form that LanguageIdOfTag normalises its input
// to.
struct Entry {
  std::string_view tag;
  std::int32_t id;
};

// Languages without a Windows locale of their own (Aragonese, Esperanto, Lojban, Latin,
// constructed and historical languages...) are absent and answer 0.
constexpr Entry kIds[] = {
    {"af", 1078},     {"am", 1118},     {"ar", 1025},       {"as", 1101},     {"az", 1068},
    {"ba", 1133},     {"be", 1059},     {"bg", 1026},       {"bn", 1093},     {"bs", 5146},
    {"ca", 1027},     {"chr", 1116},    {"cmn", 2052},      {"cs", 1029},     {"cy", 1106},
    {"da", 1030},     {"de", 1031},     {"el", 1032},       {"en", 2057},     {"en-029", 9225},
    {"en-gb", 2057},  {"en-us", 1033},  {"es", 1034},       {"es-419", 58378}, {"et", 1061},
    {"eu", 1069},     {"fa", 1065},     {"fi", 1035},       {"fr", 1036},     {"fr-be", 2060},
    {"fr-ch", 4108},  {"fr-fr", 1036},  {"ga", 2108},       {"gd", 1169},     {"gu", 1095},
    {"haw", 1141},    {"he", 1037},     {"hi", 1081},       {"hr", 1050},     {"hu", 1038},
    {"hy", 1067},     {"id", 1057},     {"is", 1039},       {"it", 1040},     {"ja", 1041},
    {"ka", 1079},     {"kk", 1087},     {"kl", 1135},       {"kn", 1099},     {"ko", 1042},
    {"kok", 1111},    {"ky", 1088},     {"lb", 1134},       {"lt", 1063},     {"lv", 1062},
    {"mi", 1153},     {"mk", 1071},     {"ml", 1100},       {"mr", 1102},     {"ms", 1086},
    {"mt", 1082},     {"my", 1109},     {"nb", 1044},       {"ne", 1121},     {"nl", 1043},
    {"no", 1044},     {"om", 1138},     {"or", 1096},       {"pa", 1094},     {"pl", 1045},
    {"pt", 2070},     {"pt-br", 1046},  {"pt-pt", 2070},    {"qu", 1131},     {"quc", 1158},
    {"ro", 1048},     {"ru", 1049},     {"sd", 2137},       {"si", 1115},     {"sk", 1051},
    {"sl", 1060},     {"smj", 4155},    {"sq", 1052},       {"sr", 2074},     {"sv", 1053},
    {"sw", 1089},     {"ta", 1097},     {"te", 1098},       {"th", 1054},     {"tk", 1090},
    {"tn", 1074},     {"tr", 1055},     {"tt", 1092},       {"ug", 1152},     {"uk", 1058},
    {"ur", 1056},     {"uz", 1091},     {"vi", 1066},       {"yue", 3076},    {"zh", 2052},
};

// A linear scan for the first exact match; no entry has id 0, so 0 can only mean not found.
std::int32_t Lookup(std::string_view tag) {
  for (const Entry& e : kIds) {
    if (e.tag == tag) return e.id;
  }
  return 0;
}

}  // namespace

std::int32_t LanguageIdOfTag(std::string_view tag) {
  std::string lower;
  lower.reserve(tag.size());
  // ASCII upper case becomes lower case and underscores become dashes, so "EN_US" and "en-us" find
  // the same entry.
  for (char c : tag) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : (c == '_' ? '-' : c));
  std::string_view rest(lower);
  // For example, "fr_CA" becomes "fr-ca", which is absent, and is then cut to "fr", which matches.
  // An empty tag skips the loop and gives 0.
  while (!rest.empty()) {
    if (std::int32_t id = Lookup(rest)) return id;
    // Only the last subtag is removed on each pass, so longer, more specific tags win over their
    // prefixes.
    const auto dash = rest.rfind('-');
    if (dash == std::string_view::npos) break;
    rest = rest.substr(0, dash);
  }
  return 0;
}

}  // namespace orvane::speech
