#pragma once
// A clock for tests: while a ManualClock lives, ClockMs() answers its time, which moves
// only when the test says so. Time-outs and "pump for N ms" loops then run without
// waiting on the wall clock. Destroying it restores the system clock.
#include <atomic>
#include <cstdint>

#include "platform/pump/Pump.h"

namespace orvane::platform {

class ManualClock {
 public:
  explicit ManualClock(std::int64_t startMs = 0) : now_(startMs) {
    SetClock([this] { return now_.load(); });
  }
  ~ManualClock() { SetClock(nullptr); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void Advance(std::int64_t ms) { now_ += ms; }
  void Set(std::int64_t ms) { now_ = ms; }
  std::int64_t Now() const { return now_.load(); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace orvane::platform
