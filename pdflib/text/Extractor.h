#pragma once
// Plain text of a page read straight from its decoded content stream, without rendering: the
// text operators are followed with a light tokenizer, the text position is kept roughly, shown
// strings are turned into Unicode through the document's font collection, and spaces and line
// breaks go in where the position jumps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdflib/base/IntegerLists.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/fonts/FontRasterizer.h"
#include "pdflib/text/DrawnGlyphs.h"

namespace orvane::pdf {

class TPDFDictionary;
class TPDFFontCollection;
struct TPDFFontCollectionData;
class TPDFObject;
class TPDFStream;

class TPDFExtractor {
 public:
  // What ExtractText writes.
  static constexpr int kPlainText = 0;
  static constexpr int kStringLines = 2;  // one line per shown string; any other option writes nothing

  // Neither the page's resources nor the font collection are owned; both must outlive the
  // extractor. Either may be nullptr (no fonts: codes read as Latin-1 with default widths).
  TPDFExtractor(TPDFDictionary* resources, TPDFFontCollection* fonts);

  // The text of content. Option kPlainText gives running text with CR LF line breaks, a
  // bullet-like mark that opens a line standing alone read as "•" (ReadOpeningMarksAsBullets);
  // kStringLines one line per shown string:
  //   x,y,#RRGGBB,size,"base font","text" CR LF
  // with x and y in the page's user space; any other option only runs the operators. Never
  // throws: a token that fails is skipped.
  void ExtractText(std::string_view content, int option, WideString& text);
  // The same over content read a piece at a time; content past the reader's bound is left out.
  void ExtractText(TContentReader& reader, int option, WideString& text);
  // The /BaseFont name of the page's font resource resourceName (no "/"), or empty; cached.
  std::string GetBaseFontName(const std::string& resourceName);

  // Resolves indirect references; when unset, each reference resolves through its own pool.
  TPDFObjectResolver OnResolveObject;
  // Called around taking a form's stored bytes (decryption), as for the page's own streams.
  TContentReader::StreamEvent OnDecryptStream;
  TContentReader::StreamEvent OnRestoreStream;

  // Forms drawn within forms are followed this deep, and this many form uses in all, so that
  // forms that each draw several others cannot multiply without end.
  static constexpr int kMaxFormNesting = 20;
  static constexpr int kMaxFormUses = 10'000;

 private:
  struct GraphicsState;
  struct State;
  struct Run;
  struct FontTables;
  // Follows the operators of reader into run's text; forms drawn by Do are read where they are
  // drawn, nesting deeper.
  void ExtractFrom(TContentReader& reader, Run& run, int nesting);
  // The text of the form XObject resourceName of the current resources, read in the
  // graphics state of its use and with its own resources; the state after it is as before.
  void ExtractForm(std::string_view resourceName, Run& run, int nesting);
  TPDFObject* ResolveObject(TPDFObject* object);
  void ResolveFontDictionary();
  // Advance of a shown string in user space, at the current size, scale and spacings.
  double TextWidth(const State& s, std::string_view bytes) const;
  // The advance of the first (or last) glyph of a shown string, without spacing, in user space.
  double EdgeGlyphWidth(const State& s, std::string_view bytes, bool last) const;
  // Whether a shown string is part of a letter-spaced run (a heading set wide): its glyphs
  // are one word however wide the spacing. A run opens with a string of three or more glyphs
  // whose real blanks part its words, and goes on over strings of two or more glyphs in the
  // same spacing; a glyph alone ends it. Outside a run a wide spacing is the gap between two
  // words, as some writers set their blanks.
  bool LetterSpaced(const State& s, std::string_view bytes) const;
  // The Unicode text of a shown string in the current font, with a blank between glyphs that
  // a wide character spacing sets apart outside a letter-spaced run.
  WideString DecodeShownText(const State& s, std::string_view bytes) const;
  // Whether the blank code of a simple font, shown in the current spacings, parts words:
  // a blank that the spacing narrows to less than half a blank is a kern.
  bool ShownBlankParts(const State& s, unsigned code) const;
  // The spacing the position moved by after the last glyph of a shown string.
  double TrailingSpacing(const State& s, std::string_view bytes) const;
  // How many leading bytes of a string shown at the current position draw its glyphs again
  // over like ones drawn before (a bold look made by drawing twice, TDrawnGlyphs::DrawnAgain):
  // all of them, some, or none. The glyphs it draws anew are kept for the strings after it.
  std::size_t DrawnAgain(const State& s, std::string_view bytes);
  // Sets the way the text matrix turns the line; a new way starts a new space.
  void TurnTextTo(State& s, double turn);
  void SelectFont(State& s, const std::string& resourceName);
  // The fields of a string line up to the opening quote of its text.
  std::string FontLine(const State& s, double x, double y) const;

  TPDFDictionary* resources_;
  TPDFFontCollection* fonts_;
  TPDFDictionary* fontDictionary_ = nullptr;
  std::unordered_map<std::string, std::string> baseFontNames_;
  // The forms being read, outermost first: a form that draws itself is not read again.
  std::unordered_set<const TPDFStream*> activeForms_;
  int formUses_ = 0;
  // The glyphs shown so far, and the coordinate spaces made (GraphicsState::space).
  TDrawnGlyphs drawn_;
  std::uint32_t spaces_ = 0;
  std::vector<TPlacedGlyph> placed_;
  std::vector<std::size_t> placedEnds_;
  // The codes of a composite font's string, while one string is measured or decoded.
  mutable TOndaraCodeList codes_;
  // The tables of each font selected in this extraction (FontTables, in the unit), with its blank.
  struct SelectedFont {
    std::shared_ptr<const FontTables> tables;
    unsigned spaceCode = 32;
    double spaceWidth = 0;
  };
  std::unordered_map<const TPDFFontCollectionData*, SelectedFont> selectedFonts_;
};

// The last step of extraction: every CR LF, space, CR LF becomes CR LF (as often as one is
// left); every three CR LF in a row become one (as often as three follow one another); NUL
// becomes a space; leading and trailing spaces go. Linear in the text's length.
WideString CleanExtractedText(std::u16string_view text);

}  // namespace orvane::pdf
