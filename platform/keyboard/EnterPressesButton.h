#pragma once
// Enter presses the button that has the keyboard, as Space does: tool buttons and push
// buttons alike, in windows and in dialogs. Qt gives Enter only to a dialog's default
// push button, so a tool bar, a window's strip of buttons or a dialog button that is not
// the default would let it go unused.
//
// Only an Enter the button itself leaves unused becomes a press: a window that takes
// Enter before its controls (a filter on them) keeps it, and so does a push button that
// presses itself. Check boxes and option buttons are left alone: Enter there is the
// dialog's. Main thread only.
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QEvent;

namespace orvane::platform {

class EnterPressesButton final : public QObject {
  Q_OBJECT
 public:
  explicit EnterPressesButton(QObject* parent = nullptr) : QObject(parent) {}
  // Installed on the application, it sees a key press first at the button and then at
  // each parent it travels on to.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QEvent* key_ = nullptr;  // the Enter press under way, compared only
  QPointer<QAbstractButton> button_;
};

// One filter for the whole program, owned by the application, installed by the first call
// (made after the application object exists); later calls change nothing.
void InstallEnterPressesButtons();

}  // namespace orvane::platform
