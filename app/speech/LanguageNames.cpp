/*
 * Gives the Italian name of a language from its numeric id. The names live in one constant table
 * sorted by id. A compile-time check stops the build if that order breaks. LanguageName finds an
 * entry by binary search and copies its name into a new string. Ids not in the table, 0 among
 * them, yield an empty string.
 */
#include "app/speech/LanguageNames.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace orvane {
namespace {

// One table row. The name views a string literal, so the whole table can be constexpr and nothing
// is allocated until a name is copied out.
struct NamedLanguage {
  std::int32_t id;
  std::string_view name;  // code page 1252
};

// Sorted by id.
constexpr NamedLanguage kNames[] = {
    {1025, "Arabo (Arabia Saudita)"},
    {1026, "Bulgaro (Bulgaria)"},
    {1027, "Catalano (Spagna)"},
    {1028, "Cinese (tradizionale, Taiwan)"},
    {1029, "Ceco (Cechia)"},
    {1030, "Danese (Danimarca)"},
    {1031, "Tedesco (Germania)"},
    {1032, "Greco (Grecia)"},
    {1033, "Inglese (Stati Uniti)"},
    {1034, "Spagnolo (Spagna)"},
    {1035, "Finlandese (Finlandia)"},
    {1036, "Francese (Francia)"},
    {1037, "Ebraico (Israele)"},
    {1038, "Ungherese (Ungheria)"},
    {1039, "Islandese (Islanda)"},
    {1040, "Italiano (Italia)"},
    {1041, "Giapponese (Giappone)"},
    {1042, "Coreano (Corea del Sud)"},
    {1043, "Olandese (Paesi Bassi)"},
    {1044, "Norvegese bokm\xE5l (Norvegia)"},
    {1045, "Polacco (Polonia)"},
    {1046, "Portoghese (Brasile)"},
    {1047, "Romancio (Svizzera)"},
    {1048, "Rumeno (Romania)"},
    {1049, "Russo (Russia)"},
    {1050, "Croato (Croazia)"},
    {1051, "Slovacco (Slovacchia)"},
    {1052, "Albanese (Albania)"},
    {1053, "Svedese (Svezia)"},
    {1054, "Thailandese (Thailandia)"},
    {1055, "Turco (Turchia)"},
    {1056, "Urdu (Pakistan)"},
    {1057, "Indonesiano (Indonesia)"},
    {1058, "Ucraino (Ucraina)"},
    {1059, "Bielorusso (Bielorussia)"},
    {1060, "Sloveno (Slovenia)"},
    {1061, "Estone (Estonia)"},
    {1062, "Lettone (Lettonia)"},
    {1063, "Lituano (Lituania)"},
    {1065, "Persiano (Iran)"},
    {1066, "Vietnamita (Vietnam)"},
    {1067, "Armeno (Armenia)"},
    {1068, "Azerbaigiano (latino, Azerbaigian)"},
    {1069, "Basco (Spagna)"},
    {1071, "Macedone (Macedonia del Nord)"},
    {1074, "Tswana (Sudafrica)"},
    {1078, "Afrikaans (Sudafrica)"},
    {1079, "Georgiano (Georgia)"},
    {1081, "Hindi (India)"},
    {1082, "Maltese (Malta)"},
    {1086, "Malese (Malaysia)"},
    {1087, "Kazako (Kazakistan)"},
    {1088, "Kirghiso (Kirghizistan)"},
    {1089, "Swahili (Kenya)"},
    {1090, "Turcomanno (Turkmenistan)"},
    {1091, "Uzbeco (latino, Uzbekistan)"},
    {1092, "Tataro (Russia)"},
    {1093, "Bengalese (India)"},
    {1094, "Punjabi (India)"},
    {1095, "Gujarati (India)"},
    {1096, "Odia (India)"},
    {1097, "Tamil (India)"},
    {1098, "Telugu (India)"},
    {1099, "Kannada (India)"},
    {1100, "Malayalam (India)"},
    {1101, "Assamese (India)"},
    {1102, "Marathi (India)"},
    {1106, "Gallese (Regno Unito)"},
    {1109, "Birmano (Myanmar)"},
    {1111, "Konkani (India)"},
    {1115, "Singalese (Sri Lanka)"},
    {1116, "Cherokee (cherokee, Stati Uniti)"},
    {1118, "Amarico (Etiopia)"},
    {1121, "Nepalese (Nepal)"},
    {1131, "Quechua (Bolivia)"},
    {1133, "Baschiro (Russia)"},
    {1134, "Lussemburghese (Lussemburgo)"},
    {1135, "Groenlandese (Groenlandia)"},
    {1138, "Oromo (Etiopia)"},
    {1141, "Hawaiano (Stati Uniti)"},
    {1152, "Uiguro (Cina)"},
    {1153, "Maori (Nuova Zelanda)"},
    {1158, "K'iche' (Guatemala)"},
    {1169, "Gaelico scozzese (Regno Unito)"},
    {2052, "Cinese (Cina)"},
    {2055, "Tedesco (Svizzera)"},
    {2057, "Inglese (Regno Unito)"},
    {2058, "Spagnolo (Messico)"},
    {2060, "Francese (Belgio)"},
    {2064, "Italiano (Svizzera)"},
    {2067, "Olandese (Belgio)"},
    {2070, "Portoghese (Portogallo)"},
    {2074, "Serbo (latino, Serbia)"},
    {2108, "Irlandese (Irlanda)"},
    {2137, "Sindhi (arabo, Pakistan)"},
    {3076, "Cinese (tradizionale, RAS di Hong Kong)"},
    {3079, "Tedesco (Austria)"},
    {3081, "Inglese (Australia)"},
    {3082, "Spagnolo (Spagna)"},
    {3084, "Francese (Canada)"},
    {4100, "Cinese (semplificato, Singapore)"},
    {4105, "Inglese (Canada)"},
    {4108, "Francese (Svizzera)"},
    {4155, "Sami di Lule (Norvegia)"},
    {5129, "Inglese (Nuova Zelanda)"},
    {5146, "Bosniaco (latino, Bosnia ed Erzegovina)"},
    {6153, "Inglese (Irlanda)"},
    {7177, "Inglese (Sudafrica)"},
    {9225, "Inglese (Caraibi)"},
    {58378, "Spagnolo (America Latina)"},
};

// lower_bound in LanguageName is only correct on a sorted table, so an entry added out of order
// stops compilation here. Equal ids still pass this check, and a lookup would then find the first
// of them.
static_assert(std::is_sorted(std::begin(kNames), std::end(kNames),
                             [](const NamedLanguage& a, const NamedLanguage& b) { return a.id < b.id; }));

}  // namespace

std::string LanguageName(std::int32_t languageId) {
  // Finds the first entry whose id is not below languageId; the comparator takes the entry first
  // and the id second, as lower_bound passes them.
  const auto it = std::lower_bound(std::begin(kNames), std::end(kNames), languageId,
                                   [](const NamedLanguage& entry, std::int32_t id) { return entry.id < id; });
  // An id missing from the table lands on a larger entry or on the end: 1064 lands on 1065, 99999
  // on the end, and 0 on 1025. All three give the empty text.
  if (it == std::end(kNames) || it->id != languageId) return {};
  // The bytes are copied unchanged, so the result stays in the table's code page.
  return std::string(it->name);
}

}  // namespace orvane
