/*
 * WithModal drives a modal dialog from inside its own event loop: a 10 ms timer looks for the
 * active modal widget, hands it to act once, and after 20 seconds closes any dialog still open and
 * fails the test. The timer must start before open(), which blocks while the dialog runs.
 */
#include "platform/dialogs/tests/support/GuiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace orvane::platform::testing {

void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  QTimer hand;
  QElapsedTimer waited;
  waited.start();
  bool acted = false;
  QObject::connect(&hand, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (!acted) {
      acted = true;
      act(modal);
      return;
    }
    if (waited.elapsed() > 20000) {
      ADD_FAILURE() << "the dialog was still open; closed by force";
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    }
  });
  hand.start(10);
  open();
  hand.stop();
  EXPECT_TRUE(acted) << "no modal dialog was shown";
}

}  // namespace orvane::platform::testing
