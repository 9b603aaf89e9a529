// How the main window treats its reader windows: a window that opens comes to the front,
// active and with the keyboard; a window that closes hands the front to the one the user
// was in before it; the caption names the active child only while it is maximised; the
// menus' keys work from inside every child, a web page included; and a key moves the
// keyboard between the active child and the tool bar.
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>

#include "app/controls/TAntiPan.h"
#include "app/controls/WidgetText.h"
#include "app/main/Pri.h"
#include "app/main/WindowCycle.h"

namespace orvane {
namespace {

// Set on a child once it has been brought to the front for its first showing.
constexpr char kBroughtForward[] = "orvaneBroughtForward";
// The control of a child where the user had the keyboard last: at first the one the window
// gave the focus to as it was made.
constexpr char kKeyboardControl[] = "orvaneKeyboardControl";

// The keys that move the keyboard between the active child and the tool bar: the
// desktop's key for the next pane, F6, opens the voice web browser here, so it is taken
// with Ctrl, or with Shift as for the previous pane (of two, the same one).
constexpr QKeyCombination kPaneKeys[] = {QKeyCombination(Qt::CTRL, Qt::Key_F6),
                                         QKeyCombination(Qt::SHIFT, Qt::Key_F6)};
// The keys that bring the next and the previous child forward. The area's own Ctrl+Tab
// goes back to the child active before, so that pressed again and again it only flips
// between two, and it hands the keyboard to the first button of the child it brings.
constexpr QKeyCombination kNextChildKey(Qt::CTRL, Qt::Key_Tab);
constexpr QKeyCombination kPreviousChildKey(Qt::CTRL | Qt::SHIFT, Qt::Key_Tab);

// The reading keys of the document windows, each with the button it presses there.
struct ReadingKey {
  QKeyCombination key;
  const char* button;
};
constexpr ReadingKey kReadingKeys[] = {{QKeyCombination(Qt::Key_F9), "TalButton1"},
                                       {QKeyCombination(Qt::CTRL, Qt::Key_P), "TalButton1"},
                                       {QKeyCombination(Qt::CTRL, Qt::Key_D), "TalButton2"},
                                       {QKeyCombination(Qt::CTRL, Qt::Key_S), "TalButton3"}};

QKeyCombination Pressed(const QKeyEvent& key) {
  const Qt::KeyboardModifiers held =
      key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return QKeyCombination(held, static_cast<Qt::Key>(key.key()));
}

bool TakesKeyboard(const QWidget* w) {
  return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

void RememberControl(QMdiSubWindow* child, QWidget* control) {
  child->setProperty(kKeyboardControl, QVariant::fromValue(QPointer<QWidget>(control)));
}

QWidget* RememberedControl(const QMdiSubWindow* child) {
  const QVariant noted = child->property(kKeyboardControl);
  return noted.isValid() ? noted.value<QPointer<QWidget>>().data() : nullptr;
}

}  // namespace

QString MainWindowTitle(const QString& program, const QMdiSubWindow* active) {
  if (!active || !active->isVisible() || !(active->windowState() & Qt::WindowMaximized) ||
      active->windowTitle().isEmpty())
    return program;
  return program + QStringLiteral(" - [") + active->windowTitle() + QStringLiteral("]");
}

void TPri::WatchChildWindows() {
  // A closing child hands the front to the child the user was in before it, as the
  // desktop does with its windows; the area's own choice is the next in creation order.
  mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  // However a child comes forward (Ctrl+Tab, the close of the one before it, a click on its
  // title bar, the window list), the area moves the keyboard about inside the children: a
  // closing child, or a maximised one put back to its normal size, hands it on to the next
  // control in the chain, often the first button of a child. It goes back where the user
  // had it in the child that comes, now and once the area is done.
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
    ScheduleTitle();
    if (child) KeepKeyboardControl(child);
  });
  // The keys of a web page reach no widget of ours before the page claims them.
  qApp->installEventFilter(this);
  for (const QKeyCombination key : kPaneKeys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, &TPri::SwitchPane);
  }
  // Shift+Tab comes as Backtab, which the shortcuts match as Tab with Shift.
  for (const bool forward : {true, false}) {
    auto* shortcut = new QShortcut(QKeySequence(forward ? kNextChildKey : kPreviousChildKey), this);
    connect(shortcut, &QShortcut::activated, this, [this, forward] { CycleChildren(forward); });
  }
}

bool TPri::OnToolBarSide(const QWidget* w) const {
  return w && isAncestorOf(w) &&
         (!mdiArea_->isAncestorOf(w) || ImpoVoce->isAncestorOf(w) || ImpoVol->isAncestorOf(w));
}

