// How the converted-document window follows the marked word across a wide sheet.
#include "app/reading/BookScrolling.h"

#include <gtest/gtest.h>

namespace orvane::txt {
namespace {

TEST(BookScrolling, FollowAcrossMovesOnlyForAWordOutOfView) {
  // An area 1600 pixels wide over a sheet 1903 wide: the bar runs 0..323.
  struct Case {
    const char* name;
    int position, wordLeft, wordRight, expected;
  } cases[] = {
      {"in view", 161, 700, 800, 161},
      {"touching both edges", 161, 0, 1600, 161},
      {"past the right edge", 161, 1550, 1650, 323},      // 161 + 1550 - 20, held at the end
      {"partly past the right edge", 0, 1500, 1601, 323},
      {"past the left edge", 161, -100, -10, 41},         // 161 - 100 - 20
      {"a line's start", 300, -290, -200, 0},
      {"far right, bar at 0", 0, 1610, 1700, 323},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FollowAcross(c.position, 323, c.wordLeft, c.wordRight, 1600, 20), c.expected) << c.name;
  // A narrow area, where the word goes to its left edge without reaching the bar's end.
  EXPECT_EQ(FollowAcross(0, 1100, 900, 1000, 800, 20), 880);
  EXPECT_EQ(FollowAcross(880, 1100, -500, -400, 800, 20), 360);
  // No bar to move.
  EXPECT_EQ(FollowAcross(0, 0, 900, 1000, 800, 20), 0);
}

}  // namespace
}  // namespace orvane::txt
