#pragma once
// A count of pieces of work running on other threads, which a thread waits on until few enough
// remain, or until a deadline. A counter that a thread left running may still count down while
// the program ends is made with new and never destroyed: as a static it would be destroyed
// under that thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace orvane::pdf {

class TWorkCounter {
 public:
  // One more piece of work runs.
  void Add();
  // One piece of work has ended: wakes every thread waiting. With none running, counts nothing.
  void Done();
  std::size_t Count();
  // Waits until at most `most` pieces run or the deadline passes (time_point::max() sets none);
  // true when at most `most` run.
  bool WaitForAtMost(std::size_t most, std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

}  // namespace orvane::pdf
