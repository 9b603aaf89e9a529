/*
 * Routes Pump and ClockMs through replaceable function-local handlers. An empty pump handler means
 * no-op, and an empty clock means steady_clock milliseconds. PumpFor fixes a deadline from ClockMs
 * and pumps at least once. It then sleeps between pumps until that clock reaches the deadline, so
 * an installed test clock decides how long it runs.
 */
#include "platform/pump/Pump.h"

#include <chrono>
#include <thread>

namespace orvane::platform {
namespace {
std::function<void()>& PumpHandler() {
  static std::function<void()> handler;
  return handler;
}
std::function<std::int64_t()>& ClockHandler() {
  static std::function<std::int64_t()> handler;
  return handler;
}
std::int64_t SystemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Pump() {
  if (PumpHandler()) PumpHandler()();
}

void PumpFor(int ms) {
  // Negative ms counts as 0. For example, with the clock at 100 and ms of -5, end is 100 and the
  // check after the first pump breaks.
  const std::int64_t end = ClockMs() + (ms > 0 ? ms : 0);
  do {
    Pump();
    // Checked before sleeping, so a pump that moves the clock past the deadline ends the loop at
    // once.
    if (ClockMs() >= end) break;
    // Without an event loop there is nothing to wait on but time itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(PumpHandler() ? 1 : 5));
  } while (ClockMs() < end);
}

std::int64_t ClockMs() { return ClockHandler() ? ClockHandler()() : SystemClockMs(); }

void SetPumpHandler(std::function<void()> pump) { PumpHandler() = std::move(pump); }
void SetClock(std::function<std::int64_t()> clock) { ClockHandler() = std::move(clock); }

}  // namespace orvane::platform
