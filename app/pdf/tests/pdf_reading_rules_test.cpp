#include "app/pdf/PdfReadingRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvane::pdfreading {

void PrintTo(const ReadingPosition& p, std::ostream* os) { *os << "(page " << p.page << ", paragraph " << p.paragraph << ")"; }

namespace {

TEST(PdfReadingRules, MoveButtonsPlaceTheReading) {
  // Pages 4, 5 and 10 are in slots with these paragraph counts; the others are not.
  const std::map<int, int> inSlots{{4, 6}, {5, 3}, {10, 2}, {1, 4}};
  const SlotParagraphCount paragraphs = [&](int page) {
    const auto it = inSlots.find(page);
    return it == inSlots.end() ? -1 : it->second;
  };
  const struct {
    ReadingMove move;
    ReadingPosition at;
    ReadingPosition expected;
  } cases[] = {
      // Previous paragraph: two back, as the next one spoken follows the answer.
      {ReadingMove::PreviousParagraph, {5, 2}, {5, 0}},
      {ReadingMove::PreviousParagraph, {5, 1}, {5, -1}},
      // At the first paragraph of page 5: the last paragraph of page 4, which is in a slot.
      {ReadingMove::PreviousParagraph, {5, 0}, {4, 4}},
      // Page 3 is in no slot: its first paragraph.
      {ReadingMove::PreviousParagraph, {4, 0}, {3, -1}},
      {ReadingMove::PreviousParagraph, {1, 0}, {1, -1}},
      // Next paragraph: only past the page's last paragraph does it change anything.
      {ReadingMove::NextParagraph, {5, 1}, {5, 1}},
      {ReadingMove::NextParagraph, {5, 3}, {6, -1}},
      {ReadingMove::NextParagraph, {6, 9}, {6, 9}},
      {ReadingMove::NextParagraph, {10, 2}, {10, 0}},
      // Next page: never past the last.
      {ReadingMove::NextPage, {4, 3}, {5, -1}},
      {ReadingMove::NextPage, {10, 1}, {10, -1}},
      // Previous page: its last paragraph when in a slot, else its first; never before page 1.
      {ReadingMove::PreviousPage, {5, 2}, {4, 4}},
      {ReadingMove::PreviousPage, {7, 2}, {6, -1}},
      {ReadingMove::PreviousPage, {2, 0}, {1, 2}},
      {ReadingMove::PreviousPage, {1, 2}, {1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "move " << static_cast<int>(c.move) << " from page " << c.at.page
                                    << " paragraph " << c.at.paragraph);
    EXPECT_EQ(MoveReading(c.move, c.at, 10, paragraphs), c.expected);
  }
}

TEST(PdfReadingRules, WordEndsAtTheFirstSeparator) {
  const struct {
    std::string text;
    int start;
    int end;
  } cases[] = {
      {"Ciao, mondo.", 1, 5},     // the comma
      {"Ciao, mondo.", 7, 12},    // the last character when the separator is the last
      {"uno due", 5, 7},          // no separator after the word: the length
      {"a;b:c?d!e", 3, 4},
      {"riga\r\naltra", 1, 5},
      {"", 1, 0},
      {"parola", 0, 6},           // a start before the text counts from the first character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.start));
    EXPECT_EQ(WordEnd(c.text, c.start), c.end);
  }
}

TEST(PdfReadingRules, SearchInAParagraph) {
  const std::string paragraph = "Il Gatto e il gatto. Citt\xC0 e citt\xE0";  // CITTÀ and città in code page 1252
  const struct {
    std::string text;
    int from;
    bool matchCase;
    int found;
  } cases[] = {
      {"Gatto", 1, false, 4},
      {"Gatto", 5, false, 15},    // from after the first hit
      {"gatto", 1, true, 15},
      {"Gatto", 5, true, 0},
      {"citt\xE0", 1, false, 22},  // the accented capital matches without case
      {"citt\xE0", 1, true, 30},
      {"cane", 1, false, 0},
      {"", 1, false, 0},
      {"gatto", 99, false, 0},    // a start beyond the paragraph
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.from));
    EXPECT_EQ(FindInParagraph(paragraph, c.text, c.from, c.matchCase), c.found);
  }
}

TEST(PdfReadingRules, ScrollFollowsTheWord) {
  // 200 units a page: a 1000-pixel picture on a 500-pixel panel moves 20 units a step.
  EXPECT_EQ(ScrollStep(1000, 500, 5), 20);
  EXPECT_EQ(ScrollStep(1000, 500, 2), 50);
  EXPECT_EQ(ScrollStep(0, 500, 5), 0);   // a picture without height scrolls nothing
  EXPECT_EQ(ScrollStep(-3, 500, 5), 0);

  const struct {
    int position, top, bottom;
    int expected;
  } vertical[] = {
      {100, 10, 40, 100},    // on the panel: stays
      {100, 470, 500, 120},  // reaches the bottom: down
      {590, 470, 520, 600},  // down at most to the maximum
      {100, 0, 20, 70},      // above the top: up
      {25, -5, 20, 0},       // up, but below 1 goes to 0
      {100, -5, 600, 90},    // taller than the panel: down and up again
  };
  for (const auto& c : vertical) {
    SCOPED_TRACE(testing::Message() << c.position << " " << c.top << " " << c.bottom);
    EXPECT_EQ(FollowVertically(c.position, 600, c.top, c.bottom, 500, 20, 30), c.expected);
  }

  EXPECT_EQ(FollowHorizontally(40, 300, 10, 90, 800), 40);
  EXPECT_EQ(FollowHorizontally(40, 300, 700, 800, 800), 300);
  EXPECT_EQ(FollowHorizontally(40, 300, -1, 30, 800), 0);
}

}  // namespace
}  // namespace orvane::pdfreading
