#include "app/documents/BusyDialog.h"

#include <QCloseEvent>

namespace orvane {

void BusyDialog::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void BusyDialog::reject() {
  // Only the work itself closes the dialog while it runs.
  if (Busy()) {
    CancelPressed();
    return;
  }
  done(QDialog::Rejected);
}

void BusyDialog::done(int result) {
  if (Busy()) return;
  Finish();
  QDialog::done(result);
}

}  // namespace orvane
