/*
 * Window-free rules for the PDF reader. MoveReading steps a page-and-paragraph position, asking a
 * callback for paragraph counts; WordEnd and FindInParagraph work on code page 1252 text with
 * 1-based positions; the scroll helpers turn a word's panel rectangle into new scroll positions.
 */
#include "app/pdf/PdfReadingRules.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "platform/text/Cp1252.h"

namespace orvane::pdfreading {

namespace {

constexpr int kUnitsPerPage = 200;

// Where reading stands on a page's last paragraph, so that it goes on with that one.
int BeforeLastParagraph(int count) { return std::max(-1, count - 2); }

}  // namespace

ReadingPosition MoveReading(ReadingMove move, ReadingPosition at, int pageCount, const SlotParagraphCount& paragraphs) {
  // A pageCount of 0 or below counts as one page.
  const int last = std::max(1, pageCount);
  at.page = std::clamp(at.page, 1, last);
  switch (move) {
    case ReadingMove::PreviousParagraph:
      // Minus two, since paragraph + 1 is spoken next: 3 becomes 1, so paragraph 2 follows; from
      // 0, reading enters the page before.
      at.paragraph -= 2;
      if (at.paragraph < -1) {
        if (at.page > 1) {
          --at.page;
          const int count = paragraphs(at.page);
          // A page of 5 paragraphs gives 3, so its last paragraph, 4, is spoken next.
          at.paragraph = count >= 0 ? BeforeLastParagraph(count) : -1;
        } else {
          at = {1, -1};
        }
      }
      return at;
    case ReadingMove::NextParagraph: {
      const int count = paragraphs(at.page);
      if (count < 0 || at.paragraph < count) return at;  // the next paragraph follows by itself
      // From count on, reading goes to the next page's start; on the last page, a count of 5 gives
      // {last, 3}.
      if (at.page < last) return {at.page + 1, -1};
      return {last, BeforeLastParagraph(count)};
    }
    case ReadingMove::NextPage:
      return {std::min(at.page + 1, last), -1};
    case ReadingMove::PreviousPage: {
      // Back to the page before (never before the first), going on with its last
      // paragraph when its text is at hand.
      const int page = std::max(1, at.page - 1);
      // On page 1, page equals at.page, so no count is asked and the answer is {1, -1}.
      const int count = page < at.page ? paragraphs(page) : -1;
      return {page, count >= 0 ? BeforeLastParagraph(count) : -1};
    }
  }
  return at;
}

bool IsWordSeparator(char c) {
  switch (c) {
    case '\n': case '\r': case ' ': case ',': case '.': case ';': case ':': case '?': case '!':
      return true;
    default:
      return false;
  }
}

int WordEnd(std::string_view text, int start) {
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
  // Position i is tested through text[i − 1]: "ab cd" from 1 gives 3, the blank, and "abc" gives
  // 3, its length.
  for (int i = std::max(start, 1); i < length; ++i)
    if (IsWordSeparator(text[static_cast<std::size_t>(i - 1)])) return i;
  return length;
}

namespace {

char LowerCp1252(char c) {
  // Built once on the first call: each byte goes to Unicode, then to Qt's lower case, then back to
  // code page 1252.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
      const char16_t lower = QChar(u).toLower().unicode();
      const char back = lower == u ? static_cast<char>(b) : UnicodeToCp1252(lower);
      // A lower case the code page lacks keeps the letter as it is.
      t[static_cast<std::size_t>(b)] = (back == '?' && lower != u'?') ? static_cast<char>(b) : back;
    }
    return t;
  }();
  return table[static_cast<unsigned char>(c)];
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // Lowers byte for byte, so the lowered copy keeps every position of the original and a find in
  // it answers for both.
  for (char& c : out) c = LowerCp1252(c);
  return out;
}

}  // namespace

int FindInParagraph(std::string_view paragraph, std::string_view text, int from, bool matchCase) {
  // Empty text, a from below 1 or a from past length + 1 give 0.
  if (text.empty() || from < 1 || static_cast<std::size_t>(from - 1) > paragraph.size()) return 0;
  const std::size_t at = matchCase ? paragraph.find(text, static_cast<std::size_t>(from - 1))
                                   : Lower(paragraph).find(Lower(text), static_cast<std::size_t>(from - 1));
  // A hit at INT_MAX or beyond cannot be returned as an int and counts as not found; otherwise
  // "mondo" in "Ciao mondo" from 1 gives 5 + 1 = 6.
  if (at == std::string_view::npos || at >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(at) + 1;
}

int ScrollStep(int pictureHeight, int panelHeight, int divisor) {
  if (pictureHeight <= 0 || divisor <= 0) return 0;
  // A picture 1000 pixels high, a panel of 600 and divisor 3 give 200 / 1000 × 600 / 3 = 40 units.
  const double step = static_cast<double>(kUnitsPerPage) / pictureHeight * (static_cast<double>(panelHeight) / divisor);
  return static_cast<int>(std::clamp(std::nearbyint(step), 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

int FollowVertically(int position, int maximum, int wordTop, int wordBottom, int panelHeight, int down, int up) {
  // A word taller than the panel meets both rules, and the view stays where it was.
  if (wordBottom >= panelHeight)
    position = static_cast<int>(std::min<long long>(static_cast<long long>(position) + down, maximum));
  if (wordTop < 1) {
    // Done in long long, like the move down, so a large up cannot overflow an int.
    const long long moved = static_cast<long long>(position) - up;
    position = moved < 1 ? 0 : static_cast<int>(moved);
  }
  return position;
}

int FollowHorizontally(int position, int maximum, int wordLeft, int wordRight, int panelWidth) {
  // The right edge is tested first, so a word wider than the panel scrolls to the maximum.
  if (wordRight >= panelWidth) return maximum;
  if (wordLeft < 0) return 0;
  return position;
}

}  // namespace orvane::pdfreading
