#pragma once
// Splitting and cleaning text for reading aloud, and decoding HTML entities. All work on
// code page 1252 text with 1-based positions (0 = none) and never fail: any bytes,
// any length. Every routine runs in time linear in its input.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Smallest 1-based position at which a sentence separator begins (CR, LF, ".", "!",
// "?", "]", "}", two blanks, "|" or the broken bar 0xA6); 0 when there is none.
std::size_t FirstSentenceEnd(std::string_view text);

// Words between the separators of "\n\r ,.;:?!" and ".!?)]}" after trimming blanks and
// control characters at both ends.
std::size_t CountWords(std::string_view text);

// Runs of blanks in the trimmed text (each run of blanks counts once).
std::size_t CountBlanks(std::string_view text);

// Length of the longest word, where a word followed by a blank counts that blank too.
std::size_t LongestWordLength(std::string_view text);

// Text of a web page without its menus and link lists: the text cut into fragments
// at the sentence separators, runs of short fragments thinned out, fragments that are
// mere punctuation or hold a word longer than 20 characters dropped; one fragment a
// line, CR LF between them.
std::string RemoveWebNoise(std::string_view text);

// Reflows text whose lines were broken for display into paragraphs ending in ".", "?"
// or "!", one paragraph a line (CR LF after each). With removeWebNoise the text goes
// through RemoveWebNoise first. Pumps events at every line.
void FormatTextForReading(std::string& text, bool removeWebNoise);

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