// Tab inside a child goes round that child's controls: the child is a sub-window and keeps
// a chain of its own. On the tool bar and in its panels, which lie in the document area
// over the children, it goes round them and never into a child, since a control of a
// child behind the active one would bring that child forward; the children are reached by
// SwitchPane's keys.
bool TPri::focusNextPrevChild(bool next) {
  QWidget* from = QApplication::focusWidget();
  if (!OnToolBarSide(from)) return QMainWindow::focusNextPrevChild(next);
  for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (!OnToolBarSide(w) || w->focusProxy() || !TakesKeyboard(w)) continue;
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

void TPri::SwitchPane() {
  QWidget* focus = QApplication::focusWidget();
  QMdiSubWindow* child = mdiArea_->activeSubWindow();
  if (child && child->isAncestorOf(focus)) {
    childFocus_ = focus;
    QWidget* target = TakesKeyboard(toolBarFocus_) ? toolBarFocus_.data() : nullptr;
    for (QWidget* w : Miopan1->findChildren<QWidget*>())
      if (!target && TakesKeyboard(w)) target = w;
    if (target) target->setFocus(Qt::ShortcutFocusReason);
    return;
  }
  if (!child) return;
  if (focus && focus->window() == this) toolBarFocus_ = focus;
  if (!child->isAncestorOf(childFocus_)) childFocus_ = child->widget() ? child->widget()->focusWidget() : nullptr;
  if (TakesKeyboard(childFocus_)) childFocus_->setFocus(Qt::ShortcutFocusReason);
  else child->setFocus(Qt::ShortcutFocusReason);
}

void TPri::CycleChildren(bool forward) {
  const QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
  std::vector<bool> shown;
  for (const QMdiSubWindow* child : children) shown.push_back(child->isVisible());
  QMdiSubWindow* leaving = mdiArea_->activeSubWindow();
  const int next = NextInCycle(shown, static_cast<int>(children.indexOf(leaving)), forward);
  if (next < 0) return;
  QMdiSubWindow* child = children[next];
  mdiArea_->setActiveSubWindow(child);
  child->raise();
  // The area's moves of the keyboard are over once it has activated the child: the next
  // key goes to the control the user had there.
  if (QWidget* control = RememberedControl(child)) GiveKeyboardBack(child, control);
}

void TPri::KeepKeyboardControl(QMdiSubWindow* child) {
  if (QWidget* control = RememberedControl(child)) GiveKeyboardBack(child, control);
  QTimer::singleShot(0, this, [this, alive = QPointer<QMdiSubWindow>(child)] {
    QWidget* control = alive ? RememberedControl(alive) : nullptr;
    if (control && mdiArea_->activeSubWindow() == alive && !control->hasFocus()) GiveKeyboardBack(alive, control);
  });
}

void TPri::GiveKeyboardBack(QMdiSubWindow* child, QWidget* control) {
  if (control && child->isAncestorOf(control) && control->isVisible() && control->isEnabled() &&
      control->focusPolicy() != Qt::NoFocus)
    control->setFocus(Qt::ActiveWindowFocusReason);
  else
    child->setFocus(Qt::ActiveWindowFocusReason);
}

// Every object of the program passes through here, WebEngine's own among them, which are
// built without type information: a receiver is at most taken as a plain widget, never
// cast by its own type.
bool TPri::ChildWindowEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShortcutOverride || type == QEvent::FocusIn || type == QEvent::MouseButtonRelease)
    NoteKeyboardControl(watched, event);
  if (type == QEvent::KeyPress && ReadingKeyOnToolBar(watched, *static_cast<QKeyEvent*>(event))) return true;
  if (type == QEvent::ShortcutOverride) {
    // A control (a web page above all) that claims every key would keep the menus' keys
    // from their commands: they are the main window's wherever the keyboard is in it.
    if (QApplication::activeWindow() == this && MainWindowOwnsKey(*static_cast<QKeyEvent*>(event))) {
      event->ignore();
      return true;
    }
    return false;
  }
  switch (type) {
    case QEvent::Show:
    case QEvent::WindowTitleChange:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
    case QEvent::Close:
      break;
    default:
      return false;
  }
  QMdiSubWindow* child = nullptr;
  for (QMdiSubWindow* window : mdiArea_->subWindowList())
    if (window == watched) child = window;
  if (!child) return false;
  // A child maximised or put back to its normal size hides and shows parts of itself, which
  // moves the keyboard on.
  constexpr Qt::WindowStates kSizes = Qt::WindowMaximized | Qt::WindowMinimized;
  if (type == QEvent::WindowStateChange && child == mdiArea_->activeSubWindow() &&
      ((static_cast<QWindowStateChangeEvent*>(event)->oldState() ^ child->windowState()) & kSizes))
    KeepKeyboardControl(child);
  if (type == QEvent::Show && !child->property(kBroughtForward).toBool()) {
    child->setProperty(kBroughtForward, true);
    // Each window names its main control by giving it the focus as it is made.
    if (!RememberedControl(child)) RememberControl(child, child->focusWidget());
    // A child's title bar keeps the toolkit's icon unless it is given one of its own.
    child->setWindowIcon(windowIcon());
    // Once whoever shows it has placed it (and a dialog it was opened from is gone).
    QTimer::singleShot(0, this, [this, alive = QPointer<QMdiSubWindow>(child)] {
      if (alive) BringForward(alive.data());
    });
  }
  ScheduleTitle();
  return false;
}

