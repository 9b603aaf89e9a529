#pragma once
// Connects the pump-and-clock layer (platform/pump/Pump.h) to Qt: Pump() handles the
// pending events of the main thread's event loop and ClockMs() reads the monotonic clock
// through QElapsedTimer, and tasks posted to the main thread (platform/pump/MainThread.h)
// are queued into the event loop. Called once by the program at start-up, after the application
// object exists.
namespace orvane::platform {

void InstallQtPump();

}  // namespace orvane::platform
