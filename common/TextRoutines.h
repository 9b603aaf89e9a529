#pragma once
// Splitting and cleaning text for reading aloud, and decoding HTML entities. All work on
// code page 1252 text with 1-based positions (0 = none) and never fail: any bytes,
// any length. Every routine runs in time linear in its input.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvane {

// Smallest 1-based position at which a sentence separator begins (CR, LF, ".", "!",
// "?", "]", "}", two blanks, "|" or the broken bar 0xA6); 0 when there is none. A "."
// between two figures (7.50) belongs to its number and is none.
std::size_t FirstSentenceEnd(std::string_view text);

// Words between the separators of "\n\r ,.;:?!" and ".!?)]}" after trimming blanks and
// control characters at both ends.
std::size_t CountWords(std::string_view text);

// Runs of blanks in the trimmed text (each run of blanks counts once).
std::size_t CountBlanks(std::string_view text);

// Length of the longest word, where a word followed by a blank counts that blank too.
std::size_t LongestWordLength(std::string_view text);

// The texts that a page marks as links or as its navigation, header or footer (menus,
// link lists, a site's banner), kept as the fragments RemoveWebNoise cuts a text into,
// so that it can tell them from the page's own short text: a list entry, a heading, a
// table cell. At most kMostBytes of text are taken in.
class NavigationTexts {
 public:
  // One link's or one such element's rendered text (code page 1252).
  void Add(std::string_view text);
  // Whether the fragment is one of those texts, or a row of them with only blanks or
  // punctuation between them ("Home | News", "Home News Contatti").
  bool Holds(std::string_view fragment) const;

  static constexpr std::size_t kMostBytes = 16u << 20;

 private:
  std::unordered_set<std::string> keys_;
  std::size_t added_ = 0;
};

// Text of a web page without its menus and link lists: the text cut into fragments
// at the sentence separators, runs of short fragments thinned out, fragments that are
// mere punctuation or hold a word longer than 20 characters dropped; one fragment a
// line, CR LF between them. Given the page's navigation texts, only fragments among
// them are thinned out; without, any short fragment may be.
std::string RemoveWebNoise(std::string_view text, const NavigationTexts* navigation = nullptr);

// What the reflow's rules look at of a line, as it came in and trimmed.
struct LineShape {
  std::size_t length = 0;     // trimmed length
  char first = 0, last = 0;   // its first and last characters
  std::size_t firstWord = 0;  // the length of its first word (FirstWordLength)
  bool holdsTab = false;      // a TAB inside it: the cells of a row, a label and its value
};

// The lengths of a text's lines, to tell a line that stops short on purpose (a heading,
// a title, a list entry, which a converter gives as a line of its own) from one broken
// where the text was wrapped: wrapped lines run on to about the text's width, a heading
// stops well short of it. A text whose lines are all narrow is a slide or a list, unless
// its breaks show prose wrapped narrow (a newspaper column, a mail wrapped at 35 columns).
class LineWidths {
 public:
  // A non-empty line of the text, by its shape as it came in; the lines are added in
  // the text's order, empty lines left out.
  void Add(const LineShape& line);
  // Whether a line of this trimmed length stops short of where the text's lines run on.
  bool IsShort(std::size_t length) const;
  // Whether a line of lineLength left room within the text's width for a word of
  // wordLength after a blank, so that wrapping did not break it there.
  bool HadRoomFor(std::size_t lineLength, std::size_t wordLength) const;
  // The length that nine lines in ten stay within (0 for no line). Lines longer than
  // kLongestCounted count as that long.
  std::size_t Width() const;
  // Whether the text is narrower than anybody wraps prose (kNarrowestWrap).
  bool IsNarrow() const;
  // Whether a narrow text is prose wrapped to its width all the same. That shows in its
  // breaks: of the lines that end in mid-sentence and go on in a line that begins in
  // lower case, at least half lie inside a sentence that ends at a line's end later on,
  // and would not have had room for that line's first word. The entries of a list, as
  // long as each other, leave no room either, but no sentence ends after them.
  bool IsNarrowProse() const;

  static constexpr std::size_t kLongestCounted = 4096;
  static constexpr std::size_t kNarrowestWrap = 40;

 private:
  // Fewer breaks into a lower-case line that did not fit tell no wrapped prose.
  static constexpr std::size_t kFewestNarrowWraps = 2;

  void Measure() const;

  std::array<std::size_t, kLongestCounted + 1> counts_{};
  std::size_t lines_ = 0;
  // The breaks after a line that ends in mid-sentence into a line that begins in lower
  // case: how many; and by the line's length with a blank and the next line's first word
  // (at most kLongestCounted + 1), those followed by the end of a sentence at a line's
  // end, and those since the last such end, with the lengths they have reached.
  std::size_t lowerCaseBreaks_ = 0;
  std::array<std::size_t, kLongestCounted + 2> reaches_{};
  std::array<std::size_t, kLongestCounted + 2> pendingReaches_{};
  std::vector<std::size_t> pendingTouched_;
  LineShape last_;
  mutable std::size_t width_ = 0;
  mutable bool narrowProse_ = false;
  mutable bool widthKnown_ = true;
};

// The shape of a whole line.
LineShape ShapeOf(std::string_view line);

// Length of the first word of a line: its characters from the first that is no blank or
// control character up to the next that is.
std::size_t FirstWordLength(std::string_view line);

// A line break as the reflow sees it: the line before it and the line after it.
struct LineBreak {
  LineShape line;
  bool afterEmptyLine = false;  // empty lines lie between the line and the next
  LineShape next;
};

// Whether a line break after a line that does not end with ".", "?" or "!" ends the
// paragraph all the same:
// - between two rows of cells (a TAB inside each line: a table, a mail's header lines);
// - after a short line (LineWidths::IsShort) that ends with a colon, or before a line
//   that begins with a capital (code page 1252);
// - after a short line before one that stops short too without ending a sentence, when
//   the next line's first word would have fitted on the first within the text's width:
//   the entries of a list, the rows of a table, a heading over them, which lines wrapped
//   for display are not.
// Across empty lines only a short line's colon ends the paragraph. A line that ends with
// "-" or "_", a broken word, always goes on.
bool LineBreakEndsParagraph(const LineBreak& lineBreak, const LineWidths& widths);

// Reflows text whose lines were broken for display into paragraphs ending in ".", "?"
// or "!", one paragraph a line (CR LF after each): a line without such an end goes on in
// the next line, unless the next line begins with a capital after an empty line or the
// break after the last line that is not empty ends the paragraph (LineBreakEndsParagraph).
// With removeWebNoise the text goes through RemoveWebNoise (with navigation) first. Pumps
// events at every line.
void FormatTextForReading(std::string& text, bool removeWebNoise, const NavigationTexts* navigation = nullptr);

struct HtmlEntity {
  std::string_view entity;       // e.g. "&egrave;" or "&#232;"
  std::string_view replacement;  // code page 1252 text
};

// The entities DecodeHtmlEntities knows, searched in this order, case-sensitive: 86
// named ones, their 86 numeric twins in the same order, then seven numeric entities of
// punctuation. "&nbsp;" gives a plain blank and "&#13;" gives CR LF.
extern const std::array<HtmlEntity, 179> HtmlEntityTable;

// Replaces every entity of HtmlEntityTable in text. Unknown entities and "&" without a
// closing ";" stay as they are; text produced by a replacement is not decoded again
// (so "&amp;lt;" gives "&lt;").
void DecodeHtmlEntities(std::string& text);

}  // namespace orvane
