#pragma once
// Helpers for GUI tests: the application object (header-only, so that tests of every
// module can use it), and a hand that acts on the next modal dialog so that no test
// ever waits on a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

class QWidget;

namespace orvane::platform::testing {

// The application object EnsureApplication made, if it made one.
inline QApplication*& MadeApplication() {
  static QApplication* made = nullptr;
  return made;
}

// Deletes that application when every test has run, while the process is still whole: the
// threads it started (WebEngine's among them) stop in order with it, instead of running on
// while exit() frees what they use.
class MadeApplicationEnd final : public ::testing::Environment {
 public:
  void TearDown() override {
    delete MadeApplication();
    MadeApplication() = nullptr;
  }
};
inline ::testing::Environment* const kMadeApplicationEnd =
    ::testing::AddGlobalTestEnvironment(new MadeApplicationEnd);

// Creates the QApplication once (offscreen unless QT_QPA_PLATFORM says otherwise).
inline void EnsureApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "orvane_gui_test";
  static char* argv[] = {name, nullptr};
  MadeApplication() = new QApplication(argc, argv);
}

// Runs open(), which shows a modal dialog; act(dialog) is called once that dialog is on
// screen and must close it. A dialog still open after a generous bound is rejected and
// the test fails, so a wrong act never hangs the run.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act);

}  // namespace orvane::platform::testing
