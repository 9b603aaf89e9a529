#include "platform/keyboard/EnterPressesButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace orvane::platform {
namespace {

bool IsEnter(const QKeyEvent& key) {
  if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
  return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  if (type == QEvent::KeyRelease || !IsEnter(*static_cast<QKeyEvent*>(event))) {
    // Whatever comes next is a new press: one already handled is never taken for it.
    key_ = nullptr;
    button_ = nullptr;
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  QAbstractButton* button = button_;
  const bool travelling = event == key_ && button && widget && widget != button &&
                          widget != QApplication::focusWidget() && widget->isAncestorOf(button);
  if (!travelling) {
    // A new press: it comes first to the widget with the keyboard.
    key_ = event;
    button_ = qobject_cast<QAbstractButton*>(watched);
    if (qobject_cast<QCheckBox*>(button_) || qobject_cast<QRadioButton*>(button_)) button_ = nullptr;
    return false;
  }
  // The same press travelling on to a parent: the button did not use it.
  key_ = nullptr;
  button_ = nullptr;
  if (!button->isEnabled()) return false;
  event->accept();
  // Held down, Enter repeats; a press is one press, as with Space.
  if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) button->click();
  return true;
}

void InstallEnterPressesButtons() {
  auto* app = QCoreApplication::instance();
  if (app->findChild<EnterPressesButton*>(QString(), Qt::FindDirectChildrenOnly)) return;
  app->installEventFilter(new EnterPressesButton(app));
}

}  // namespace orvane::platform
