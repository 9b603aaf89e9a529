#pragma once
// Connects the pump-and-clock layer (platform/pump/Pump.h) to Qt: Pump() handles the
// pending events of the main thread's event loop and ClockMs() reads the monotonic clock
// through QElapsedTimer. Called once by the program at start-up, after the application
// object exists.
namespace orvane::platform {

void InstallQtPump();

}  // namespace orvane::platform
