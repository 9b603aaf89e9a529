#include "platform/pump/Pump.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/pump/ManualClock.h"

namespace orvane::platform {
namespace {

class PumpTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPumpHandler(nullptr); }
};

TEST_F(PumpTest, ManualClockAnswersOnlyWhatTheTestSets) {
  {
    ManualClock clock(500);
    EXPECT_EQ(ClockMs(), 500);
    clock.Advance(25);
    EXPECT_EQ(ClockMs(), 525);
    clock.Set(7);
    EXPECT_EQ(ClockMs(), 7);
  }
  // Gone: the monotonic system clock is back.
  using namespace std::chrono;
  const auto system = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(static_cast<double>(ClockMs()), static_cast<double>(system), 1000.0);
}

// PumpFor keeps pumping until the clock has moved by the time asked for, and always
// pumps at least once.
TEST_F(PumpTest, PumpForRunsUntilTheClockHasMoved) {
  ManualClock clock(0);
  int pumps = 0;
  SetPumpHandler([&] {
    ++pumps;
    clock.Advance(10);
  });
  struct Case {
    int ms;
    int expectedPumps;
  } cases[] = {{100, 10}, {0, 1}, {-5, 1}, {15, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    pumps = 0;
    const std::int64_t start = ClockMs();
    PumpFor(c.ms);
    EXPECT_EQ(pumps, c.expectedPumps);
    EXPECT_GE(ClockMs() - start, c.ms > 0 ? c.ms : 0);
  }
}

TEST_F(PumpTest, PumpIsANoOpUntilAHandlerIsInstalled) {
  int pumps = 0;
  Pump();
  SetPumpHandler([&] { ++pumps; });
  Pump();
  Pump();
  SetPumpHandler(nullptr);
  Pump();
  EXPECT_EQ(pumps, 2);
}

}  // namespace
}  // namespace orvane::platform
