#pragma once
// Page work can be called off from another thread: a thread names the flag that calls its
// work off, and the content readers look at it as they read, so that a page that takes long
// to make never keeps its owner from ending.
#include <atomic>

namespace orvane::pdf {

class TWorkCancellation {
 public:
  // While this lives, flag (not owned; it must outlive this) calls off the page work of the
  // thread that made it, once it is set.
  explicit TWorkCancellation(const std::atomic<bool>* flag);
  ~TWorkCancellation();
  TWorkCancellation(const TWorkCancellation&) = delete;
  TWorkCancellation& operator=(const TWorkCancellation&) = delete;

  // Throws std::runtime_error when the calling thread's work has been called off.
  static void Check();

 private:
  const std::atomic<bool>* previous_;
};

}  // namespace orvane::pdf
