#pragma once
// TeX's own text encodings, for the bitmap (Type 3) fonts that pdfTeX, dvips and dvipdfm write
// when a document's fonts have no outline version: such a font names each glyph "a" and its
// code in the TeX font ("a97", "a232"), and nothing else says which character it draws. The
// code means what the font's TeX encoding makes it: T1 (the Cork encoding, with its accented
// letters) or OT1 (TeX's original one, which builds accented letters from an accent and a
// letter); and TS1, the symbols that go with T1 (bullet, copyright sign, dagger).
#include <array>
#include <string_view>

#include "pdflib/encoding/PDFEncodings.h"

namespace orvane::pdf {

class TPDFArray;

enum class TeXTextEncoding { kNone, kT1, kOT1, kTS1 };

// The TeX code a glyph name numbers: "a" and a decimal number 0..255 without leading zeros
// ("a0", "a97"); -1 for any other name.
int TeXGlyphCode(std::string_view name);

// The TeX encoding whose codes a font's /Differences array names: kNone unless every glyph it
// names is ".notdef" or numbers the code it stands at (TeXGlyphCode) and one at least does. A code above 127
// is TS1's when the font has no letter (A to Z, a to z, a ligature or accented letter of T1),
// else T1's; a typewriter font (its glyphs all as wide, widths by the font's codes) is T1's
// too, as both text encodings lay it out as ASCII; otherwise the codes the encodings use
// differently tell: T1's ligatures, quotes and dashes against OT1's. T1 when nothing tells.
// Only a Type 3 font's names are to be read so: an outline font naming glyphs "a1", "a2"
// (ZapfDingbats) means dingbats by them.
TeXTextEncoding TeXEncodingOfDifferences(const TPDFArray* differences, const std::array<double, 256>& widths);

// The Unicode text of a code of a TeX encoding: ligatures as their letters ("ffi"), accents as
// their spacing forms (joined to their letter where they stand over one), TeX's zero-width
// and helper glyphs empty. Empty for kNone and codes the encoding leaves unused.
WideString TeXCodeText(TeXTextEncoding encoding, int code);

// Replaces the Unicode text of every code whose glyph name numbers a TeX code (TeXGlyphCode)
// by that code's text in encoding; other codes keep theirs.
void TeXGlyphNamesToWide(const TPDFCharsetNames& names, TeXTextEncoding encoding, TPDFCharsetWide& wide);

}  // namespace orvane::pdf
