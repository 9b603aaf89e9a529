/*
 * Hands tasks from any thread to the main thread, through either an installed poster or a built-in
 * queue that the main thread drains. One process-wide state holds both under a single mutex.
 * PostToMainThread copies the poster under the lock and calls it after releasing the lock; without
 * a poster it appends the task and wakes a waiter. RunPostedTasks pops and runs one task at a time
 * until it finds the queue empty. WaitAndRunPostedTasks first blocks on the condition variable
 * until a task arrives or the time is up.
 */
#include "platform/pump/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvane::platform {
namespace {

struct PostState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<MainThreadTask> queue;
  MainThreadPoster poster;
};

PostState& State() {
  static PostState* state = new PostState;  // outlives every thread that may still post
  return *state;
}

}  // namespace

void SetMainThreadPoster(MainThreadPoster poster) {
  std::lock_guard lock(State().mutex);
  State().poster = std::move(poster);
}

void PostToMainThread(MainThreadTask task) {
  PostState& s = State();
  MainThreadPoster poster;
  {
    std::lock_guard lock(s.mutex);
    if (!s.poster) {
      s.queue.push_back(std::move(task));
      s.ready.notify_all();
      return;
    }
    // Copied so the call below runs unlocked: a poster that posts again, or a concurrent
    // SetMainThreadPoster, cannot deadlock or destroy the function mid-call.
    poster = s.poster;
  }
  poster(std::move(task));
}

int RunPostedTasks() {
  PostState& s = State();
  int ran = 0;
  for (;;) {
    MainThreadTask task;
    {
      std::lock_guard lock(s.mutex);
      if (s.queue.empty()) return ran;
      // The lock is released before the task runs, so a task may post. The loop rechecks the
      // queue, so those new tasks run in this same call.
      task = std::move(s.queue.front());
      s.queue.pop_front();
    }
    task();
    ++ran;
  }
}

int WaitAndRunPostedTasks(int timeout_ms) {
  PostState& s = State();
  {
    std::unique_lock lock(s.mutex);
    // A negative or zero timeout checks the queue once without waiting. The predicate ignores
    // spurious wakeups, and a timeout leads to a drain that returns 0.
    s.ready.wait_for(lock, std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0),
                     [&] { return !s.queue.empty(); });
  }
  return RunPostedTasks();
}

}  // namespace orvane::platform
