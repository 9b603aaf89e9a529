#include "pdflib/text/Extractor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "pdflib/base/NumberText.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/AccentJoining.h"
#include "pdflib/text/BulletMarks.h"
#include "pdflib/text/LetterSpacing.h"
#include "pdflib/text/TextFunnel.h"

namespace orvane::pdf {

namespace {

// Width of every code before a font is set.
constexpr double kUnknownWidth = 750;
// References followed one after another before a value counts as missing.
constexpr int kMaxReferenceChain = 8;
// Graphics states saved by q that one content stream keeps at most.
constexpr std::size_t kMaxSavedStates = 4096;

bool IsNumber(std::string_view token) { return !token.empty() && IsPDFNumber(token); }

double NumberOr(std::string_view token, double fallback) { return IsNumber(token) ? PDFStrToFloat(token) : fallback; }

bool IsStringToken(std::string_view token) {
  return !token.empty() && (token[0] == '(' || (token[0] == '<' && (token.size() < 2 || token[1] != '<')));
}

std::string StringBytes(std::string_view token) {
  return token[0] == '(' ? TPDFStructure::DecodeLiteralString(token) : TPDFStructure::DecodeHexString(token);
}

bool EndsWithLineBreak(const WideString& text) {
  return text.size() >= 2 && text[text.size() - 2] == u'\r' && text.back() == u'\n';
}

// Two hex digits of a colour component given as 0..1.
void AppendComponent(std::string& out, std::string_view token) {
  double v = std::nearbyint(NumberOr(token, 0) * 255);
  if (!(v >= 0)) v = 0;
  if (v > 255) v = 255;
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(v));
  out += digits;
}

}  // namespace

// The widths and texts of a font's 256 codes, shared by the states that select it.
struct TPDFExtractor::FontTables {
  std::array<double, 256> widths{};
  std::array<WideString, 256> texts;
};

// What q saves and Q restores: the text state and the colour. The text position belongs to
// the text object, not to the graphics state, and goes on across Q.
// Spacings and leading are the operands as set, in text space: the text matrix in force when
// they are used scales them.
struct TPDFExtractor::GraphicsState {
  double size = 12;
  double leading = 0;
  double wordSpacing = 0;
  double charSpacing = 0;
  double horizontalScaling = 1;  // Tz, as a factor
  std::shared_ptr<const FontTables> font;
  bool cidFont = false;
  TPDFIndRef* fontReference = nullptr;  // the font selected in the collection
  unsigned spaceCode = 32;
  double spaceWidth = kDefaultBlankWidth;
  std::string baseFont;
  std::string colourText = "#000000";
  // The coordinate space text positions are in: each cm and each form makes a new one, as the
  // positions followed here cannot be set beside those of another.
  std::uint32_t space = 0;
  // The way the text matrix turns the line (its angle, and beyond 2π when it mirrors it): text
  // turned another way is in another space, as a glyph turned about the point where the same
  // glyph stands is not that glyph drawn again.
  double turn = 0;
};

// One extraction's text state. Positions are in the page's user space as far as the text
// operators tell them: the current transformation matrix is not followed.
struct TPDFExtractor::State : GraphicsState {
  double x = 0, y = 0;
  double lineX = 0, lineY = 0;
  double previousX = 0, previousY = 0;
  // The text matrix's scale along the line and across it: type set stretched or condensed
  // (font expansion) has every advance and gap scaled along the line, its size across it.
  double scaleX = 1.0, scaleY = 1.0;
  // Spacing that followed the last glyph shown (character spacing, and word spacing after a
  // blank): the position has moved past it, but no ink lies there.
  double trailing = 0;
  // The position went back over the last glyph shown: the next glyph is drawn on it, as TeX
  // draws an accent over a letter.
  bool overprint = false;
  double back = 0;  // how far, when overprinting
  // The advance of the last glyph shown, without the spacing after it.
  double lastGlyphWidth = 0;
  // The width of a blank in the font and size the last glyph was shown in: a gap after a
  // change of font parts words when it would in either font.
  double shownSpaceAdvance = 0;
  // The height of a line in the size the last glyph was shown in.
  double shownLineHeight = 0;
  // Where the last glyph shown ends (before the spacing after it) and the baseline it stands
  // on; shownOpensWord: the string it ends began a word of its own.
  double shownEndX = 0, shownY = 0;
  bool shownOpensWord = false;
  // Where the last string shown starts.
  double shownStartX = 0;
  // The letter-spaced run (a heading set wide) that the last string shown belongs to.
  TLetterSpacedRun run;
  // The last glyph shown was set apart from the next by a wide character spacing.
  bool lastSpacedOut = false;
  std::string pending;
  // The last six operand tokens, a ring whose next place to write is windowNext; copies, so
  // that no old operand keeps content that is read a piece at a time in memory.
  std::array<std::string, 6> window;
  std::size_t windowNext = 0;

