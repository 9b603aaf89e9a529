#pragma once
// The PDF window's reading and search rules that need no window: where a move button puts
// the reading, where a spoken or found word ends, and how far the view scrolls to keep a
// word on the panel. Texts are code page 1252; positions in paragraphs are 1-based.
#include <functional>
#include <string_view>

#include "app/reading/ReaderProtocol.h"

namespace orvane::pdfreading {

// Where the reading stands: the page and the 0-based index of the paragraph spoken there
// (-1 before the page's first paragraph).
struct ReadingPosition {
  int page = 1;
  int paragraph = -1;
  bool operator==(const ReadingPosition&) const = default;
};

// The number of paragraphs of a page when it is in a page slot, else below 0.
using SlotParagraphCount = std::function<int(int page)>;

// Where a move button puts the reading, given where it stands. The next paragraph spoken
// is the one after the answer's paragraph. A page that is not in a slot is read from its
// first paragraph; pages stay within 1..pageCount.
ReadingPosition MoveReading(ReadingMove move, ReadingPosition at, int pageCount, const SlotParagraphCount& paragraphs);

// True for the characters that end a spoken or found word: LF, CR, blank , . ; : ? !
bool IsWordSeparator(char c);

// The last position of the word that begins at 1-based start: the first position from
// start on, below the text's length, that holds a word separator; the text's length when
// none does.
int WordEnd(std::string_view text, int start);

// The 1-based position of text in paragraph at or after 1-based from; 0 when it is not
// there. Without matchCase both are compared in lower case, accented letters too.
int FindInParagraph(std::string_view paragraph, std::string_view text, int from, bool matchCase);

// How far the vertical position moves (in its units, 200 a page) to bring a word back
// onto the panel: nearest(unitsPerPage / pictureHeight × panelHeight / divisor). A picture
// without height moves nothing.
int ScrollStep(int pictureHeight, int panelHeight, int divisor);

// The vertical position after a word at (top, bottom) on the panel, in panel pixels:
// a word reaching the panel's bottom moves the view down by down (at most to maximum), a
// word above the panel's top moves it up by up (to 0 when it would fall below 1).
int FollowVertically(int position, int maximum, int wordTop, int wordBottom, int panelHeight, int down, int up);

// The horizontal position after a word at (left, right) on the panel: to the maximum when
// it reaches the panel's right edge, to 0 when it starts left of the panel.
int FollowHorizontally(int position, int maximum, int wordLeft, int wordRight, int panelWidth);

}  // namespace orvane::pdfreading
