#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/content/ContentReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/Extractor.h"

using namespace orvane::pdf;

namespace {

std::string Narrow(const WideString& w) {
  std::string s;
  for (char16_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

// A page whose resources name three fonts: F1 Times-Roman (blank 250), F2 a Helvetica whose
// name needs escaping, F3 a composite font with two-byte codes that map to the same Unicode
// value, each 500 wide. F4 names an object that is not there. F5 is Courier (every glyph and
// the blank 600), F6 a Times-Roman with its own encoding: codes 1 to 9 are accent glyphs, the
// last a combining one; F7 a subset without a blank. Form XObjects are added with AddForm.
class ExtractorPage {
 public:
  ExtractorPage() {
    resolve = [this](TPDFObject* r) -> TPDFObject* {
      ++resolved;
      auto* ref = PDFCast<TPDFIndRef>(r);
      auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
      return found == objects.end() ? nullptr : found->second;
    };
    fonts.OnResolveObject = resolve;
    Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Odd#2CName#22 /Encoding /WinAnsiEncoding >>");
    Add(3, "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [4 0 R]"
           " /ToUnicode 5 0 R >>");
    Add(4, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /DW 500"
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
    auto* map = pool.NewStream(
        "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
        " 1 beginbfrange <0020> <007E> <0020> endbfrange endcmap",
        false);
    objects[5] = map;
    Add(6, "<< /F1 1 0 R /F2 2 0 R /F3 3 0 R /F4 9 0 R /F5 7 0 R /F6 8 0 R /F7 11 0 R >>");
    Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    Add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [1 /grave /acute"
           " /circumflex /dieresis /tilde /ring /caron /cedilla /gravecomb] >> >>");
    // F7: a subset with no blank of its own (code 32 is a letter), /Widths for 33 to 126 only
    // and a missing width of a whole typewriter blank.
    std::string widths;
    for (int code = 33; code <= 126; ++code) widths += " 500";
    Add(11, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Subset /FirstChar 33 /LastChar 126 /Widths [" +
                widths + "] /Encoding << /Differences [32 /a] >> /FontDescriptor 12 0 R >>");
    Add(12, "<< /Type /FontDescriptor /FontName /ABCDEF+Subset /Flags 32 /MissingWidth 600 >>");
    Add(10, "<< >>");
    resources = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Font 6 0 R /XObject 10 0 R >>"));
  }
  void Add(int number, const std::string& text) { objects[number] = pool.StrToObject(text); }
  // A form XObject named name among the page's XObjects, object number; dictionaryEntries go
  // into its dictionary beside /Subtype /Form (its /Resources, say).
  void AddForm(const std::string& name, int number, const std::string& content,
               const std::string& dictionaryEntries = "") {
    auto* dictionary = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " +
                                                                dictionaryEntries + " >>"));
    objects[number] = pool.NewStreamFromDict(content, dictionary);
    PDFCast<TPDFDictionary>(objects[10])->SetValue(name, pool.StrToObject(std::to_string(number) + " 0 R"));
  }
  WideString ExtractWide(const std::string& content, int option = TPDFExtractor::kPlainText) {
    TPDFExtractor extractor(resources, &fonts);
    extractor.OnResolveObject = resolve;
    WideString text;
    extractor.ExtractText(content, option, text);
    return text;
  }
  std::string Extract(const std::string& content, int option = TPDFExtractor::kPlainText) {
    return Narrow(ExtractWide(content, option));
  }
  // The text of a page whose content is these streams, read a piece at a time.
  std::string ExtractStreams(const std::vector<std::string>& streams) {
    std::vector<std::pair<TPDFStream*, TPDFIndRef*>> read;
    for (const std::string& data : streams) {
      auto* stream = pool.NewStreamFromDict(data, PDFCast<TPDFDictionary>(pool.StrToObject("<< >>")));
      stream->RawData = data;
      read.emplace_back(stream, nullptr);
    }
    TContentReader reader(std::move(read));
    TPDFExtractor extractor(resources, &fonts);
    extractor.OnResolveObject = resolve;
    WideString text;
    extractor.ExtractText(reader, TPDFExtractor::kPlainText, text);
    return Narrow(text);
  }

  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  TPDFObjectResolver resolve;
  int resolved = 0;
  TPDFFontCollection fonts;
  TPDFDictionary* resources = nullptr;
};

struct Case {
  const char* name;
  const char* content;
  const char* text;
};

// Each case's content read as plain text, on a page of its own.
template <std::size_t N>
void ExpectPlainTexts(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    ExtractorPage page;
    EXPECT_EQ(page.Extract(c.content), c.text) << c.name;
  }
}

TEST(Extractor, PlainTextSpacingAndLines) {
  const Case cases[] = {
      {"a move down of more than 0.85 lines breaks the line",
       "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET", "Hello\r\nWorld"},
      {"a small move down stays on the line", "BT /F1 12 Tf 72 700 Td (Hello) Tj 40 -2 Td (World) Tj ET",
       "Hello World"},
      {"a move down of more than 1.7 lines leaves a blank line",
       "BT /F1 10 Tf 72 700 Td (A) Tj 0 -30 Td (B) Tj ET", "A\r\n\r\nB"},
      {"a move up of more than 1.7 lines leaves a blank line", "BT /F1 10 Tf 72 700 Td (A) Tj 0 30 Td (B) Tj ET",
       "A\r\n\r\nB"},
      {"a word on the line after a smaller mark raised before it starts anew",
       "BT /F1 7 Tf 72 704 Td (1) Tj /F1 10 Tf 3.5 -4 Td (Aggiungere) Tj ET", "1 Aggiungere"},
      {"a smaller mark raised right after a word stays with it",
       "BT /F1 10 Tf 72 700 Td (Henel) Tj /F1 7 Tf 23.88 4 Td (2) Tj ET", "Henel2"},
      {"a move that continues the string adds nothing",
       "BT /F1 12 Tf 72 700 Td (Hel) Tj 17.328 0 Td (lo) Tj ET", "Hello"},
      {"a move past the string's end by half a blank adds a blank",
       "BT /F1 12 Tf 72 700 Td (Hel) Tj 19 0 Td (lo) Tj ET", "Hel lo"},
      {"a TJ kerning of more than half a blank is a blank", "BT /F1 12 Tf 72 700 Td [(Hello) -300 (World)] TJ ET",
       "Hello World"},
      {"a TJ kerning of less than half a blank is none", "BT /F1 12 Tf 72 700 Td [(Hel) -100 (lo)] TJ ET",
       "Hello"},
      {"TJ kerning between two-byte codes is a blank, not a byte among them",
       "BT /F3 12 Tf 72 700 Td [<00480069> -400 <005400680065007200650021>] TJ ET", "Hi There!"},
      {"word spacing moves blanks only: a string without blanks stays one word",
       "BT /F1 12 Tf 5 Tw 72 700 Td [(Wide)] TJ ET", "Wide"},
      {"word spacing of a justified line widens its blanks only",
       "BT /F1 12 Tf 5 Tw 72 700 Td [(Two words)] TJ ET", "Two words"},
      {"word spacing leaves the two-byte codes of a composite font together",
       "BT /F3 12 Tf 8 Tw 72 700 Td [<004F004B>] TJ ET", "OK"},
      {"character spacing of a word's width sets the glyphs a word apart",
       "BT /F1 10 Tf 72 700 Td (Eric P) Tj 2.5 Tc 24.48 0 Td (.A) Tj 0 Tc 11.11 0 Td (llman) Tj ET",
       "Eric P. Allman"},
      {"narrow character spacing keeps a word whole, however many glyphs",
       "BT /F1 10 Tf 0.6 Tc 72 700 Td (lines are) Tj ET", "lines are"},
      {"the spacing after a string's last glyph is no gap before the next string",
       "BT /F1 14 Tf 72 700 Td 3.5 Tc (cG) Tj 0 Tc 19.824 0 Td (RO) Tj ET", "c GRO"},
      {"a move back by less than a line is a kern, not a blank",
       "BT /F1 12 Tf 72 700 Td (T) Tj 5.8 -2.6 Td (E) Tj 6 2.6 Td (X) Tj ET", "TEX"},
      {"a jump back along the line by more than a line's height is a blank",
       "BT /F1 10 Tf 1 0 0 1 300 700 Tm (B) Tj 1 0 0 1 72 700 Tm (A) Tj ET", "B A"},
      {"Tm jumps: a blank along the line, two line breaks for a large drop",
       "BT /F1 10 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 100 700 Tm (B) Tj 1 0 0 1 72 680 Tm (C) Tj ET",
       "A B\r\n\r\nC"},
      {"the Tm scale multiplies moves and sizes",
       "BT /F1 1 Tf 12 0 0 12 72 700 Tm (A) Tj 0 -1.2 Td (B) Tj 1 -0.1 Td (C) Tj ET", "A\r\nB C"},
      {"mirrored text has the same gaps",
       "BT /F1 1 Tf -12 0 0 -12 72 700 Tm (A) Tj 0 1.2 Td (B) Tj -0.2 0.01 Td (C) Tj ET", "A\r\nB C"},
      {"TD sets the leading that T* then uses",
       "BT /F1 10 Tf 72 700 Td (A) Tj 0 -12 TD (B) Tj T* (C) Tj ET", "A\r\nB\r\nC"},
      {"the quote operators go to the next line; the double quote sets the spacings",
       "BT /F1 10 Tf 12 TL 72 700 Td (A) Tj (B) ' 0 5 (CD) \" [(EF)] TJ ET", "A\r\nB\r\nC D E F"},
      {"three line breaks in a row become one, four become two",
       "BT /F1 10 Tf (A) Tj T* T* T* (B) Tj T* T* T* T* (C) Tj ET", "A\r\nB\r\n\r\nC"},
      {"blanks at the ends go, a blank between line breaks goes",
       "BT /F1 10 Tf ( A ) Tj T* ( ) Tj T* (B  ) Tj ET", "A \r\nB"},
      {"an array that TJ does not show moves nothing",
       "BT /F1 12 Tf 72 700 Td (Hel) Tj [300 200] 0 d 17.328 0 Td (lo) Tj ET", "Hello"},
      {"inline image data is never text",
       "BT /F1 12 Tf 72 700 Td (A) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID \x01(secret) Tj EI Q BT (B) Tj ET", "AB"},
      {"an inline image without its end ends the content", "BT /F1 12 Tf (A) Tj ET BI ID (secret) Tj", "A"},
      {"an EI inside the image data does not end it", "BI ID xEI (secret) Tj\nEI (B) Tj", "B"},
      {"a missing font keeps the one before", "BT /F1 12 Tf [(Hello) -300] TJ /F7 12 Tf [(World)] TJ ET",
       "Hello World"},
      {"text without a font reads as Latin-1", "BT 72 700 Td (caf\xe9) Tj ET", "caf?"},
      {"an unterminated string reads to the end", "BT /F1 12 Tf (A) Tj (B", "A"},
      {"line breaks never open the text", "BT /F1 10 Tf 12 TL T* (A) ' T* (B) Tj ET", "A\r\nB"},
      {"stray operators and odd operands are skipped", "Tf Tm Td TD TL rg g Tw Tc ] TJ ' \" BT /F1 x Tf (A) Tj",
       "A"},
      // A gap between words is found however the font changes at it, as dvips and Distiller
      // files set roman text beside typewriter text.
      {"roman, then typewriter after a TD of a roman blank",
       "BT /F1 10 Tf 72 700 Td (using) Tj /F5 10 Tf 25 0 TD (Ghostscript) Tj ET", "using Ghostscript"},
      {"roman, then typewriter after a Td narrower than half a typewriter blank",
       "BT /F1 10 Tf 72 700 Td (and) Tj /F5 10 Tf 16.9 0 Td (draw) Tj ET", "and draw"},
      {"typewriter, then roman after a narrow roman blank",
       "BT /F5 10 Tf 72 700 Td (draw) Tj /F1 10 Tf 26.2 0 TD (draws) Tj ET",
       "draw draws"},
      {"letters of two fonts that touch stay one word",
       "BT /F1 10 Tf 72 700 Td (Ghost) Tj /F5 10 Tf 23.89 0 TD (script) Tj ET", "Ghostscript"},
      {"typewriter letters that touch stay one word", "BT /F5 10 Tf 72 700 Td (draw_) Tj 30 0 TD (point) Tj ET",
       "draw_point"},
      {"a move by TD back over a letter is no word gap", "BT /F1 10 Tf 72 700 Td (ab) Tj 8 0 TD (c) Tj ET", "abc"},
      {"a font whose blank has only the missing width still parts words at a narrow kern",
       "BT /F7 10 Tf 72 700 Td [(Michel) -254 (Goosens) -257 (et) -258 (al.)] TJ ET", "Michel Goosens et al."},
      {"and still joins letters at a kern of less than half a common blank",
       "BT /F7 10 Tf 72 700 Td [(Mi) -60 (chel)] TJ ET", "Michel"},
  };
  ExpectPlainTexts(cases);
}

// An accent drawn over a letter, before or after it, joins it into the accented letter; an
// accent or letter merely next to another stays as it is.
TEST(Extractor, AccentsDrawnOverLettersJoinThem) {
  const struct {
    const char* name;
    const char* content;
    std::u16string text;
  } cases[] = {
      {"TeX's accent, a move back and the letter", "BT /F1 10 Tf 72 700 Td [(N)-28(\250)528(urnberg)] TJ ET",
       u"N\u00FCrnberg"},
      {"a letter, a move back and the accent", "BT /F1 10 Tf 72 700 Td [(comp)] TJ [(a)400(\264s)] TJ ET",
       u"comp\u00E1s"},
      {"the accent set by a move of its own", "BT /F1 10 Tf 72 700 Td (f) Tj 3.4 0 Td (\250) Tj -0.3 0 Td (ur) Tj ET",
       u"f\u00FCr"},
      {"an accent the code page has no letter for stays", "BT /F1 10 Tf 72 700 Td [(\250)528(x)] TJ ET", u"\u00A8x"},
      {"an accent beside a letter, not over it, stays", "BT /F1 10 Tf 72 700 Td [(\250)(u)] TJ ET", u"\u00A8u"},
      {"letters drawn over one another stay", "BT /F1 10 Tf 72 700 Td [(a)300(b)] TJ ET", u"ab"},
      // TeX's old text encoding: an accent wider than its letter starts a little back over the
      // letter before it; the move back over the accent sets the letter it stands over.
      {"an accent a little back over the letter before it joins the letter after it",
       "BT /F1 10 Tf 72 700 Td [(pi)28(\140)305(e)] TJ ET", u"pi\u00E8"},
      {"the same set by moves", "BT /F1 10 Tf 72 700 Td (pi) Tj 7.5 0 Td (\140) Tj 0.28 0 Td (e) Tj ET", u"pi\u00E8"},
      {"an accent wholly over the letter before it joins that one",
       "BT /F1 10 Tf 72 700 Td [(pi)300(\140)(e)] TJ ET", u"p\u00ECe"},
  };
  for (const auto& c : cases) {
    ExtractorPage page;
    EXPECT_EQ(page.ExtractWide(c.content), c.text) << c.name;
  }
}

// q saves the text state and Q restores it: spacing, font and size set inside q ... Q are
// gone after the Q; the text position goes on.
TEST(Extractor, TextStateEndsAtQ) {
  const Case cases[] = {
      {"character spacing", "q BT /F1 12 Tf 72 700 Td 7 Tc (spaced out) Tj ET Q BT /F1 12 Tf 72 685 Td (of) Tj ET",
       "spaced out\r\nof"},
      {"word spacing", "q 9 Tw Q BT /F1 10 Tf 72 700 Td (a b) Tj 13.5 0 Td (c) Tj ET", "a b c"},
      {"the font and its size", "BT /F1 10 Tf 72 700 Td q /F5 40 Tf Q (Hel) Tj 15.5 0 Td (lo) Tj ET", "Hello"},
      {"leading", "BT /F1 10 Tf 12 TL 1 0 0 1 72 700 Tm (A) Tj q 40 TL Q T* (B) Tj 1 0 0 1 72 664 Tm (C) Tj ET",
       "A\r\nB\r\n\r\nC"},
      {"nested saves restore in turn",
       "q 7 Tc q 0 Tc Q Q BT /F1 12 Tf (of) Tj ET q 7 Tc q 0 Tc Q BT /F1 12 Tf 0 -20 Td (in) Tj ET Q", "of\r\ni n"},
      {"a Q without its q restores nothing", "Q BT /F1 12 Tf 7 Tc (in) Tj ET", "i n"},
      {"the position goes on across Q", "BT /F1 12 Tf 72 700 Td q (Hel) Tj Q (lo) Tj ET", "Hello"},
  };
  ExpectPlainTexts(cases);
  ExtractorPage page;
  EXPECT_EQ(page.Extract("q 1 0 0 rg BT /F1 12 Tf (A) Tj ET Q BT /F1 12 Tf (B) Tj ET", TPDFExtractor::kStringLines),
            "0,0,#FF0000,12,\"Times-Roman\",\"A\"\r\n8.66,0,#000000,12,\"Times-Roman\",\"B\"\r\n");
}

// Type drawn through a text matrix that stretches or condenses it (font expansion), or with
// horizontal scaling: every advance and gap is scaled along the line, the size across it.
// Times-Roman: "updated in" 4194, "documen" 3666, "Hel" 1444 thousandths; Courier 600 each.
TEST(Extractor, TextMatrixScalesAdvancesAndSize) {
  const Case cases[] = {
      {"condensed words placed 2.5 apart, in two fonts",
       "BT /F1 10 Tf 0.95 0 0 1 100 100 Tm [(updated in)] TJ /F5 9 Tf 0.95 0 0 1 142.343 100 Tm [(teubner)] TJ"
       " /F1 10 Tf 0.95 0 0 1 180.753 100 Tm [(version)] TJ ET",
       "updated in teubner version"},
      {"a stretched word drawn in two pieces",
       "BT /F1 10 Tf 1.43 0 0 1.41 72 600 Tm (documen) Tj 1.43 0 0 1.41 124.424 600 Tm (t) Tj ET", "document"},
      {"a stretched word continued by a move in text space",
       "BT /F1 10 Tf 2 0 0 1 72 700 Tm (Hel) Tj 1 0 0 1 100.88 700 Tm (lo) Tj ET", "Hello"},
      {"horizontal scaling widens the advance", "BT /F1 10 Tf 200 Tz 72 700 Td (Hel) Tj 28.88 0 Td (lo) Tj ET",
       "Hello"},
      {"horizontal scaling narrows the gap a kern makes", "BT /F1 10 Tf 20 Tz 72 700 Td [(a) -300 (b)] TJ ET", "a b"},
      {"a flattened size breaks the line at a flattened line's height",
       "BT /F1 10 Tf 1 0 0 0.5 72 700 Tm (A) Tj 1 0 0 0.5 72 694 Tm (B) Tj ET", "A\r\nB"},
  };
  ExpectPlainTexts(cases);
}

// Letters set wide apart by character spacing (a heading, a title) stay one word; a word
// break inside such a run is a gap wider than the spacing by half a blank. A wide spacing over
// two glyphs alone still parts them, as ghostscript writes a blank.
TEST(Extractor, LetterSpacedRunsAreReadAsWords) {
  const Case cases[] = {
      {"a heading with real blanks", "BT /F1 16 Tf 72 700 Td 5 Tc (PRELIMINARY NOTES) Tj ET", "PRELIMINARY NOTES"},
      {"word spacing that takes the spacing off the blanks",
       "BT /F1 16 Tf 72 700 Td 5 Tc -5 Tw (WIDE WORDS) Tj ET", "WIDE WORDS"},
      {"a run in several strings: a move by the spacing joins, a move by a blank more parts",
       "BT /F1 10 Tf 72 700 Td 4 Tc (THE NOT) Tj 70.49 0 Td (ES) Tj 22.17 0 Td (AND) Tj ET", "THE NOTES AND"},
      {"a run opened after a two-glyph string: the move to it is judged with its spacing",
       "BT /F1 10 Tf 72 700 Td 7 Tc (AG) Tj 3 Tc 24.94 0 Td (NU MANU) Tj 68.49 0 Td (AL) Tj ET", "A GNU MANUAL"},
      {"a run in a TJ array", "BT /F1 10 Tf 72 700 Td 4 Tc [(THE NOT) -100 (ES) -700 (AND)] TJ ET", "THE NOTES AND"},
      {"glyphs shown one by one with kerns that undo the spacing are no run, after a run of dots",
       "BT /F1 10 Tf 72 700 Td 5 Tc [(. . .)-300(L)495(i)495(s)495(t)300(o)495(f)] TJ ET", ". . . List of"},
      {"glyphs without blanks set a blank apart are words apart, as Distiller sets typewriter text",
       "BT /F5 10 Tf 72 700 Td 5.2 Tc [(A+B)-10.9(+C)] TJ ET", "A + B + C"},
      {"a letter-spaced phrase placed one plain blank after a word keeps the blank",
       "BT /F1 12 Tf 72 700 Td (Das ist ein) Tj 53.664 0 Td 2.5 Tc (wichtiger Satz) Tj ET",
       "Das ist ein wichtiger Satz"},
      {"two glyphs with a blank's spacing are two words",
       "BT /F1 10 Tf 72 700 Td (the user') Tj 2.5 Tc 33.18 0 Td (sc) Tj 0 Tc 10.83 0 Td (hoice) Tj ET",
       "the user's choice"},
  };
  ExpectPlainTexts(cases);
}

// The text of forms is read where the form is drawn, as a block of its own, with the form's
// resources or else the page's, in the graphics state of its use.
TEST(Extractor, FormsAreReadWhereTheyAreDrawn) {
  const struct {
    const char* name;
    const char* content;
    std::map<std::string, std::string> forms;  // name -> content (object numbers from 20)
    const char* text;
  } cases[] = {
      {"an invisible text layer in a form, as scans carry it",
       "q 612 0 0 792 0 0 cm /Im0 Do Q q /Fm1 Do Q",
       {{"Fm1", "BT 3 Tr /F1 10 Tf 1 0 0 1 72 700 Tm (Scanned) Tj 1 0 0 1 120 700 Tm (words) Tj ET"}},
       "Scanned words"},
      {"form text between page text",
       "BT /F1 12 Tf 72 700 Td (Before) Tj ET /Fm1 Do BT /F1 12 Tf 72 600 Td (After) Tj ET",
       {{"Fm1", "BT /F1 10 Tf 72 650 Td (Inside) Tj ET"}},
       "Before\r\nInside\r\nAfter"},
      {"a form within a form", "/Fm1 Do",
       {{"Fm1", "BT /F1 10 Tf 72 650 Td (Outer) Tj ET /Fm2 Do"}, {"Fm2", "BT /F1 10 Tf 0 0 Td (inner) Tj ET"}},
       "Outer\r\ninner"},
      {"a form drawn twice is read twice", "/Fm1 Do /Fm1 Do", {{"Fm1", "BT /F1 10 Tf 72 650 Td (Twice) Tj ET"}},
       "Twice\r\nTwice"},
      {"a form that draws itself is read once", "/Fm1 Do", {{"Fm1", "BT /F1 10 Tf (Loop) Tj ET /Fm1 Do"}}, "Loop"},
      {"the page's font comes back after the form",
       "BT /F1 12 Tf 72 700 Td (A) Tj ET /Fm1 Do BT 72 600 Td (B) Tj ET",
       {{"Fm1", "BT /F3 12 Tf <0043> Tj ET"}},
       "A\r\nC\r\nB"},
      {"a form without text changes nothing", "BT /F1 12 Tf 72 700 Td (A) Tj ET /Fm1 Do BT 84 700 Td (B) Tj ET",
       {{"Fm1", "0 0 10 10 re f"}},
       "A B"},
      {"an unknown or missing XObject is skipped", "/Nothing Do Do BT /F1 12 Tf (A) Tj ET", {}, "A"},
  };
  for (const auto& c : cases) {
    ExtractorPage page;
    int number = 20;
    for (const auto& [name, content] : c.forms) page.AddForm(name, number++, content);
    EXPECT_EQ(page.Extract(c.content), c.text) << c.name;
  }
}

TEST(Extractor, FormsUseTheirOwnResources) {
  ExtractorPage page;
  page.Add(30, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  page.AddForm("Fm1", 31, "BT /Own 10 Tf 72 650 Td (Own) Tj ET", "/Resources << /Font << /Own 30 0 R >> >>");
  EXPECT_EQ(page.Extract("/Fm1 Do"), "Own");
  EXPECT_EQ(page.Extract("/Fm1 Do", TPDFExtractor::kStringLines), "72,650,#000000,10,\"Courier\",\"Own\"\r\n");
}

// Forms that each draw two others, as deep as the nesting allows: reading stops at the bound
// of form uses instead of running through every one of 2^20 uses.
TEST(Extractor, FormUsesAreBounded) {
  ExtractorPage page;
  for (int level = 0; level < 24; ++level)
    page.AddForm("L" + std::to_string(level), 40 + level,
                 "BT /F1 10 Tf (x) Tj ET /L" + std::to_string(level + 1) + " Do /L" + std::to_string(level + 1) + " Do");
  const std::string text = page.Extract("/L0 Do");
  EXPECT_GT(text.size(), 1000u);
  EXPECT_LE(std::count(text.begin(), text.end(), 'x'), TPDFExtractor::kMaxFormUses);
}

// The accent glyphs of a font with its own encoding, set over a letter by moves of the text
// position as Distiller writes them, join the letter whatever form of the accent the font has.
TEST(Extractor, AccentGlyphsSetByMovesJoinTheirLetter) {
  const struct {
    const char* accentCode;
    const char* letter;
    std::u16string joined;
  } cases[] = {
      {"\\001", "o", u"\u00F2"}, {"\\002", "e", u"\u00E9"}, {"\\003", "o", u"\u00F4"}, {"\\004", "u", u"\u00FC"},
      {"\\005", "n", u"\u00F1"}, {"\\006", "a", u"\u00E5"}, {"\\007", "s", u"\u0161"}, {"\\010", "c", u"\u00E7"},
      {"\\011", "a", u"\u00E0"},
  };
  for (const auto& c : cases) {
    ExtractorPage page;
    // "pu", a move to the accent, the accent, a move back and the letter under it.
    const std::string content = std::string("BT /F6 1 Tf 10 0 0 10 72 700 Tm (pu) Tj 1.05 0 TD (") + c.accentCode +
                                ") Tj -0.05 0 TD (" + c.letter + ") Tj (!) Tj ET";
    EXPECT_EQ(page.ExtractWide(content), u"pu" + c.joined + u"!") << c.accentCode;
  }
}

// A Type 3 font measures its glyphs in its own glyph space, which its font matrix maps onto the
// em: strings that continue one another stay one word, and a gap is measured as in any font.
TEST(Extractor, Type3FontsMeasureInTheirGlyphSpace) {
  ExtractorPage page;
  // Glyphs 50 units wide in a space of 1/0.012 units to the em: 0.6 em.
  page.Add(33, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.012 0 0 0.012 0 0] /FontBBox [0 0 50 70]"
               " /CharProcs << >> /FirstChar 97 /LastChar 99 /Widths [50 50 50]"
               " /Encoding << /Differences [97 /a /b /c] >> >>");
  PDFCast<TPDFDictionary>(page.objects[6])->SetValue("F9", page.pool.StrToObject("33 0 R"));
  EXPECT_EQ(page.Extract("BT /F9 10 Tf 72 700 Td (ab) Tj 12 0 Td (c) Tj 8 0 Td (a) Tj ET"), "abc a");
}

// Qt sets every line as a text object of its own: a flipped text matrix at the origin, then a
// move to the line, each glyph placed by a move of its own, and its map gives the blank glyph
// a tab. The text reads as set: lines one below the other, words parted by blanks.
TEST(Extractor, LinesSetAsTextObjectsOfTheirOwn) {
  const Case cases[] = {
      {"a text object per line at a flipped matrix",
       "BT /F1 12 Tf 1 0 0 -1 72 700 Tm (One) Tj ET BT /F1 12 Tf 1 0 0 -1 72 686 Tm (two) Tj ET"
       " BT /F1 12 Tf 1 0 0 -1 72 672 Tm (three) Tj ET",
       "One\r\ntwo\r\nthree"},
      {"a text object per line, moved to its line from the matrix's origin",
       "1 0 0 -1 0 792 cm BT /F1 12 Tf 1 0 0 -1 0 0 Tm 72 -92 Td (One) Tj ET"
       " BT /F1 12 Tf 1 0 0 -1 0 0 Tm 72 -106 Td (two) Tj ET BT /F1 12 Tf 1 0 0 -1 0 0 Tm 72 -120 Td (three) Tj ET",
       "One\r\ntwo\r\nthree"},
      {"moves with no text between them count from the text before",
       "BT /F1 12 Tf 72 700 Td (Hel) Tj 0 -50 Td 17.328 50 Td (lo) Tj 100 0 Td 0 -14 Td (World) Tj ET",
       "Hello\r\nWorld"},
      {"a paragraph's gap is still a blank line",
       "BT /F1 12 Tf 1 0 0 -1 0 0 Tm 72 -92 Td (One) Tj ET BT /F1 12 Tf 1 0 0 -1 0 0 Tm 72 -120 Td (two) Tj ET",
       "One\r\n\r\ntwo"},
      // LibreOffice Impress moves to each line before it sets the line's font, in its own q ... Q
      // that brings the size of before back: the lines of an entry in 25.6 point type, 28.7
      // apart, are one line from the next, the entries a small bullet's blank line apart.
      {"the move to a line judged in the size set after it",
       "q BT 40 325 Td /F1 11.5 Tf (a) Tj ET Q q BT 60 319 Td /F1 25.6 Tf (Leggere ogni) Tj ET Q"
       " q BT 60 290 Td /F1 25.6 Tf (giorno) Tj ET Q q BT 40 256 Td /F1 11.5 Tf (a) Tj ET Q"
       " q BT 60 250 Td /F1 25.6 Tf (Discutere) Tj ET Q",
       "a Leggere ogni\r\ngiorno\r\n\r\na Discutere"},
      {"glyphs placed one by one, a tab for the blank glyph",
       "BT /F8 12 Tf 1 0 0 -1 0 0 Tm 72 -700 Td <0001> Tj 6 0 Td <0002> Tj 6 0 Td <0003> Tj 6 0 Td <0004> Tj"
       " 6 0 Td <0002> Tj ET",
       "Un an"},
  };
  for (const Case& c : cases) {
    ExtractorPage page;
    page.Add(30, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H"
                 " /DescendantFonts [31 0 R] /ToUnicode 32 0 R >>");
    page.Add(31, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /W [1 [500 500 500 500]]"
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
    page.objects[32] = page.pool.NewStream(
        "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange"
        " 1 beginbfrange <0001> <0004> [<0055> <006E> <0009> <0061>] endbfrange endcmap",
        false);
    PDFCast<TPDFDictionary>(page.objects[6])->SetValue("F8", page.pool.StrToObject("30 0 R"));
    EXPECT_EQ(page.Extract(c.content), c.text) << c.name;
  }
}

// Type drawn twice a hair apart looks bold, as groff's mom draws a heading (each glyph again
// 0.045 along with the next) and other writers a title: the page text reads it once, without
// the blank or line break the move back to it would make. Glyphs drawn after a cm stand in
// another space, whose positions are not set beside these.
TEST(Extractor, GlyphsDrawnAgainOverThemselvesAreReadOnce) {
  const Case cases[] = {
      {"a title drawn again 0.4 along",
       "BT /F1 18 Tf 72 700 Td (Relazione annuale) Tj ET BT /F1 18 Tf 72.4 700 Td (Relazione annuale) Tj ET"
       " BT /F1 12 Tf 72 680 Td (Testo) Tj ET",
       "Relazione annuale\r\nTesto"},
      {"each glyph drawn again with the next",
       "BT /F5 10 Tf 72 700 Td (S) Tj 0.045 0 Td (SA) Tj 6 0 Td (AM) Tj 6 0 Td (MP) Tj ET", "SAMP"},
      {"a shown array drawn again, and the blank before a string of it drawn again",
       "BT /F5 10 Tf 72 700 Td [(ab) -600 (cd)] TJ 6.3 0 Td [(b) -600 (cd) -600 (ef)] TJ ET", "ab cd ef"},
      {"drawn again after Q", "q BT /F5 10 Tf 72 700 Td (ab) Tj ET Q q BT /F5 10 Tf 72.3 700 Td (ab) Tj ET Q", "ab"},
      {"the same letter a kern along", "BT /F5 10 Tf 72 700 Td (l) Tj 4 0 Td (l) Tj ET", "ll"},
      {"the same letter a fifth of its size along", "BT /F5 10 Tf 72 700 Td (l) Tj ET BT /F5 10 Tf 74 700 Td (l) Tj ET",
       "ll"},
      {"a title over its shadows in two greys, 1.4 pt and 0.7 pt away at 14 pt",
       "0.75 g BT /F1 14 Tf 73.4 698.6 Td (Titolo con ombra) Tj ET 0.5 g BT /F1 14 Tf 72.7 699.3 Td (Titolo con ombra)"
       " Tj ET 0 g BT /F1 14 Tf 72 700 Td (Titolo con ombra) Tj ET BT /F1 11 Tf 72 680 Td (Testo) Tj ET",
       "Titolo con ombra\r\n\r\nTesto"},
      {"a new word over the start of one drawn before others",
       "BT /F5 10 Tf 72 700 Td (w0) Tj 0 -20 Td (x) Tj 0 20 Td (w8) Tj ET", "w0\r\n\r\nx\r\n\r\nw8"},
      {"the same text after a cm",
       "q BT /F5 10 Tf 72 700 Td (ab) Tj ET Q q 1 0 0 1 0 -20 cm BT /F5 10 Tf 72 700 Td (ab) Tj ET Q", "ab ab"},
      {"the same letter turned about the same point",
       "BT /F5 10 Tf 1 0 0 1 72 700 Tm (A) Tj 0 1 -1 0 72 700 Tm (A) Tj -1 0 0 -1 72 700 Tm (A) Tj ET", "AAA"},
  };
  ExpectPlainTexts(cases);
}

// A string in the size of a word before it, on its baseline, that starts half its size or more
// back inside that word is a word of its own drawn over its end (table headings whose boxes
// touch); a letter kerned back a little, a smaller one raised, or an accent joins the word.
TEST(Extractor, AWordDrawnBackOverTheEndOfTheWordBeforeIsAWordOfItsOwn) {
  // "dimensione" in Helvetica at 10 pt ends 51.13 along.
  const Case cases[] = {
      {"two headings, the second 8.8 pt back inside the first",
       "BT /F5 10 Tf 180 700 Td (dimensione) Tj ET BT /F5 10 Tf 222.33 700 Td (descrizione) Tj ET",
       "dimensione descrizione"},
      {"the same in one text object", "BT /F5 10 Tf 180 700 Td (dimensione) Tj 42.33 0 Td (descrizione) Tj ET",
       "dimensione descrizione"},
      {"a shown array", "BT /F5 10 Tf 180 700 Td [(dimensione) 880 (descrizione)] TJ ET", "dimensione descrizione"},
      {"a letter kerned back", "BT /F5 10 Tf 72 700 Td (W) Tj 8.3 0 Td (ord) Tj ET", "Word"},
      {"a smaller letter raised, 0.36 of the size back",
       "BT /F5 10 Tf 72 700 Td (L) Tj /F5 7 Tf 1 0 0 1 74 702 Tm (A) Tj ET", "LA"},
  };
  ExpectPlainTexts(cases);
}

// A list's mark that code page 1252 lacks (a symbol font's private-use bullet, a triangle, a
// check mark) opening a line and standing alone reads as the bullet; in mid-line, or run into
// letters, it stays, and so do a symbol font's letters and the pieces of large braces.
TEST(Extractor, MarksOpeningALineReadAsBullets) {
  const struct {
    const char* name;
    const char* content;
    std::u16string text;
  } cases[] = {
      {"marks before entries, each a line",
       "BT /F8 9 Tf 60 700 Td <01> Tj /F1 12 Tf 20 0 Td (uno) Tj -20 -16 Td /F8 9 Tf <02> Tj /F1 12 Tf 20 0 Td (due) Tj"
       " ET",
       u"\u2022 uno\r\n\u2022 due"},
      {"a mark and its entry in one string", "BT /F8 12 Tf 60 700 Td <032004> Tj ET", u"\u2022 x"},
      {"a check mark in mid-line", "BT /F1 12 Tf 60 700 Td (voto ) Tj /F8 12 Tf <03> Tj ET", u"voto \u2713"},
      {"marks run into one another", "BT /F8 12 Tf 60 700 Td <0101> Tj ET", u"\u25B8\u25B8"},
      {"a symbol font's Greek letter", "BT /F8 12 Tf 60 700 Td <052004> Tj ET", u"\uF061 x"},
      {"the top of a large brace", "BT /F8 12 Tf 60 700 Td <06> Tj ET", u"\uF8F1"},
      {"the Symbol font's minus before a figure", "BT /F8 12 Tf 60 700 Td <07> Tj /F1 12 Tf 20 0 Td (5 gradi) Tj ET",
       u"\uF02D 5 gradi"},
      {"the Symbol font's plus", "BT /F8 12 Tf 60 700 Td <08> Tj /F1 12 Tf 20 0 Td (3 gradi) Tj ET", u"\uF02B 3 gradi"},
      {"the Symbol font's less-or-equal", "BT /F8 12 Tf 60 700 Td <0A> Tj /F1 12 Tf 20 0 Td (10) Tj ET", u"\uF0A3 10"},
      {"the Symbol font's bullet", "BT /F8 12 Tf 60 700 Td <09> Tj /F1 12 Tf 20 0 Td (voce) Tj ET", u"\u2022 voce"},
  };
  for (const auto& c : cases) {
    ExtractorPage page;
    page.Add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbols /FirstChar 1 /LastChar 32 /ToUnicode 21 0 R >>");
    page.objects[21] = page.pool.NewStream(
        "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 10 beginbfchar <01> <25B8> <02> <F095> <03> <2713>"
        " <04> <0078> <05> <F061> <06> <F8F1> <07> <F02D> <08> <F02B> <09> <F0B7> <0A> <F0A3> endbfchar"
        " endcmap",
        false);
    PDFCast<TPDFDictionary>(page.objects[6])->SetValue("F8", page.pool.StrToObject("20 0 R"));
    EXPECT_EQ(page.ExtractWide(c.content), c.text) << c.name;
  }
}

TEST(Extractor, StringLines) {
  const Case cases[] = {
      {"rg sets the colour; the line has position, size, font and text",
       "1 0 0 rg BT /F1 12 Tf 72 700 Td (Hi) Tj ET", "72,700,#FF0000,12,\"Times-Roman\",\"Hi\"\r\n"},
      {"g sets a grey; x moves by the string's width",
       "0.5 g BT /F1 10.125 Tf 72 700 Td (Hi) Tj (!) Tj ET",
       "72,700,#808080,10.13,\"Times-Roman\",\"Hi\"\r\n82.13,700,#808080,10.13,\"Times-Roman\",\"!\"\r\n"},
      {"a TJ line starts where the array started",
       "BT /F1 10 Tf 50.5 60.25 Td [(A) -500 (B)] TJ ET", "50.5,60.25,#000000,10,\"Times-Roman\",\"A B\"\r\n"},
      {"Q restores the font name with the font",
       "BT /F1 12 Tf q /F5 10 Tf Q (A) Tj ET", "0,0,#000000,12,\"Times-Roman\",\"A\"\r\n"},
      {"font names are escaped and quotes in the text carry a backslash",
       "BT /F2 9 Tf (say \"hi\") Tj ET", "0,0,#000000,9,\"Odd#2CName#22\",\"say \\\"hi\\\"\"\r\n"},
  };
  for (const Case& c : cases) {
    ExtractorPage page;
    EXPECT_EQ(page.Extract(c.content, TPDFExtractor::kStringLines), c.text) << c.name;
  }
}

TEST(Extractor, OtherOptionsWriteNothing) {
  for (const int option : {1, 3, -1}) {
    ExtractorPage page;
    EXPECT_EQ(page.Extract("BT /F1 12 Tf (Hello) Tj T* [(A)] TJ ET", option), "") << option;
    ASSERT_NE(page.fonts.CurrentFont, nullptr) << option;
    EXPECT_EQ(page.fonts.CurrentFont->ObjectNumber, 1) << option;
  }
}

TEST(Extractor, WithoutResolverReferencesResolveThroughTheirPool) {
  ExtractorPage page;
  page.pool.OnResolveRef = [&](TPDFIndRef* ref, std::int32_t, std::int32_t, TPDFObject*& result) {
    result = page.resolve(ref);
  };
  TPDFExtractor extractor(page.resources, &page.fonts);
  WideString text;
  extractor.ExtractText("BT /F1 12 Tf [(A) -300 (B)] TJ ET", TPDFExtractor::kStringLines, text);
  EXPECT_EQ(Narrow(text), "0,0,#000000,12,\"Times-Roman\",\"A B\"\r\n");
}

TEST(Extractor, BaseFontNames) {
  ExtractorPage page;
  TPDFExtractor extractor(page.resources, &page.fonts);
  extractor.OnResolveObject = page.resolve;
  EXPECT_EQ(extractor.GetBaseFontName("F1"), "Times-Roman");
  EXPECT_EQ(extractor.GetBaseFontName("F3"), "Wide");
  EXPECT_EQ(extractor.GetBaseFontName("F4"), "");
  EXPECT_EQ(extractor.GetBaseFontName("F9"), "");
  const int before = page.resolved;
  EXPECT_EQ(extractor.GetBaseFontName("F1"), "Times-Roman");
  EXPECT_EQ(page.resolved, before);
}

TEST(Extractor, ResourcesOrFontsMissing) {
  ExtractorPage page;
  WideString text;
  TPDFExtractor noResources(nullptr, &page.fonts);
  noResources.ExtractText("BT /F1 12 Tf 72 700 Td (Hi) Tj 0 -14 Td (there) Tj ET", 0, text);
  EXPECT_EQ(Narrow(text), "Hi\r\nthere");
  TPDFExtractor noFonts(page.resources, nullptr);
  noFonts.OnResolveObject = page.resolve;
  noFonts.ExtractText("BT /F1 12 Tf 72 700 Td (Hi) Tj ET", 2, text);
  EXPECT_EQ(Narrow(text), "72,700,#000000,12,\"Times-Roman\",\"Hi\"\r\n");
}

// The text after an inline image is read wherever the image's "EI" ends against the first
// piece of content read, and when the image ends the first of two content streams.
TEST(Extractor, TextAfterAnInlineImageIsRead) {
  const std::string image = "BI /W 4 /H 1 /BPC 8 /CS /G ID\n";
  const std::string text = "BT /F1 12 Tf 72 700 Td (Hello listener) Tj ET";
  std::vector<std::vector<std::string>> pages;  // the content streams of each page
  for (std::size_t end = 65520; end <= 65545; ++end)
    pages.push_back({image + std::string(end - image.size() - 3, '\x7F') + "\nEI\n" + text});
  pages.push_back({image + "\x7F\x7F\x7F\x7F\nEI", text});
  for (const auto& streams : pages) {
    ExtractorPage page;
    EXPECT_EQ(page.ExtractStreams(streams), "Hello listener")
        << streams.size() << " streams, the first of " << streams[0].size() << " bytes";
  }
}

// The clean-up as stated: each replacement repeated over the whole text while it still applies.
WideString CleanByRepeatedReplacement(WideString t) {
  const auto replaceAll = [&t](std::u16string_view from, std::u16string_view to) {
    for (;;) {
      WideString next;
      bool changed = false;
      for (std::size_t i = 0; i < t.size();) {
        if (t.compare(i, from.size(), from) == 0) {
          next += to;
          i += from.size();
          changed = true;
        } else {
          next += t[i++];
        }
      }
      t = next;
      if (!changed) return;
    }
  };
  replaceAll(u"\r\n \r\n", u"\r\n");
  replaceAll(u"\r\n\r\n\r\n", u"\r\n");
  for (char16_t& c : t)
    if (c == u'\0') c = u' ';
  const auto a = t.find_first_not_of(u' '), b = t.find_last_not_of(u' ');
  return a == WideString::npos ? WideString() : t.substr(a, b - a + 1);
}

TEST(Extractor, CleanUp) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"a\r\n \r\nb", u"a\r\nb"},
      {u"a\r\n \r\n \r\n \r\nb", u"a\r\nb"},
      {u"a\r\n  \r\nb", u"a\r\n  \r\nb"},
      {u"a\r\n\r\n\r\nb", u"a\r\nb"},
      {u"a\r\n\r\n\r\n\r\nb", u"a\r\n\r\nb"},
      {u"a\r\n\r\n\r\n\r\n\r\nb", u"a\r\nb"},
      {u"a\r\n \r\n\r\n\r\nb", u"a\r\nb"},
      {u"a\r\r\n\n\r\n\r\n", u"a\r\r\n\n\r\n\r\n"},
      {std::u16string_view(u"\0a\0b \0", 6), u"a b"},
      {u"   ", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanExtractedText(in), out) << Narrow(WideString(in));
  // Texts of a few characters that meet in every order.
  std::mt19937 random(7);
  const char16_t alphabet[] = {u'a', u' ', u'\r', u'\n', u'\0'};
  for (int round = 0; round < 20000; ++round) {
    WideString text;
    const int length = static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) {
      if (random() % 2) {
        text += u"\r\n";
      } else {
        text += alphabet[random() % 5];
      }
    }
    ASSERT_EQ(CleanExtractedText(text), CleanByRepeatedReplacement(text)) << Narrow(text);
  }
}

}  // namespace