  void Push(std::string_view token) {
    window[windowNext].assign(token);
    windowNext = (windowNext + 1) % window.size();
  }
  // The operand nearest-th from the operator, 1 being the last.
  std::string_view Operand(int nearest) const {
    return window[(windowNext + window.size() - static_cast<std::size_t>(nearest)) % window.size()];
  }
  // User-space length of one text-space unit along the line, for advances and spacings.
  double Across() const { return scaleX * horizontalScaling; }
  double CharSpace() const { return charSpacing * Across(); }
  double WordSpace() const { return wordSpacing * Across(); }
  // Width of a blank and height of a line at the current size, in user space; mirrored text
  // (a negative scale or size) has the same gaps.
  double SpaceAdvance() const { return std::fabs(spaceWidth * Across() * size) / 1000; }
  double LineHeight() const { return std::fabs(size * scaleY); }
  // Whether the blank space from the last glyph shown to a position gap further on (negative:
  // back) parts two words. Moves back by less than a line's height are kerns and overprints
  // (the parts of a logo, an accent set over a letter), never word breaks.
  // Inside a letter-spaced run the spacing is no gap: only what lies beyond it is.
  bool WordGap(double gap) const {
    const double blank = shownSpaceAdvance > 0 ? std::min(SpaceAdvance(), shownSpaceAdvance) : SpaceAdvance();
    return gap - RunSpacing() >= blank / 2 || gap <= -LineHeight();
  }
  // Character spacing wide enough to set glyphs a word apart.
  bool SpacedOut() const {
    return size != 0 && Across() > 0 && SpacingSetsWordsApart(charSpacing * 1000 / std::fabs(size), spaceWidth);
  }
  // The spacing of the letter-spaced run that the next string continues; 0 outside one.
  double RunSpacing() const { return run.Open(charSpacing) ? CharSpace() : 0; }
  // Whether a string shown now, at the current position and size, is a word apart from a
  // mark in a smaller size just before it. Judged when the string is shown, so that the
  // order in which the size and the position were set does not matter. After a mark raised
  // or lowered that began a word of its own (a footnote's number before its first word) it
  // is; after a mark inside a word or after it (the 2 of H2O, a footnote's number after its
  // word) only when set a script's space apart from the mark, as TeX sets a formula's
  // symbols after their scripts. A string kerned back into the mark is no new word.
  bool AfterMark() const {
    const double lineHeight = LineHeight();
    if (!(shownLineHeight > 0 && shownLineHeight < 0.85 * lineHeight)) return false;
    const double gap = x - shownEndX;
    if (shownOpensWord) return std::fabs(y - shownY) >= 0.1 * lineHeight && gap >= -1e-6 * lineHeight;
    return gap >= kScriptSpace * lineHeight;
  }
  // Whether a string shown now is a word of its own drawn back over the end of the last one
  // (kWordDrawnBack): that one began a word, this one stands on its baseline in its size and
  // starts inside it, kWordDrawnBack of the size or more back from its end.
  bool DrawnOverWordEnd() const {
    const double lineHeight = LineHeight();
    if (!shownOpensWord || !(lineHeight > 0) || std::fabs(shownLineHeight - lineHeight) > 0.05 * lineHeight)
      return false;
    return std::fabs(y - shownY) < 0.1 * lineHeight && x <= shownEndX - kWordDrawnBack * lineHeight &&
           x > shownStartX;
  }
};

TPDFExtractor::TPDFExtractor(TPDFDictionary* resources, TPDFFontCollection* fonts)
    : resources_(resources), fonts_(fonts) {}

TPDFObject* TPDFExtractor::ResolveObject(TPDFObject* object) {
  for (int step = 0; step < kMaxReferenceChain; ++step) {
    auto* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = OnResolveObject ? OnResolveObject(ref) : ref->Resolve();
  }
  return PDFCast<TPDFIndRef>(object) ? nullptr : object;
}

void TPDFExtractor::ResolveFontDictionary() {
  fontDictionary_ = nullptr;
  try {
    if (resources_) fontDictionary_ = PDFCast<TPDFDictionary>(ResolveObject(resources_->GetValue("Font", false)));
  } catch (...) {
    fontDictionary_ = nullptr;
  }
}

std::string TPDFExtractor::GetBaseFontName(const std::string& resourceName) {
  if (auto found = baseFontNames_.find(resourceName); found != baseFontNames_.end()) return found->second;
  if (!fontDictionary_) ResolveFontDictionary();
  std::string name;
  try {
    if (fontDictionary_) {
      if (auto* font = PDFCast<TPDFDictionary>(ResolveObject(fontDictionary_->GetValue(resourceName, false))))
        if (auto* base = PDFCast<TPDFName>(ResolveObject(font->GetValue("BaseFont", false)))) name = base->NameValue;
    }
  } catch (...) {
    name.clear();
  }
  baseFontNames_.emplace(resourceName, name);
  return name;
}

