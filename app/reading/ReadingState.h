#pragma once
// Reading aloud is one activity for the whole program: at most one window reads at a time.
// These values are shared by every reader window and the main window (which lets the
// voice change only while nothing is read). Main thread only.
#include <cstdint>

namespace orvane {

// 0 idle, 1 speaking, 2 paused.
enum : int { kReadingIdle = 0, kReadingSpeaking = 1, kReadingPaused = 2 };
extern int ReadingState;

// Raised by one each time a window begins reading; the window keeps the new value as its
// ReadingNumber and owns the reading while the two are equal. 1313 at program start.
extern std::int32_t ReadingCounter;

}  // namespace orvane
