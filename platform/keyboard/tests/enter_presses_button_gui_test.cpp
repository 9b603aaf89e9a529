// Enter presses the button that has the keyboard, as Space does, wherever the button is,
// and leaves Enter to whoever takes it first.
#include "platform/keyboard/EnterPressesButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane::platform {
namespace {

// Takes Enter for its window before the controls, as a window with its own Enter does.
class WindowEnter final : public QObject {
 public:
  int taken = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Return) return false;
    ++taken;
    return true;
  }
};

// A key pressed and let go on the widget with the keyboard.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
  QApplication::sendEvent(target, &release);
}

class EnterPressesButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    qApp->installEventFilter(&filter_);
  }
  void TearDown() override { qApp->removeEventFilter(&filter_); }

  EnterPressesButton filter_;
};

TEST_F(EnterPressesButtonTest, EnterPressesTheButtonWithTheKeyboardAndNothingElse) {
  enum class Place { ToolStrip, Dialog, DialogTakingEnter };
  enum class Kind { Tool, Push, AutoDefaultPush, Check };
  struct Case {
    const char* what;
    Place place;
    Kind kind;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int pressed;         // times the focused button is pressed
    int defaultPressed;  // times the dialog's default button is pressed
  };
  const Case cases[] = {
      {"Enter on a tool button", Place::ToolStrip, Kind::Tool, Qt::Key_Return, Qt::NoModifier, false, 1, 0},
      {"keypad Enter on a tool button", Place::ToolStrip, Kind::Tool, Qt::Key_Enter, Qt::KeypadModifier, false, 1, 0},
      {"Enter on a push button of a tool strip", Place::ToolStrip, Kind::Push, Qt::Key_Return, Qt::NoModifier, false,
       1, 0},
      {"Enter on a dialog's tool button", Place::Dialog, Kind::Tool, Qt::Key_Return, Qt::NoModifier, false, 1, 0},
      {"Enter on a dialog's button that is not the default", Place::Dialog, Kind::Push, Qt::Key_Return,
       Qt::NoModifier, false, 1, 0},
      {"Enter on a dialog's button that presses itself", Place::Dialog, Kind::AutoDefaultPush, Qt::Key_Return,
       Qt::NoModifier, false, 1, 0},
      {"Enter on a check box is the dialog's", Place::Dialog, Kind::Check, Qt::Key_Return, Qt::NoModifier, false, 0,
       1},
      {"Shift+Enter is not a press", Place::ToolStrip, Kind::Tool, Qt::Key_Return, Qt::ShiftModifier, false, 0, 0},
      {"Enter held down presses once", Place::ToolStrip, Kind::Tool, Qt::Key_Return, Qt::NoModifier, true, 0, 0},
      {"a window that takes Enter first keeps it", Place::DialogTakingEnter, Kind::Tool, Qt::Key_Return,
       Qt::NoModifier, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> window;
    QPushButton* defaultButton = nullptr;
    if (c.place == Place::ToolStrip) {
      window = std::make_unique<QWidget>();
    } else {
      auto dialog = std::make_unique<QDialog>();
      defaultButton = new QPushButton(QStringLiteral("OK"), dialog.get());
      defaultButton->setDefault(true);
      window = std::move(dialog);
    }
    auto* strip = new QWidget(window.get());
    auto* row = new QHBoxLayout(strip);
    QAbstractButton* button = nullptr;
    switch (c.kind) {
      case Kind::Tool: button = new QToolButton(strip); break;
      case Kind::Push: button = new QPushButton(strip); static_cast<QPushButton*>(button)->setAutoDefault(false); break;
      case Kind::AutoDefaultPush: button = new QPushButton(strip); static_cast<QPushButton*>(button)->setAutoDefault(true); break;
      case Kind::Check: button = new QCheckBox(strip); break;
    }
    button->setText(QStringLiteral("B"));
    button->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(button);
    WindowEnter windowEnter;
    if (c.place == Place::DialogTakingEnter) button->installEventFilter(&windowEnter);
    int pressed = 0;
    int defaultPressed = 0;
    const bool wasChecked = button->isChecked();
    QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
    if (defaultButton) QObject::connect(defaultButton, &QPushButton::clicked, [&defaultPressed] { ++defaultPressed; });
    window->show();
    window->activateWindow();
    button->setFocus();
    QApplication::processEvents();

    PressKey(button, c.key, c.modifiers, c.autoRepeat);
    EXPECT_EQ(pressed, c.pressed) << c.what;
    EXPECT_EQ(defaultPressed, c.defaultPressed) << c.what;
    EXPECT_EQ(button->isChecked(), wasChecked) << c.what;
    if (c.place == Place::DialogTakingEnter) {
      EXPECT_EQ(windowEnter.taken, 1) << c.what;
    }
    // Space presses it too, so Enter and Space do the same.
    if (c.pressed == 1) {
      PressKey(button, Qt::Key_Space, Qt::NoModifier);
      EXPECT_EQ(pressed, 2) << c.what;
    }
  }
}

// A press already handled is never taken for a later one: Enter on a push button that
// presses itself, then, with no key let go in between, Enter on the strip around it with
// the keyboard, presses nothing more.
TEST_F(EnterPressesButtonTest, AnEnterOnTheStripItselfPressesNoButton) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* strip = new QWidget(&window);
  strip->setFocusPolicy(Qt::StrongFocus);
  row->addWidget(strip);
  auto* stripRow = new QHBoxLayout(strip);
  auto* button = new QPushButton(QStringLiteral("B"), strip);
  button->setAutoDefault(true);
  stripRow->addWidget(button);
  int pressed = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
  window.show();
  window.activateWindow();
  QApplication::processEvents();
  for (QWidget* target : {static_cast<QWidget*>(button), strip, strip}) {
    target->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), target);
    // The same place for every press, as a window system's events often take.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace orvane::platform
