#include "app/controls/tests/support/ControlsTestApp.h"

#include <QApplication>

namespace orvane::testing {

void EnsureControlsApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "controls_gui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace orvane::testing
