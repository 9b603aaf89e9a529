#pragma once
// TeX and some other writers build an accented letter from two glyphs: a spacing accent drawn
// over a letter (usually the accent first, then a move back, then the letter). Read as they
// come, a listener hears "f¨ur"; joined, "für".
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// The accented letter that a spacing accent and a letter make, in either order ('¨' 'u' and
// 'u' '¨' both give 'ü'); only letters the program's code page (1252) holds are made, since
// any other would be read as '?'. 0 when the two do not join.
char16_t JoinAccent(char16_t first, char16_t second);

// When the last character of before and the first of next join (JoinAccent), before's last
// character becomes the accented letter and next loses its first; answers whether they did.
bool JoinAccentAcross(WideString& before, WideString& next);

}  // namespace orvane::pdf