namespace {

// A code's width in thousandths of the text size from a composite font's widths (none: 1000).
double CIDCodeWidth(const TPDFFontCollectionData& font, std::uint16_t code) {
  std::int32_t width;
  return font.CIDWidths && font.CIDWidthIndex.Find(code, width) ? width : 1000;
}

}  // namespace

double TPDFExtractor::TextWidth(const State& s, std::string_view bytes) const {
  const double perUnit = s.Across() * s.size / 1000;
  const double charSpace = s.CharSpace();
  double width = 0;
  if (s.cidFont && fonts_ && fonts_->CurrentFont) {
    const TPDFFontCollectionData& font = *fonts_->CurrentFont;
    TOndaraCodeList& codes = codes_;
    fonts_->StringToCodes(bytes, codes);
    for (const std::uint16_t code : codes) width += CIDCodeWidth(font, code) * perUnit + charSpace;
    return width;
  }
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    width += s.font->widths[code] * perUnit + charSpace;
    if (code == s.spaceCode) width += s.WordSpace();
  }
  return width;
}

double TPDFExtractor::EdgeGlyphWidth(const State& s, std::string_view bytes, bool last) const {
  if (bytes.empty()) return 0;
  const double perUnit = std::fabs(s.Across() * s.size) / 1000;
  if (s.cidFont && fonts_ && fonts_->CurrentFont) {
    TOndaraCodeList& codes = codes_;
    fonts_->StringToCodes(bytes, codes);
    if (codes.empty()) return 0;
    return CIDCodeWidth(*fonts_->CurrentFont, last ? codes.back() : codes.front()) * perUnit;
  }
  return s.font->widths[static_cast<unsigned char>(last ? bytes.back() : bytes.front())] * perUnit;
}

bool TPDFExtractor::LetterSpaced(const State& s, std::string_view bytes) const {
  if (!s.SpacedOut()) return false;
  return s.run.Continues(s.charSpacing, true, CountShownGlyphs(fonts_, s.cidFont, bytes, s.spaceCode));
}

WideString TPDFExtractor::DecodeShownText(const State& s, std::string_view bytes) const {
  WideString text;
  const bool spacedOut = s.SpacedOut() && !LetterSpaced(s, bytes);
  // A blank between two glyphs that the character spacing sets a word apart.
  auto append = [&](const WideString& glyph) {
    if (spacedOut && !text.empty() && text.back() != u' ' && !glyph.empty() && glyph.front() != u' ') text += u' ';
    text += glyph;
  };
  if (s.cidFont && fonts_ && fonts_->CurrentFont) {
    TOndaraCodeList& codes = codes_;
    fonts_->StringToCodes(bytes, codes);
    for (const std::uint16_t code : codes) append(fonts_->CodeToUnicode(code));
    return text;
  }
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code == s.spaceCode && !ShownBlankParts(s, code)) continue;
    append(s.font->texts[code]);
  }
  return text;
}

bool TPDFExtractor::ShownBlankParts(const State& s, unsigned code) const {
  if (s.size == 0) return true;
  // The spacings in thousandths of the size, as the font's widths; word spacing moves the
  // blank code only.
  const double charSpacing = s.charSpacing * 1000 / std::fabs(s.size);
  const double spacing = charSpacing + (code == s.spaceCode ? s.wordSpacing * 1000 / std::fabs(s.size) : 0);
  return BlankPartsWords(charSpacing + s.font->widths[code] + spacing, spacing, s.spaceWidth);
}

double TPDFExtractor::TrailingSpacing(const State& s, std::string_view bytes) const {
  if (bytes.empty()) return 0;
  const bool blank = !s.cidFont && static_cast<unsigned char>(bytes.back()) == s.spaceCode;
  return s.CharSpace() + (blank ? s.WordSpace() : 0);
}

void TPDFExtractor::TurnTextTo(State& s, double turn) {
  if (std::fabs(turn - s.turn) < 1e-3) return;
  s.turn = turn;
  s.space = ++spaces_;
}

