/*
 * Tests the built-in queue with no poster installed, and finally an installed poster. The queue is
 * process-wide, so tests can see each other's leftovers.
 */
#include "platform/pump/MainThread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvane::platform {
namespace {

TEST(MainThread, TasksFromOtherThreadsRunInOrderOnTheDrainingThread) {
  // Drains anything left by earlier tests so the count below is exactly 100.
  RunPostedTasks();
  std::vector<int> order;
  const auto main_id = std::this_thread::get_id();
  bool all_on_main = true;
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i)
      PostToMainThread([&, i] {
        order.push_back(i);
        // Runs on whichever thread drains the queue, which must be this one, not the producer.
        all_on_main = all_on_main && std::this_thread::get_id() == main_id;
      });
  });
  producer.join();
  // Posting never runs a task; only the drain does.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(RunPostedTasks(), 100);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(all_on_main);
}

TEST(MainThread, TasksPostedByTasksRunInTheSameDrain) {
  int runs = 0;
  PostToMainThread([&] {
    ++runs;
    PostToMainThread([&] { ++runs; });
  });
  EXPECT_EQ(RunPostedTasks(), 2);
  EXPECT_EQ(runs, 2);
}

TEST(MainThread, WaitReturnsWhenATaskArrivesOrTheTimeIsUp) {
  std::thread late([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostToMainThread([] {});
  });
  // The long timeout is an upper bound: the wait returns when the task arrives after about 20 ms,
  // and it runs.
  EXPECT_EQ(WaitAndRunPostedTasks(10000), 1);
  late.join();
  // Nothing is queued, so this waits the full 10 ms and runs nothing.
  EXPECT_EQ(WaitAndRunPostedTasks(10), 0);
}

TEST(MainThread, InstalledPosterGetsTheTasks) {
  std::vector<MainThreadTask> taken;
  SetMainThreadPoster([&](MainThreadTask t) { taken.push_back(std::move(t)); });
  int runs = 0;
  PostToMainThread([&] { ++runs; });
  SetMainThreadPoster(nullptr);
  // The task went to the poster, not the queue, so removing the poster leaves nothing to drain.
  EXPECT_EQ(RunPostedTasks(), 0);
  ASSERT_EQ(taken.size(), 1u);
  taken[0]();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace orvane::platform
