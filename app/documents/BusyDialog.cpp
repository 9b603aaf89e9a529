#include "app/documents/BusyDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/WidgetText.h"
#include "app/services/QuitRequest.h"

namespace orvane {

void BusyDialog::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // The window's close, Alt+F4 or the session's end: the user wants out, not the
    // document. The work is called off as by the cancel button, and the program ends
    // once it has stopped.
    event->ignore();
    closeAsked_ = true;
    CancelPressed();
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
  if (closeAsked_) RequestQuit();
}

QPushButton* BusyDialog::AddCancelButton(QVBoxLayout* layout) {
  auto* button = new QPushButton(WidgetMessage(35), this);
  button->setObjectName(QStringLiteral("BitBtn1"));
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this] { CancelPressed(); });
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(button);
  layout->addLayout(row);
  return button;
}

}  // namespace orvane