void TPri::BringForward(QMdiSubWindow* child) {
  if (!child->isVisible()) return;
  mdiArea_->setActiveSubWindow(child);
  child->raise();
  // A child shown over a maximised one is maximised by the area as it shows; a size or
  // place its maker gave it meanwhile can leave it marked maximised but drawn at its
  // normal bounds, without a title bar and with the children behind it showing round it.
  if ((child->windowState() & Qt::WindowMaximized) && child->geometry() != mdiArea_->viewport()->rect()) {
    child->setWindowState(child->windowState() & ~Qt::WindowMaximized);
    child->showMaximized();
  }
  // A window activated before it was placed may have handed the focus elsewhere since.
  if (QWidget* control = RememberedControl(child)) GiveKeyboardBack(child, control);
}

QMdiSubWindow* TPri::ChildHolding(QWidget* control) const {
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (w->parentWidget() == mdiArea_->viewport()) return qobject_cast<QMdiSubWindow*>(w);
  return nullptr;
}

// The area's shuffles of the keyboard come with every reason a user's move comes with, so
// what is noted is where the keyboard is when the user presses a key (each press is first
// offered to the control with the keyboard as a shortcut override), where a click puts it,
// and where that key or click leaves it in the same child.
void TPri::NoteKeyboardControl(QObject* watched, const QEvent* event) {
  // The receiver may be one of WebEngine's objects: it is only compared with the control that
  // has the keyboard, never called.
  QWidget* focus = QApplication::focusWidget();
  if (event->type() == QEvent::FocusIn) {
    if (!focus || watched != focus || static_cast<const QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
      return;
    if (QMdiSubWindow* child = ChildHolding(focus)) RememberControl(child, focus);
    return;
  }
  // A key goes on to the parents of the control with the keyboard when the control leaves
  // it: only the control itself counts. A click is judged by where it leaves the keyboard.
  QMdiSubWindow* child = nullptr;
  if (event->type() == QEvent::ShortcutOverride) {
    if (!focus || watched != focus) return;
    child = ChildHolding(focus);
    if (!child) return;
    RememberControl(child, focus);
  }
  QTimer::singleShot(0, this, [this, alive = QPointer<QMdiSubWindow>(child), clicked = child == nullptr] {
    QWidget* now = QApplication::focusWidget();
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    if (!now || !active || (!clicked && active != alive) || ChildHolding(now) != active) return;
    RememberControl(active, now);
  });
}

bool TPri::ReadingKeyOnToolBar(QObject* watched, const QKeyEvent& key) {
  // The key goes on to the parents of the control that leaves it: only the control counts.
  QWidget* keyboard = QApplication::focusWidget();
  if (!keyboard || watched != keyboard || QApplication::activeWindow() != this || !OnToolBarSide(keyboard))
    return false;
  QMdiSubWindow* front = mdiArea_->activeSubWindow();
  if (!front) return false;
  const QKeyCombination pressed = Pressed(key);
  for (const ReadingKey& k : kReadingKeys) {
    if (k.key != pressed) continue;
    auto* button = front->findChild<QAbstractButton*>(QLatin1String(k.button));
    if (!button) return false;
    // A window that begins reading gives its text the keyboard; the user's place is kept,
    // and an open panel with it.
    const QPointer<QWidget> place = keyboard;
    pressingInFront_ = true;
    button->click();
    pressingInFront_ = false;
    if (place && place->isVisible() && !place->hasFocus()) place->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

bool TPri::MainWindowOwnsKey(const QKeyEvent& key) const {
  const QKeyCombination combination = Pressed(key);
  for (const QKeyCombination paneKey : kPaneKeys)
    if (combination == paneKey) return true;
  if (combination == kNextChildKey || combination == kPreviousChildKey ||
      combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Backtab))
    return true;
  const QKeySequence pressed(combination);
  for (const QMenu* menu : {File1, Impostazioni2, N3}) {
    for (const QAction* item : menu->actions())
      if (item->isEnabled() && !item->shortcut().isEmpty() && item->shortcut() == pressed) return true;
  }
  return false;
}

void TPri::ScheduleTitle() {
  if (titlePending_) return;
  titlePending_ = true;
  QTimer::singleShot(0, this, [this] {
    titlePending_ = false;
    UpdateTitle();
  });
}

void TPri::UpdateTitle() {
  // The multiple-document area adds a maximised child's caption to ours by itself, and
  // leaves it there when that child is closed while another is maximised: the caption
  // is made again from the active child alone. While another program is in front the area
  // has no active child, yet the maximised one still adds its caption: the caption is made
  // from the child the user was in, or the two would undo each other's caption without end.
  const QString title = MainWindowTitle(WidgetMessage(1), mdiArea_->currentSubWindow());
  if (windowTitle() != title) setWindowTitle(title);
}

}  // namespace orvane
