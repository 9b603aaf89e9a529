#pragma once
// Code page 1252, the 8-bit encoding of the program's own text, to and from Unicode.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the C1 control characters of the same number, so every byte survives a round trip
// through UTF-8 or UTF-16. Characters the code page cannot hold become '?'.
//
// The one table of the code page for the program, its platform layers and the speech
// library. Like the rest of the text base it is in namespace orvane, not orvane::platform:
// it is the program's own vocabulary, named alike at every layer.
#include <string>
#include <string_view>

namespace orvane {

// The Unicode character of one code page byte (always in the Basic Multilingual Plane).
char16_t Cp1252ToUnicode(unsigned char byte);

// The code page byte of a Unicode character, or '?' when the code page has none.
char UnicodeToCp1252(char32_t code_point);

// Letters of the code page by case: a–z with š œ ž ƒ µ ß and à to ÿ (not ÷) are lower-case;
// A–Z with Š Œ Ž Ÿ and À to Þ (not ×) are upper-case. Any other byte is neither.
bool IsCp1252Lower(char c);
bool IsCp1252Upper(char c);

std::string Cp1252ToUtf8(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);

// Malformed input is never an error: each maximal ill-formed subsequence of UTF-8
// (a stray continuation byte, a cut-off sequence, an overlong form, a surrogate, a value
// beyond U+10FFFF) and each unpaired UTF-16 surrogate becomes one '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Utf16ToCp1252(std::u16string_view utf16);

// The same, but each well-formed character the code page lacks is handed to lacking, which
// appends what stands for it (Cp1252BestFit.h reads text that way).
using Cp1252Lacking = void (*)(std::string& out, char32_t code_point);
std::string Utf8ToCp1252(std::string_view utf8, Cp1252Lacking lacking);
std::string Utf16ToCp1252(std::u16string_view utf16, Cp1252Lacking lacking);

}  // namespace orvane
