#pragma once
// Helpers for the dialogs' GUI tests: the application object, and a hand that acts on
// the next modal dialog so that no test ever waits on a box.
#include <functional>

class QWidget;

namespace orvane::platform::testing {

// Creates the QApplication once (offscreen unless QT_QPA_PLATFORM says otherwise).
void EnsureApplication();

// Runs open(), which shows a modal dialog; act(dialog) is called once that dialog is on
// screen and must close it. A dialog still open after a generous bound is rejected and
// the test fails, so a wrong act never hangs the run.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act);

}  // namespace orvane::platform::testing
