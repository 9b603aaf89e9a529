#pragma once
// A check for the settings dialogs: Ctrl+Tab and Ctrl+Shift+Tab turn the pages of a
// dialog's page control from every control of the dialog that the keyboard reaches, the
// buttons beside the pages and the drop-down lists included, pressed as the keyboard
// presses them (through the window's shortcuts, then the control that has the keyboard).
// Needs Qt's test library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

namespace orvane::testing {

// The controls of dialog that Tab reaches while page is shown.
inline std::vector<QWidget*> KeyboardControls(QWidget& dialog) {
  std::vector<QWidget*> controls;
  for (QWidget* w : dialog.findChildren<QWidget*>())
    if (w->window() == &dialog && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      controls.push_back(w);
  return controls;
}

inline std::string ControlName(const QWidget* w) {
  const std::string name = w->objectName().toStdString();
  return name.empty() ? std::string(w->metaObject()->className()) : name;
}

inline void ExpectCtrlTabTurnsPagesFromEveryControl(QWidget& dialog, QTabWidget* pages) {
  dialog.show();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  const int count = pages->count();
  ASSERT_GT(count, 1);
  int tried = 0;
  for (int page = 0; page < count; ++page) {
    pages->setCurrentIndex(page);
    for (QWidget* control : KeyboardControls(dialog)) {
      for (const bool back : {false, true}) {
        SCOPED_TRACE("page " + std::to_string(page) + ", " + ControlName(control) + (back ? ", Ctrl+Shift+Tab" : ", Ctrl+Tab"));
        pages->setCurrentIndex(page);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        if (back)
          QTest::keyClick(control, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
          QTest::keyClick(control, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), (page + (back ? count - 1 : 1)) % count);
        EXPECT_TRUE(dialog.isVisible());
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 2 * count);
}

}  // namespace orvane::testing
