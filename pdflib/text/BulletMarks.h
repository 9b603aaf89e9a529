#pragma once
// The marks that set off a list's entries. Symbol fonts draw them as characters the program's
// code page (1252) lacks, which it would read as '?': OpenSymbol's private-use bullets on every
// LibreOffice Impress slide with a list, Word's Symbol and Wingdings bullets (U+F0B7, U+F0A7),
// beamer's triangle, discs, squares, check marks and arrowheads. At the start of a line such a
// mark is read as the bullet "•", which the code page holds.
#include <cstddef>
#include <string_view>

#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// Whether c is a mark drawn to set off a list entry (not "•" itself): a disc, circle, square,
// triangle, diamond, star, check mark or arrowhead, or a private-use character where symbol
// fonts map their marks (not their letters and figures, nor Adobe's Latin variants and pieces
// of large brackets).
bool IsBulletLikeMark(char16_t c);

// Where a line opens with a bullet-like mark standing alone: after blanks, followed by a blank
// or the line's end. npos when it does not.
std::size_t OpeningBulletMark(std::u16string_view line);

// Replaces each bullet-like mark that opens a line of text standing alone (OpeningBulletMark)
// by "•". Lines end at LF.
void ReadOpeningMarksAsBullets(WideString& text);

}  // namespace orvane::pdf
