#pragma once
// Encodings of simple fonts and the glyph-name routines over them: the built-in encodings,
// /Differences, the display and Unicode text of each code, the standard fonts' widths, the
// glyph list and the dingbats font that stands in for ZapfDingbats.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

class TPDFArray;

using TPDFCharsetNames = std::array<std::string, 256>;    // glyph name of each code
using TPDFCharsetDisplay = std::array<std::string, 256>;  // display text (code page 1252) of each code
using TPDFCharsetWide = std::array<WideString, 256>;      // Unicode text of each code

// Built-in encodings, numbered as StandardEncodingNames takes them.
constexpr int kStandardEncoding = 0;
constexpr int kMacRomanEncoding = 1;
constexpr int kWinAnsiEncoding = 2;
constexpr int kPDFDocEncoding = 3;
constexpr int kMacExpertEncoding = 4;
constexpr int kSymbolEncoding = 5;  // the Symbol font's built-in encoding

// Width given to a glyph the standard fonts' tables do not hold.
constexpr double kDefaultGlyphWidth = 750;

// Fills names with the glyph names of a built-in encoding. Codes the encoding leaves empty get
// ".notdef", except in WinAnsiEncoding (codes from 33 up: "bullet"; 160 "space", 173
// "hyphen") and MacRomanEncoding (202 "space"). An unknown number gives ".notdef" everywhere.
void StandardEncodingNames(int encoding, TPDFCharsetNames& names);

// Applies a /Differences array: a number sets the current code (0 at the start), each name is
// stored at the current code and moves it on by one; codes outside 0..255 are skipped and
// other elements ignored. A null array changes nothing.
void ApplyDifferencesArray(TPDFCharsetNames& names, const TPDFArray* differences);

// The display text of each code: the code page 1252 character of a Latin glyph with a
// WinAnsiEncoding code; "fi", "fl" and "-" for fi, fl and minus; empty otherwise.
void GlyphNamesToDisplay(const TPDFCharsetNames& names, TPDFCharsetDisplay& display);

// The Unicode text of each code: the letters of a ligature glyph (ff, fi, fl, ffi, ffl, ft, st
// and their f_f_i forms), the character of a glyph of the Latin set, else the glyph list's
// character for the name (Greek and mathematical glyphs of symbol fonts), else the characters
// of a uniXXXX or uXXXX name; a name none of these know is tried again without a suffix after
// a period ("a.sc" reads as "a"), and is empty otherwise.
void GlyphNamesToWide(const TPDFCharsetNames& names, TPDFCharsetWide& wide);

// Replaces each ligature character U+FB00..U+FB06 of text by the letters it joins.
void SpellOutLigatures(WideString& text);

// The widths (thousandths of the text size) of each code's glyph in standard font fontNumber:
// 1..12 from the Latin widths, 13 (Symbol) from the Symbol widths; kDefaultGlyphWidth for a
// glyph the font's table lacks. Other font numbers leave widths untouched.
void StandardFontWidths(int fontNumber, const TPDFCharsetNames& names, std::array<double, 256>& widths);

// 1-based position of name among the 229 Latin glyph names (exact); 0 when absent.
int StandardGlyphIndex(std::string_view name);

// The Unicode value of a glyph name from the glyph list; 0 when the list lacks the name.
std::uint16_t GlyphNameToUnicode(std::string_view name);

// The characters a glyph name made of Unicode values stands for: "uni" and one or more groups
// of four upper-case hexadecimal digits, each below D800 or above DFFF ("uni00E8",
// "uni0066006C"), or "u" and four to six such digits up to 10FFFF ("u1F600"). Empty for any
// other name. A suffix after a period is the caller's to drop.
std::u32string UnicodeValuesOfGlyphName(std::string_view name);

// The character of a code of ZapfDingbats' built-in encoding (its published glyphs a1..a191:
// ● at 108, ■ at 110, ◆ at 117, ✔ at 52); 0 for a code it leaves unused.
char16_t ZapfDingbatsCharacter(int code);

// The bytes of the TrueType font that stands in for ZapfDingbats, inflated anew on each call.
// Returns a new string.
std::string DingbatsFontData();

}  // namespace orvane::pdf
