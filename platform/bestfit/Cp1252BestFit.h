#pragma once
// Text that is read aloud or shown as a document, converted to code page 1252 the way the
// platform's own conversion to its ANSI code page does by default: a character the code page
// lacks becomes its nearest form in it where one keeps its meaning, not '?'. The minus sign
// and the other dashes and hyphens read "-", "≤" "<=", "→" "->", "⇒" "=>", a letter with a
// mark the code page lacks its base letter (ı i, ł l, ő o, ș s), a space of another width a
// blank. A private-use code of a symbol font (U+F020..U+F0FF, as Word writes the Symbol font's
// characters) is first read as the Symbol character it stands for. What has no such form
// (Greek, check marks) is still '?'. The forms come from ICU's Latin-ASCII transliterator,
// which answers alike in every locale, and from a small table for what it lacks.
//
// Never for file names or paths: a name converted this way would name another file.
#include <string>
#include <string_view>

namespace orvane {

// What stands in code page 1252 for one character it lacks; empty when nothing does.
std::string Cp1252BestFit(char32_t code_point);

// The character a Symbol font's private-use code stands for (U+F020..U+F0FF read by the
// font's built-in encoding), or the character itself.
char32_t SymbolPrivateUseCharacter(char32_t code_point);

// As Utf8ToCp1252 and Utf16ToCp1252, with the best fit for each character the code page
// lacks; '?' where it has none and for ill-formed input.
std::string Utf8ToCp1252BestFit(std::string_view utf8);
std::string Utf16ToCp1252BestFit(std::u16string_view utf16);

// Text the user pastes (UTF-16) with each character the code page lacks replaced by its best
// fit where it has one, so that what is shown is what the code page will hold; characters
// without one are kept as they are.
std::u16string WithCp1252BestFit(std::u16string_view utf16);

// Whether a text the user typed or pasted (UTF-16) would lose a character in code page 1252
// even with the best fit: ✓ or a Greek letter, not "−" or "ő".
bool LosesCharactersInCp1252(std::u16string_view utf16);

}  // namespace orvane
