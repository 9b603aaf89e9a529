#pragma once
// Italian names of the languages that voices name by a Windows language id (locale id).
#include <cstdint>
#include <string>

namespace orvane {

// The Italian name of the language with its country, as the voice list shows it
// ("Italiano (Italia)", "Inglese (Regno Unito)"), in code page 1252; the empty text for
// 0 and for an id without a name of ours. The names cover every language the speech
// bridge can report and the common regional variants; they were taken from the Italian
// locale data of ICU (CLDR), so that they read as the system's own names would.
std::string LanguageName(std::int32_t languageId);

}  // namespace orvane
