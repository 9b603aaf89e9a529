/*
 * Finds a simple font's blank code and width, counts a shown string's glyphs, and applies the
 * width thresholds that decide whether a spacing or a blank parts words and whether a
 * letter-spaced run goes on.
 */
#include "pdflib/text/LetterSpacing.h"

#include "pdflib/encoding/PDFEncodings.h"
#include "pdflib/fonts/FontCollection.h"

namespace orvane::pdf {

TFontBlank FontBlank(const TPDFFontCollectionData& font) {
  TFontBlank blank;
  blank.standIn = font.UnicodeTexts[32] != u" " && font.LastChar < 255;
  bool found = false;
  for (unsigned code = 0; code < 256 && !found; ++code) {
    // The first code whose text is a blank wins; 255 is taken only when no earlier code is one.
    if (font.UnicodeTexts[code] == u" " || (code == 255 && blank.standIn)) {
      blank.code = code;
      found = true;
    }
  }
  const double width = font.Widths[blank.code];
  // A blank code outside the range the font's /Widths covers (the stand-in code 255 of a
  // subset without a blank, say) has only the descriptor's missing width, often a whole em.
  const int code = static_cast<int>(blank.code);
  // A LastChar of 0 is read as a /Widths range that covers every code.
  const bool widthGiven = font.LastChar == 0 || (code >= font.FirstChar && code <= font.LastChar);
  blank.width =
      found && widthGiven && width != kDefaultGlyphWidth && width > 0 ? width * WidthUnit(font) : kDefaultBlankWidth;
  return blank;
}

TShownGlyphs CountShownGlyphs(TPDFFontCollection* fonts, bool composite, std::string_view bytes, unsigned blankCode) {
  TShownGlyphs glyphs;
  // Composite strings are counted in codes of the current font; otherwise each byte is one glyph.
  if (composite && fonts && fonts->CurrentFont) {
    TOndaraCodeList codes;
    fonts->StringToCodes(bytes, codes);
    glyphs.count = codes.size();
    for (const std::uint16_t code : codes) glyphs.blank = glyphs.blank || fonts->CodeToUnicode(code) == u" ";
    return glyphs;
  }
  glyphs.count = bytes.size();
  glyphs.blank = bytes.find(static_cast<char>(blankCode)) != std::string_view::npos;
  return glyphs;
}

// With a blank of 280, a spacing of 140 parts words and one of 139 does not.
bool SpacingSetsWordsApart(double spacing, double blank) { return spacing > 0 && spacing >= blank / 2; }

// Only a negative spacing makes a kern: with a blank of 280, a gap under 70.
bool BlankPartsWords(double gap, double spacing, double blank) { return !(spacing < 0 && gap < blank / 4); }

bool TLetterSpacedRun::Continues(double charSpacing, bool wide, const TShownGlyphs& glyphs) const {
  if (!wide) return false;
  // Two glyphs carry on a run only in the same spacing as before; a new run needs three glyphs
  // with a real blank.
  if (glyphs.count >= 2 && Open(charSpacing)) return true;
  return glyphs.count >= 3 && glyphs.blank;
}

}  // namespace orvane::pdf
