#pragma once
#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace orvane {

// A dialog that runs one piece of work and cannot be closed while it runs: the title bar's
// close is refused, Esc presses the cancel button, and done() is refused until the work is
// over. Once the work is over, Finish runs before the dialog closes.
class BusyDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;

 public slots:
  void reject() override;
  void done(int result) override;

 protected:
  // The work runs now; the dialog refuses to close.
  virtual bool Busy() const = 0;
  // What the cancel button does: asks the running work to stop.
  virtual void CancelPressed() = 0;
  // Called on every allowed close, before the dialog hides.
  virtual void Finish() {}

  // The cancel button (BitBtn1), alone at the right of a row added to the bottom of
  // layout; a click calls CancelPressed. Make it after the dialog's other controls.
  QPushButton* AddCancelButton(QVBoxLayout* layout);

  void closeEvent(QCloseEvent* event) override;
};

}  // namespace orvane
