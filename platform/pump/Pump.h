#pragma once
// The pump-and-clock layer. Long operations on the main thread call Pump() between
// steps so windows stay responsive. The program installs the Qt pump at start-up;
// until then (and in Qt-free code such as the plug-ins and unit tests) Pump() does
// nothing and the clock is the monotonic system clock. Tests install their own clock.
#include <cstdint>
#include <functional>

namespace orvane::platform {

// Handles pending events once.
void Pump();
// Handles events for about ms milliseconds (at least one pump, even for 0).
void PumpFor(int ms);
// Milliseconds from an arbitrary start, monotonic.
std::int64_t ClockMs();

// Replaces the pump (nullptr restores the no-op) and the clock (nullptr restores the
// system clock). Returns nothing; meant for start-up and for tests.
void SetPumpHandler(std::function<void()> pump);
void SetClock(std::function<std::int64_t()> clock);

}  // namespace orvane::platform
