#pragma once
// TeX and some other writers build an accented letter from two glyphs: a spacing accent drawn
// over a letter (usually the accent first, then a move back, then the letter). Read as they
// come, a listener hears "f¨ur"; joined, "für".
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// Whether an accent and a letter, the second glyph drawn back over the first, make one
// accented letter: the accent's middle lies over the letter. back: how far the second glyph
// starts before the end of the first; accentWidth and letterWidth: their advances, in the
// same units. TeX sets the accent first, a little back over the letter before it, and then
// moves back over the accent to set its own letter: only the second move joins.
bool AccentOverLetter(double back, double accentWidth, double letterWidth);

// When the last character of before and the first of next are an accent and a letter, in
// either order, that make an accented letter the program's code page (1252) holds (any other
// would be read as '?'), and the accent stands over the letter (AccentOverLetter, with
// beforeWidth the advance of before's last glyph, nextWidth that of next's first and back how
// far next starts before before's end), before's last character becomes the accented letter
// and next loses its first; answers whether they did.
bool JoinAccentAcross(WideString& before, WideString& next, double back, double beforeWidth, double nextWidth);

}  // namespace orvane::pdf
