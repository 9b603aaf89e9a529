/*
 * Checks the Qt pump, clock and poster installed by InstallQtPump. The fixture creates one
 * QCoreApplication per process and installs the Qt handlers before each test. TearDown restores
 * the default pump and clock but leaves the poster installed. Queued invocations run only when the
 * owning thread pumps, and timers fire under PumpFor. The Qt clock agrees with steady_clock, and a
 * ManualClock can replace the clock while Qt still pumps.
 */
#include "platform/qtpump/QtPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"

namespace orvane::platform {
namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class QtPumpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because the application object keeps argc and argv referenced for its whole life.
    static int argc = 1;
    static char name[] = "qtpump_test";
    static char* argv[] = {name, nullptr};
    // Created once and never deleted; later suites reuse the existing instance.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override { InstallQtPump(); }
  void TearDown() override {
    SetPumpHandler(nullptr);
    SetClock(nullptr);
  }
};

TEST_F(QtPumpTest, PumpDeliversQueuedWork) {
  bool ran = false;
  // Queued, so it waits for the event loop instead of running during this call.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
  EXPECT_FALSE(ran);
  Pump();
  EXPECT_TRUE(ran);
}

TEST_F(QtPumpTest, PumpForLetsTimersFire) {
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  const std::int64_t start = ClockMs();
  while (!fired && ClockMs() - start < 20000) PumpFor(10);
  EXPECT_TRUE(fired);
  EXPECT_GE(ClockMs() - start, 15);  // the timer did not fire before its time
}

TEST_F(QtPumpTest, ClockIsMonotonicAndMatchesTheSystemClock) {
  const std::int64_t a = ClockMs();
  // 50 ms allows for the time between the two readings.
  EXPECT_NEAR(static_cast<double>(a), static_cast<double>(SteadyMs()), 50.0);
  std::int64_t last = a;
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = ClockMs();
    ASSERT_GE(now, last);
    last = now;
  }
}

// Another thread must not pump the main thread's loop.
TEST_F(QtPumpTest, PumpFromAnotherThreadLeavesTheLoopAlone) {
  std::atomic<bool> ran{false};
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
  // The pump handler sees a thread other than the application's and does nothing; join ensures it
  // finished before the check.
  std::thread([] { Pump(); }).join();
  EXPECT_FALSE(ran);
  Pump();
  EXPECT_TRUE(ran);
}

// A test clock installed over the Qt pump drives PumpFor while Qt still pumps.
TEST_F(QtPumpTest, ManualClockDrivesPumpFor) {
  // Its constructor replaces the Qt clock through SetClock; the pump stays Qt's.
  ManualClock clock(0);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    clock.Advance(100);
  });
  // A zero-interval timer fires on each pump and advances the manual clock by 100 ms.
  // PumpFor(1000) therefore ends after at least 10 ticks, with no wall-clock wait beyond the 1 ms
  // sleeps.
  timer.start(0);
  PumpFor(1000);
  EXPECT_GE(clock.Now(), 1000);
  EXPECT_GE(ticks, 10);
}

}  // namespace
}  // namespace orvane::platform
