#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pdflib/base/WorkCounter.h"

using namespace orvane::pdf;
using Clock = std::chrono::steady_clock;

TEST(WorkCounter, AWaitEndsAtItsDeadlineOrWhenFewEnoughRun) {
  TWorkCounter counter;
  counter.Add();
  counter.Add();
  EXPECT_EQ(counter.Count(), 2u);
  EXPECT_TRUE(counter.WaitForAtMost(2, Clock::now()));
  // Nothing ends: the wait ends at its deadline and says so.
  EXPECT_FALSE(counter.WaitForAtMost(1, Clock::now() + std::chrono::milliseconds(20)));

  std::thread worker([&counter] {
    // Gives the wait below time to begin, so that the ends have to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    counter.Done();
    counter.Done();
  });
  // Without a deadline the wait lasts until the last piece of work has ended.
  EXPECT_TRUE(counter.WaitForAtMost(0, Clock::time_point::max()));
  EXPECT_EQ(counter.Count(), 0u);
  worker.join();
}

TEST(WorkCounter, AnEndWithoutAStartCountsNothing) {
  TWorkCounter counter;
  counter.Done();
  EXPECT_EQ(counter.Count(), 0u);
  counter.Add();
  EXPECT_EQ(counter.Count(), 1u);
  counter.Done();
  EXPECT_TRUE(counter.WaitForAtMost(0, Clock::now()));
}
