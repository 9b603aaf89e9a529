// The free-text window's search: where it starts in each direction and what it finds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/reading/MemoSearch.h"

namespace orvane {
namespace {

// selStart and selLength give the memo's selection, down the direction; found is the offset of the
// match's first byte, nullopt when there is none.
struct SearchCase {
  const char* what;
  std::string text;
  std::string find;
  int selStart;
  int selLength;
  bool down;
  std::optional<int> found;
};

// Going down the search begins at selStart + selLength (0 + 4 = 4 finds 7, 1 + 0 = 1 skips the
// match at 0); going up it finds the last match beginning before selStart (13 finds 7, 1 finds 0,
// 0 finds nothing).
TEST(MemoSearch, FindsFromTheSelectionInEitherDirection) {
  const std::string t = "Casa e casa\r\ncasa";
  const SearchCase cases[] = {
      {"down from the caret at the start finds the first character", t, "casa", 0, 0, true, 0},
      {"down from a selected match finds the next one", t, "casa", 0, 4, true, 7},
      {"down across a line end", t, "casa", 7, 4, true, 13},
      {"down past the last match", t, "casa", 13, 4, true, std::nullopt},
      {"down from the caret inside a match skips it", t, "casa", 1, 0, true, 7},
      {"down from the caret at the end", t, "casa", 17, 0, true, std::nullopt},
      {"up from the start finds nothing", t, "casa", 0, 0, false, std::nullopt},
      {"up from a selected match finds the one before", t, "casa", 13, 4, false, 7},
      {"up from the caret just after a match's first character", t, "casa", 1, 0, false, 0},
      {"up from the end", t, "casa", 17, 0, false, 13},
      {"letter case ignored, accented capitals too", "Citt\xC0 e citt\xE0", "CITT\xE0", 1, 0, true, 8},
      {"an empty search text finds nothing", t, "", 0, 0, true, std::nullopt},
      {"a search text longer than the text", "ab", "abc", 0, 0, true, std::nullopt},
  };
  // Each case names itself in the failure message, so a wrong offset points at its rule.
  for (const SearchCase& c : cases)
    EXPECT_EQ(FindInMemo(c.text, c.find, c.selStart, c.selLength, c.down), c.found) << c.what;
}

}  // namespace
}  // namespace orvane