std::size_t TPDFExtractor::DrawnAgain(const State& s, std::string_view bytes) {
  // Each glyph, and where its bytes end.
  std::vector<TPlacedGlyph>& glyphs = placed_;
  std::vector<std::size_t>& ends = placedEnds_;
  glyphs.clear();
  ends.clear();
  const double perUnit = s.Across() * s.size / 1000;
  double x = s.x;
  bool byBytes = true;  // a glyph's bytes are known, so that a string can lose some of them
  const auto place = [&](const WideString& text, std::size_t end) {
    glyphs.push_back({text.empty() ? u'\0' : text.front(), x, s.y});
    ends.push_back(end);
  };
  if (s.cidFont) {
    if (!fonts_ || !fonts_->CurrentFont) return 0;
    TOndaraCodeList& codes = codes_;
    fonts_->StringToCodes(bytes, codes);
    if (codes.empty()) return 0;
    byBytes = bytes.size() % codes.size() == 0;
    const std::size_t length = bytes.size() / codes.size();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      place(fonts_->CodeToUnicode(codes[i]), (i + 1) * length);
      x += CIDCodeWidth(*fonts_->CurrentFont, codes[i]) * perUnit + s.CharSpace();
    }
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto code = static_cast<unsigned char>(bytes[i]);
      place(s.font->texts[code], i + 1);
      x += s.font->widths[code] * perUnit + s.CharSpace() + (code == s.spaceCode ? s.WordSpace() : 0);
    }
  }
  // Along the line glyphs stand an advance apart in the size along it; across it, a line's
  // height apart.
  const double em = std::min(std::fabs(s.size * s.Across()), s.LineHeight());
  const std::size_t again = drawn_.DrawnAgain(s.space, glyphs, em);
  if (again == glyphs.size()) return again > 0 ? bytes.size() : 0;
  return again > 0 && byBytes ? ends[again - 1] : 0;
}

void TPDFExtractor::SelectFont(State& s, const std::string& resourceName) {
  if (!fonts_ || !fontDictionary_) return;
  auto* ref = PDFCast<TPDFIndRef>(fontDictionary_->GetValue(resourceName, false));
  if (!ref) return;
  fonts_->SelectFont(ref);
  const TPDFFontCollectionData* font = fonts_->CurrentFont;
  if (!font) return;
  s.fontReference = ref;
  // A page selects its few fonts again and again: each font's tables are made once.
  SelectedFont& selected = selectedFonts_[font];
  if (!selected.tables) {
    auto tables = std::make_shared<FontTables>();
    tables->widths = font->Widths;
    // A Type 3 font measures its glyphs in a space of its own.
    if (const double unit = WidthUnit(*font); unit != 1)
      for (double& width : tables->widths) width *= unit;
    tables->texts = font->UnicodeTexts;
    const TFontBlank blank = FontBlank(*font);
    if (blank.standIn) tables->texts[255] = u" ";
    selected.spaceCode = blank.code;
    selected.spaceWidth = blank.width;
    selected.tables = std::move(tables);
  }
  s.cidFont = font->IsCIDFont;
  s.spaceCode = selected.spaceCode;
  s.spaceWidth = selected.spaceWidth;
  s.font = selected.tables;
}

std::string TPDFExtractor::FontLine(const State& s, double x, double y) const {
  return PDFFloatToStr(2, x) + "," + PDFFloatToStr(2, y) + "," + s.colourText + "," + PDFFloatToStr(2, s.size) + ",\"" +
         EscapeFontName(s.baseFont) + "\",\"";
}

void TPDFExtractor::ExtractText(std::string_view content, int option, WideString& text) {
  TContentReader reader{std::string(content)};
  ExtractText(reader, option, text);
}

// One extraction: the text state, the text written so far and what is written.
struct TPDFExtractor::Run {
  State s;
  WideString text;
  bool plain = false;
  bool lines = false;
  // A form's text was read: whatever is shown next starts a line of its own.
  bool breakDue = false;
};

void TPDFExtractor::ExtractText(TContentReader& reader, int option, WideString& text) {
  text.clear();
  ResolveFontDictionary();
  activeForms_.clear();
  formUses_ = 0;
  selectedFonts_.clear();
  drawn_.Clear();
  spaces_ = 0;

  Run run;
  auto tables = std::make_shared<FontTables>();
  tables->widths.fill(kUnknownWidth);
  for (unsigned code = 32; code < 256; ++code) tables->texts[code] = WideString(1, static_cast<char16_t>(code));
  run.s.font = std::move(tables);
  run.plain = option == kPlainText;
  run.lines = option == kStringLines;
  ExtractFrom(reader, run, 0);
  text = CleanExtractedText(run.text);
  if (run.plain) ReadOpeningMarksAsBullets(text);
}

