#pragma once
// Page work can be called off from another thread: a thread names the flag that calls its
// work off, and the content readers, the stream decoders, the image codecs, shadings, image
// drawing and font loading look at it as they go (by rows, bands or tiles), so that a page that
// takes long to make never keeps its owner from ending. Work called off keeps nothing it made
// halfway: an image or a font cut short is never cached.
#include <atomic>

namespace orvane::pdf {

class TWorkCancellation {
 public:
  // While this lives, flag (not owned; it must outlive this) calls off the page work of the
  // thread that made it, once it is set. nullptr names none.
  explicit TWorkCancellation(const std::atomic<bool>* flag);
  ~TWorkCancellation();
  TWorkCancellation(const TWorkCancellation&) = delete;
  TWorkCancellation& operator=(const TWorkCancellation&) = delete;

  // Throws std::runtime_error when the calling thread's work has been called off.
  static void Check();
  // True when the calling thread's work has been called off: for code that must not throw
  // (a C library's callback) and leaves by its own way.
  static bool CalledOff();
  // The flag named for the calling thread, or nullptr: for handing it on to work done
  // elsewhere on the thread's behalf (the engine library keeps a flag of its own).
  static const std::atomic<bool>* Flag();

 private:
  const std::atomic<bool>* previous_;
};

}  // namespace orvane::pdf
