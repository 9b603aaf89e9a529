// The order in which Ctrl+Tab and Ctrl+Shift+Tab bring the document windows forward.
#include <gtest/gtest.h>

#include "app/main/WindowCycle.h"

namespace orvane {
namespace {

TEST(WindowCycle, GoesRoundInTheOrderOfOpeningPassingOverWindowsThatCannotCome) {
  struct Case {
    std::vector<bool> shown;
    int current;
    bool forward;
    int next;
  };
  const Case cases[] = {
      {{true, true, true}, 0, true, 1},
      {{true, true, true}, 1, true, 2},
      {{true, true, true}, 2, true, 0},  // round past the end
      {{true, true, true}, 0, false, 2},
      {{true, true, true}, 2, false, 1},
      {{true, false, true}, 0, true, 2},   // a hidden window is passed over
      {{true, false, true}, 2, false, 0},
      {{false, true, false, true}, 3, true, 1},
      {{true, true}, 1, true, 0},          // of two, each press the other
      {{true, true}, 0, true, 1},
      {{true}, 0, true, -1},               // none other can come
      {{true, false, false}, 0, false, -1},
      {{}, -1, true, -1},
      {{true, true, true}, -1, true, 0},   // none in front: the first, or the last backward
      {{true, true, true}, -1, false, 2},
      {{false, true, true}, -1, true, 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (bool s : c.shown) shown += s ? '1' : '0';
    EXPECT_EQ(NextInCycle(c.shown, c.current, c.forward), c.next)
        << "shown " << shown << ", current " << c.current << (c.forward ? ", forward" : ", backward");
  }
}

TEST(WindowCycle, PressedAgainAndAgainVisitsEveryWindowOnceARound) {
  const std::vector<bool> shown(5, true);
  for (const bool forward : {true, false}) {
    std::vector<int> visited;
    int current = 3;
    for (int press = 0; press < 5; ++press) visited.push_back(current = NextInCycle(shown, current, forward));
    EXPECT_EQ(visited, forward ? std::vector<int>({4, 0, 1, 2, 3}) : std::vector<int>({2, 1, 0, 4, 3}));
  }
}

}  // namespace
}  // namespace orvane