void TPDFExtractor::ExtractForm(std::string_view resourceName, Run& run, int nesting) {
  if (nesting >= kMaxFormNesting || formUses_ >= kMaxFormUses || !resources_) return;
  if (!resourceName.empty() && resourceName[0] == '/') resourceName.remove_prefix(1);
  auto* xobjects = PDFCast<TPDFDictionary>(ResolveObject(resources_->GetValue("XObject", false)));
  if (!xobjects) return;
  TPDFObject* entry = xobjects->GetValue(std::string(resourceName), false);
  auto* stream = PDFCast<TPDFStream>(ResolveObject(entry));
  TPDFDictionary* dictionary = stream ? stream->GetDictionary() : nullptr;
  if (!dictionary) return;
  auto* subtype = PDFCast<TPDFName>(ResolveObject(dictionary->GetValue("Subtype", false)));
  if (!subtype || subtype->NameValue != "Form") return;
  if (!activeForms_.insert(stream).second) return;
  ++formUses_;

  // A form starts in the graphics state of its use and leaves it as it was; its text positions
  // are in a space of its own, so its text is a block apart from what is around it.
  const State outerState = run.s;
  run.s.space = ++spaces_;
  TPDFDictionary* const outerResources = resources_;
  TPDFDictionary* const outerFonts = fontDictionary_;
  std::unordered_map<std::string, std::string> outerNames;
  WideString outerText;
  std::swap(outerText, run.text);
  run.breakDue = false;
  auto* own = PDFCast<TPDFDictionary>(ResolveObject(dictionary->GetValue("Resources", false)));
  if (own && own != resources_) {
    resources_ = own;
    baseFontNames_.swap(outerNames);
    ResolveFontDictionary();
  }
  try {
    TContentReader reader({{stream, PDFCast<TPDFIndRef>(entry)}}, OnDecryptStream, OnRestoreStream);
    ExtractFrom(reader, run, nesting + 1);
  } catch (...) {
    // What the form showed before the fault stays.
  }
  if (resources_ != outerResources) {
    resources_ = outerResources;
    fontDictionary_ = outerFonts;
    baseFontNames_.swap(outerNames);
  }
  activeForms_.erase(stream);
  run.s = outerState;
  if (fonts_ && run.s.fontReference) fonts_->SelectFont(run.s.fontReference);

  WideString formText;
  std::swap(formText, run.text);
  run.text = std::move(outerText);
  if (formText.empty()) return;
  if (run.plain && !run.text.empty() && !EndsWithLineBreak(run.text)) run.text += u"\r\n";
  run.text += formText;
  run.breakDue = run.plain;
}

