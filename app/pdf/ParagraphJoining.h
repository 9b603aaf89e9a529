#pragma once
// A PDF page's plain text, one line after the other, joined into the paragraphs the reader
// speaks: where a sentence runs on from line to line and where a heading, a list entry or a
// contents line stands alone. Qt-free: it reads text taken from PDF files and is fuzzed.
//
// Texts are code page 1252.
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/WordPositions.h"

namespace orvane {

// The text without its quote characters: the right and left double quotation marks of the
// code page, the straight double quote and the backslash that escapes a quote inside a word.
// The paragraphs and the word boxes both lose them, so that words are found in paragraphs.
std::string WithoutQuotes(std::string_view s);

// Plain page text as paragraphs, each followed by CR LF. Lines are cut at every line break (CR
// LF counts as one), quotes are dropped and hyphenated line ends are joined (a hyphen before a
// figure is kept: "AGPL-3"). A line goes on with the paragraph before it when it begins with a
// lower-case letter of the code page, or with a capital, a figure or an opening quote after a
// line that runs on: one that reaches the width of the text around it (its length in
// characters at least 0.8 of the page's and its neighbours'), ends neither with '.' (but for a
// common abbreviation's, "prof.", "pag."), '?', '!', ':' nor a figure, and holds no dot leader.
// A line that begins with a bracket or a brace goes on also after such a line that ends with a
// figure. A numbered entry or heading ("1. ", "2.1 Scope"), a line that begins with a number or
// a bracket after one that begins so too, any other line, and any line after a dot leader,
// begin a paragraph, and so does a numbered entry "[n] " or "(n) " inside a paragraph that opens
// with one of its kind (a reference after one that ends in a DOI). A paragraph also ends at an
// empty line, after a line ending in '.', '?' or '!' (but for an abbreviation's point at the end
// of a line that reaches the text's width), and before a line that begins in lower case after an
// index entry's page numbers on an index page (a third of its lines or more ending in page
// numbers, "abs, 45").
std::string JoinLinesIntoParagraphs(std::string_view text);

// The same, with the page's word boxes and their words as ExtractPageWords reads them, which
// show where each line lies: a capital, figure, bracket or quote does not run on into a line
// that the page shows set apart from the line before it, as a table's rows (cells that start,
// end or stand centred where the cells of the line beside them do, at any gap wider than 0.75
// of the type's height; or gaps of 1.3 heights beside usual blanks in two lines running; a
// justified line's loose blanks line up with nothing), a line of another type size, a line
// farther down than the page's lines lie apart (a footer), or one that starts well right of the
// line before it. A line that begins in lower case stands apart where the page sets it apart
// too: a table's row after a line that does not end with a comma, and an entry of a list whose
// bullets are drawn, not set as text (set in below a lead-in that ends with a colon, or at the
// same left edge after an entry's line that stops short of the text's right edge, but not in a
// typewriter face); a word broken by a hyphen at a line's end always goes on. After a line that
// ends with a point ("Carlo V.", "et al."), a line set in by a first-line indent begins a
// paragraph. On a page of few lines (a slide) an entry of a list begins where a line lies
// farther below the line before it than the slide's closest lines of one size, or is set in
// from it in smaller type (a sub-entry), whatever its first letter.
std::string JoinLinesIntoParagraphs(std::string_view text, const PosizioniParoleInPaginaPDF& boxes,
                                    const std::vector<std::string>& words);

}  // namespace orvane
