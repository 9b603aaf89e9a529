#pragma once
#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace orvane {

// A dialog that runs one piece of work and stays up while it runs: Esc presses the cancel
// button, done() is refused until the work is over, and a close of the window (its close
// box, Alt+F4, the session's end) calls the work off and ends the program once the work
// has stopped (RequestQuit). Once the work is over, Finish runs before the dialog closes.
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

  // The window was closed while the work ran.
  bool CloseAsked() const { return closeAsked_; }

 private:
  bool closeAsked_ = false;
};

}  // namespace orvane
