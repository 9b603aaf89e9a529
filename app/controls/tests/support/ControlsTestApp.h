#pragma once
// The application object for the controls' widget tests.

namespace orvane::testing {

// Creates the QApplication once (offscreen unless QT_QPA_PLATFORM says otherwise).
void EnsureControlsApplication();

}  // namespace orvane::testing
