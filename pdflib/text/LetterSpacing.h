#pragma once
// Character spacing set wide is read two ways: some writers set a heading's letters apart with
// it (a letter-spaced run, whose glyphs stay one word however wide they stand), others set the
// blanks between words with it (every glyph a word apart). The page text and the word boxes
// tell the two apart with this one rule.
#include <cstddef>
#include <string_view>

namespace orvane::pdf {

struct TPDFFontCollectionData;
class TPDFFontCollection;

// The width, in thousandths of the text size, taken for a blank a font gives none for.
inline constexpr double kDefaultBlankWidth = 280;

// The space, as a share of the text size, that sets what follows a raised or lowered mark
// inside a word apart from it: TeX puts half a point after every script of a formula, while
// writers set the marks of a word (H2O, a footnote's number after its word) touching it. The
// page text and the word boxes both part there.
inline constexpr double kScriptSpace = 0.03;

// How far back from the end of a string that began a word a string in the same size and on the
// same baseline starts, as a share of the size, to be a word of its own drawn over that end
// (table headings whose boxes touch: "dimensione", then "descrizione" 0.9 em back), not a
// letter kerned back into the word (TeX kerns by a sixth of an em at most; the LaTeX logo's A,
// smaller and raised, 0.36 em back). The page text and the word boxes both part there.
inline constexpr double kWordDrawnBack = 0.5;

// The code a simple font shows a blank with, and that blank's width in thousandths of the text
// size: the first code whose text is a blank (code 255 stands for one in a font whose code 32
// is no blank and whose codes stop short of 255); 32 and a default width when there is none.
// A width the font does not give (a code outside its /Widths, a missing or zero width) is the
// default too, so that gap tests never measure against nothing or a whole em.
struct TFontBlank {
  unsigned code = 32;
  double width = kDefaultBlankWidth;
  bool standIn = false;  // code 255 was made to stand for a blank
};
TFontBlank FontBlank(const TPDFFontCollectionData& font);

// What a shown string holds: its glyphs, and whether a real blank is among them. codes of a
// composite font come from the collection's current font.
struct TShownGlyphs {
  std::size_t count = 0;
  bool blank = false;
};
TShownGlyphs CountShownGlyphs(TPDFFontCollection* fonts, bool composite, std::string_view bytes, unsigned blankCode);

// Whether a space after a glyph (a character spacing, or the gap a shown array's number
// leaves) sets glyphs a word apart: at least half a blank. Both in the same measure, as
// thousandths of the text size.
bool SpacingSetsWordsApart(double spacing, double blank);

// Whether a blank glyph parts the words on either side of it. Ghostscript writes groff's
// kerns inside a word as a blank whose advance a negative word or character spacing takes
// back to about nothing: a blank narrowed so by its spacing that less than a quarter of a
// blank is left is a kern. A blank that a tight line narrows keeps half a blank or so.
// gap is the space the blank leaves between the glyphs on either side (its advance with its
// spacing, and the character spacing after the glyph before it), spacing the blank's own
// spacing, blank the font's blank; all three in the same measure.
bool BlankPartsWords(double gap, double spacing, double blank);

// Follows letter-spaced runs from one shown string to the next. A run opens with a string of
// three or more glyphs whose real blanks part its words, and goes on over strings of two or
// more glyphs in the same spacing; a glyph alone ends it (writers that set every glyph apart
// with kerns undoing a wide spacing have no run). Outside a run a wide spacing is the gap
// between two words.
class TLetterSpacedRun {
 public:
  // Whether a string shown in character spacing charSpacing (the operand as set), wide telling
  // whether that spacing sets words apart, is part of a run.
  bool Continues(double charSpacing, bool wide, const TShownGlyphs& glyphs) const;
  // Records a string shown, letterSpaced being what Continues answered for it.
  void Shown(double charSpacing, bool letterSpaced) { spacing_ = letterSpaced ? charSpacing : 0; }
  // Whether the next string shown in charSpacing goes on with the run of the last one.
  bool Open(double charSpacing) const { return spacing_ > 0 && charSpacing == spacing_; }

 private:
  double spacing_ = 0;
};

}  // namespace orvane::pdf
