#pragma once
// Windows language ids (locale ids) of the synthesiser's languages, which the program uses
// to name a voice's language and to find the Italian voices (1040).
#include <cstdint>
#include <string_view>

namespace orvane::speech {

// The language id of a BCP 47 style language tag as the synthesiser writes it ("it",
// "en-gb-scotland", "pt-br"), case ignored. A tag without an entry of its own takes the id
// of its longest listed prefix ("en-gb-x-rp" -> "en-gb"); 0 when no prefix is listed.
std::int32_t LanguageIdOfTag(std::string_view tag);

}  // namespace orvane::speech