void TPDFExtractor::ExtractFrom(TContentReader& reader, Run& run, int nesting) {
  State& s = run.s;
  WideString& text = run.text;
  const bool plain = run.plain;
  const bool lines = run.lines;
  auto writeLine = [&](double x, double y, const WideString& shown) {
    for (const char c : FontLine(s, x, y)) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    AppendQuotedLineText(text, shown);
    text += u"\"\r\n";
  };
  // A string shown right where the last one stopped still has that one's trailing spacing
  // between their glyphs.
  auto spacedFromLast = [&](const WideString& before, const WideString& shown) {
    return s.trailing - s.RunSpacing() >= s.SpaceAdvance() / 2 && s.trailing > 0 && !before.empty() &&
           before.back() != u' ' &&
           !shown.empty() && shown.front() != u' ';
  };
  // Whether text ends where a word may begin: nothing, a blank or a line break.
  auto atWordStart = [](const WideString& t) { return t.empty() || t.back() == u' ' || t.back() == u'\n'; };
  // A string shown after a smaller mark is a word apart when the mark began a word of its own
  // (a footnote's number) or stands a script's space before it.
  auto afterMark = [&](const WideString& before, const WideString& shown) {
    return !atWordStart(before) && !shown.empty() && shown.front() != u' ' && s.AfterMark();
  };
  // Whether the string being shown began a word of its own; set as its text is appended.
  bool opening = false;
  // Joins the first glyph of a shown string (its bytes) to the accent or letter it is drawn over.
  auto joinAccent = [&](WideString& before, WideString& shown, std::string_view bytes) {
    return s.overprint && JoinAccentAcross(before, shown, s.back, s.lastGlyphWidth, EdgeGlyphWidth(s, bytes, false));
  };
  // Appends a shown string's text to before: joined to an accent or letter it is drawn over,
  // or a word apart from the last string when that one's spacing set it so, or from a mark
  // that opened a word.
  // Whether the string being shown begins with glyphs drawn again (a bold look drawing each
  // glyph again with the next): its new glyphs go on from those, wherever it starts.
  bool goesOnFromAgain = false;
  // Whether a shown string is a word apart from the text before it: set so by the last
  // string's spacing, after a mark that opened a word, or drawn over the end of a word.
  auto wordApart = [&](const WideString& before, const WideString& shown) {
    return spacedFromLast(before, shown) || afterMark(before, shown) ||
           (!goesOnFromAgain && !atWordStart(before) && !shown.empty() && shown.front() != u' ' &&
            s.DrawnOverWordEnd());
  };
  auto append = [&](WideString& before, WideString shown, std::string_view bytes) {
    if (!joinAccent(before, shown, bytes) && wordApart(before, shown)) before += u' ';
    opening = atWordStart(before) || (!shown.empty() && shown.front() == u' ');
    before += shown;
  };
  // Text shown after a form's text starts a line.
  auto settle = [&] {
    if (!run.breakDue) return;
    run.breakDue = false;
    if (plain && !text.empty() && !EndsWithLineBreak(text)) text += u"\r\n";
  };
  // Where the blank the last move of the position put in lies, and the gap it stands for: a
  // letter-spaced string shown next takes it back when the gap was only its spacing. A move
  // from glyphs set in no wide spacing is judged as plain text: their word ends there.
  std::size_t moveBlankAt = WideString::npos;
  double moveBlankGap = 0;
  bool moveFromSpacedOut = false;
  // The position has moved past glyphs of the current font; letterSpaced: they were part of
  // a letter-spaced run.
  // A move no text has followed yet: where the text shown last left the position (and the
  // spacing after its last glyph), the text before the move wrote its line breaks or blank,
  // and the text after. A further move before any text is judged from there again, in its
  // place: what counts is where the next text appears. Qt sets every line as a text object
  // of its own, moved first to the origin of its matrix, then to the line.
  struct PendingMove {
    bool open = false;
    double x = 0, y = 0, trailing = 0;
    std::size_t before = 0, after = 0;
  } pendingMove;
  auto shownBytes = [&](std::string_view bytes, bool letterSpaced) {
    if (bytes.empty()) return;
    pendingMove.open = false;
    s.run.Shown(s.charSpacing, letterSpaced);
    s.lastSpacedOut = s.SpacedOut();
    s.overprint = false;
    s.lastGlyphWidth = EdgeGlyphWidth(s, bytes, true);
    s.shownStartX = s.x;
    s.x += TextWidth(s, bytes);
    s.trailing = TrailingSpacing(s, bytes);
    s.shownSpaceAdvance = s.SpaceAdvance();
    s.shownLineHeight = s.LineHeight();
    s.shownEndX = s.x - s.trailing;
    s.shownY = s.y;
    s.shownOpensWord = opening;
  };
  // A letter-spaced string opens its run: the move to it is judged with its spacing as well.
  auto openRun = [&](bool letterSpaced) {
    if (letterSpaced && moveFromSpacedOut && moveBlankAt != WideString::npos && moveBlankAt + 1 == text.size() &&
        text.back() == u' ' && moveBlankGap - s.CharSpace() < s.SpaceAdvance() / 2)
      text.pop_back();
    moveBlankAt = WideString::npos;
  };
  // A string drawn again over the text before it adds nothing, not even the blank or line
  // breaks the move to it wrote.
  auto withdrawMove = [&](PendingMove& move) {
    if (move.open && text.size() == move.after) {
      text.resize(move.before);
      moveBlankAt = WideString::npos;
    }
    move.open = false;
  };
  auto show = [&] {
    settle();
    const bool letterSpaced = LetterSpaced(s, s.pending);
    // The glyphs a bold look draws again over themselves are left out.
    const std::size_t again = plain ? DrawnAgain(s, s.pending) : 0;
    goesOnFromAgain = again > 0;
    if (again > 0 && again == s.pending.size()) {
      withdrawMove(pendingMove);
    } else {
      const std::string_view fresh = std::string_view(s.pending).substr(again);
      if (plain) openRun(letterSpaced);
      const WideString shown = DecodeShownText(s, fresh);
      if (plain) append(text, shown, fresh);
      if (lines) writeLine(s.x, s.y, shown);
    }
    shownBytes(s.pending, letterSpaced);
    s.pending.clear();
  };
  // Line breaks and blanks never open the text.
  auto lineBreak = [&] {
    if (plain && !text.empty()) text += u"\r\n";
  };
  auto nextLine = [&] {
    s.x = s.lineX;
    s.y -= s.leading * s.scaleY;
    s.lineY = s.y;
  };
  // A jump of the position: line breaks when it leaves the line, else a blank when it moves
  // far enough along it. A blank is never put before a line break.
  auto jump = [&](double dy, bool spaceDue) {
    if (!plain || run.breakDue || text.empty() || EndsWithLineBreak(text)) return;
    const double lineHeight = s.LineHeight();
    const double distance = std::fabs(dy);
    if (distance >= 0.85 * lineHeight) {
      text += u"\r\n";
      if (distance >= 1.7 * lineHeight) text += u"\r\n";
    } else if (spaceDue) {
      text += u' ';
      moveBlankAt = text.size() - 1;
    }
  };
  // A move of the text position to (x, y) from the last one: a line break or a word gap, or
  // a move back over the glyph just shown.
  auto moveTo = [&](double x, double y) {
    if (pendingMove.open && text.size() == pendingMove.after) {
      text.resize(pendingMove.before);
      moveBlankAt = WideString::npos;
    } else {
      pendingMove = {true, s.previousX, s.previousY, s.trailing, text.size(), 0};
    }
    const double gap = x - pendingMove.x + pendingMove.trailing;
    const double dy = y - pendingMove.y;
    moveBlankGap = gap;
    moveFromSpacedOut = s.lastSpacedOut;
    jump(dy, s.WordGap(gap));
    pendingMove.after = text.size();
    s.overprint = gap < 0 && std::fabs(dy) < 0.85 * s.LineHeight();
    s.back = -gap;
    s.trailing = 0;
  };

  // The states q saved in this content stream; q beyond the bound saves nothing, and as many
  // Q restore nothing.
  std::vector<GraphicsState> saved;
  std::size_t unsaved = 0;

  WideString tjText;
  double tjStartX = 0;
  for (;;) {
    std::string_view token;
    try {
      token = reader.Next();
    } catch (...) {
      break;  // content past the bound: the text read so far stays
    }
    if (token.empty()) break;
    try {
      if (IsStringToken(token)) {
        s.pending = StringBytes(token);
      } else if (token == "[") {
        settle();
        // Its numbers move the position along the line: only a string drawn again that opens
        // it takes back the move before it.
        PendingMove moveBefore = pendingMove;
        pendingMove.open = false;
        tjStartX = s.x;
        tjText.clear();
        bool numberBlank = false;  // the last item was a number that put a blank in
        const double trailingBefore = s.trailing;
        // Word spacing moves only blanks: letters that follow one another in a string stay
        // one word however wide it is.
        for (;;) {
          const std::string_view item = reader.Next();
          if (item.empty() || item == "]") break;
          if (IsStringToken(item)) {
            const std::string bytes = StringBytes(item);
            const bool letterSpaced = LetterSpaced(s, bytes);
            const std::size_t again = plain ? DrawnAgain(s, bytes) : 0;
            goesOnFromAgain = again > 0;
            const std::string_view fresh = std::string_view(bytes).substr(again);
            if (again > 0 && fresh.empty()) {
              // Drawn again: the blank a number put before it goes too, and so does the move
              // to it when it opens the array.
              if (numberBlank) tjText.pop_back();
              if (tjText.empty()) withdrawMove(moveBefore);
            } else if (tjText.empty() && plain) {
              const WideString shown = DecodeShownText(s, fresh);
              openRun(letterSpaced);
              // The array's first string continues the text so far.
              WideString rest = shown;
              if (!joinAccent(text, rest, fresh) && wordApart(text, rest)) tjText += u' ';
              opening = !tjText.empty() || atWordStart(text) || (!rest.empty() && rest.front() == u' ');
              tjText += rest;
            } else {
              append(tjText, DecodeShownText(s, fresh), fresh);
            }
            numberBlank = false;
            moveBefore.open = false;
            shownBytes(bytes, letterSpaced);
          } else if (IsNumber(item)) {
            const double n = PDFStrToFloat(item);
            s.x -= n * s.Across() * s.size / 1000;
            const double gap = -n * std::fabs(s.Across() * s.size) / 1000 + s.trailing;
            numberBlank = SpacingSetsWordsApart(gap - s.RunSpacing(), s.SpaceAdvance());
            if (numberBlank) tjText += u' ';
            if (gap < 0) {
              s.overprint = true;
              s.back = -gap;
            }
            s.trailing = 0;
          }
        }
        // An array not shown by TJ (a dash pattern, say) moves nothing.
        if (reader.Peek() != "TJ") {
          s.x = tjStartX;
          s.trailing = trailingBefore;
          tjText.clear();
        }
      } else if (token == "TJ") {
        if (plain) text += tjText;
        if (lines) writeLine(tjStartX, s.y, tjText);
        tjText.clear();
      } else if (token == "Tj") {
        show();
      } else if (token == "'" || token == "\"") {
        settle();
        if (token == "\"") {
          s.wordSpacing = NumberOr(s.Operand(2), 0);
          s.charSpacing = NumberOr(s.Operand(1), 0);
        }
        if (!EndsWithLineBreak(text)) lineBreak();
        nextLine();
        show();
      } else if (token == "Tf") {
        std::string_view name = s.Operand(2);
        if (!name.empty() && name[0] == '/') name.remove_prefix(1);
        const std::string resourceName(name);
        const double sizeBefore = s.size;
        s.size = NumberOr(s.Operand(1), 12);
        if (lines) s.baseFont = GetBaseFontName(resourceName);
        SelectFont(s, resourceName);
        // A move no text has followed yet is judged again in the larger size of the text it
        // leads to: LibreOffice moves to each line before it sets the line's font, in the size
        // that Q brought back from before the slide's first line.
        if (pendingMove.open && text.size() == pendingMove.after && std::fabs(s.size) > std::fabs(sizeBefore))
          moveTo(s.x, s.y);
      } else if (token == "rg") {
        s.colourText = "#";
        for (int i = 3; i >= 1; --i) AppendComponent(s.colourText, s.Operand(i));
      } else if (token == "g") {
        s.colourText = "#";
        for (int i = 0; i < 3; ++i) AppendComponent(s.colourText, s.Operand(1));
      } else if (token == "BT") {
        s.lineX = s.lineY = 0;
        s.scaleX = s.scaleY = 1;
        TurnTextTo(s, 0);
      } else if (token == "TL") {
        s.leading = NumberOr(s.Operand(1), 0);
      } else if (token == "Tw") {
        s.wordSpacing = NumberOr(s.Operand(1), 0);
      } else if (token == "Tc") {
        s.charSpacing = NumberOr(s.Operand(1), 0);
      } else if (token == "Tz") {
        s.horizontalScaling = NumberOr(s.Operand(1), 100) / 100;
      } else if (token == "Tm") {
        const double a = NumberOr(s.Operand(6), 1), b = NumberOr(s.Operand(5), 0);
        const double c = NumberOr(s.Operand(4), 0), d = NumberOr(s.Operand(3), 1);
        TurnTextTo(s, std::atan2(b, a) + (a * d - b * c < 0 ? 8 : 0));
        if (b == 0 && c == 0) {
          s.scaleX = a;
          s.scaleY = d;
        } else {
          // Turned text: only the lengths along and across its line count.
          s.scaleX = std::hypot(a, b);
          s.scaleY = std::hypot(c, d);
        }
        const double m5 = NumberOr(s.Operand(2), 0), m6 = NumberOr(s.Operand(1), 0);
        s.previousX = s.x;
        s.previousY = s.y;
        moveTo(m5, m6);
        s.x = m5;
        s.y = m6;
        s.lineX = s.x;
        s.lineY = s.y;
      } else if (token == "Td") {
        s.x = s.lineX + NumberOr(s.Operand(2), 0) * s.scaleX;
        s.y = s.lineY + NumberOr(s.Operand(1), 0) * s.scaleY;
        s.lineX = s.x;
        s.lineY = s.y;
        moveTo(s.x, s.y);
      } else if (token == "TD") {
        s.leading = -NumberOr(s.Operand(1), 0);
        s.x = s.lineX + NumberOr(s.Operand(2), 0) * s.scaleX;
        s.y = s.lineY - s.leading * s.scaleY;
        s.lineX = s.x;
        s.lineY = s.y;
        moveTo(s.x, s.y);
      } else if (token == "T*") {
        nextLine();
        s.trailing = 0;
        lineBreak();
      } else if (token == "q") {
        if (saved.size() < kMaxSavedStates) {
          saved.push_back(s);
        } else {
          ++unsaved;
        }
      } else if (token == "Q") {
        if (unsaved > 0) {
          --unsaved;
        } else if (!saved.empty()) {
          TPDFIndRef* const fontBefore = s.fontReference;
          static_cast<GraphicsState&>(s) = std::move(saved.back());
          saved.pop_back();
          if (fonts_ && s.fontReference && s.fontReference != fontBefore) fonts_->SelectFont(s.fontReference);
        }
      } else if (token == "cm") {
        s.space = ++spaces_;
      } else if (token == "Do") {
        ExtractForm(s.Operand(1), run, nesting);
      } else if (token == "ID") {
        // Inline image data runs to an "EI" that stands as a token of its own.
        reader.FindInlineImageEnd();
      } else {
        s.Push(token);
      }
    } catch (...) {
      // A token that fails is skipped.
    }
    s.previousX = s.x;
    s.previousY = s.y;
  }
}

WideString CleanExtractedText(std::u16string_view text) {
  const auto lineBreakAt = [](std::u16string_view t, std::size_t i) {
    return i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n';
  };
  // CR LF, blank, CR LF becomes CR LF: a line break swallows every "blank, line break" that
  // follows it.
  WideString joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (lineBreakAt(text, i)) {
      joined += u"\r\n";
      i += 2;
      while (i < text.size() && text[i] == u' ' && lineBreakAt(text, i + 1)) i += 3;
    } else {
      joined += text[i++];
    }
  }
  // Three line breaks in a row become one, again and again: a run of n >= 3 ends as one when n
  // is odd and as two when it is even.
  WideString out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size();) {
    if (!lineBreakAt(joined, i)) {
      out += joined[i] == u'\0' ? u' ' : joined[i];
      ++i;
      continue;
    }
    std::size_t run = 0;
    while (lineBreakAt(joined, i)) {
      ++run;
      i += 2;
    }
    if (run >= 3) run = run % 2 ? 1 : 2;
    for (std::size_t k = 0; k < run; ++k) out += u"\r\n";
  }
  return ODRTrimSpacesW(out);
}

}  // namespace orvane::pdf
