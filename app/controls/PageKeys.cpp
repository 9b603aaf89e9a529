#include "app/controls/PageKeys.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace orvane {
namespace {

void TurnPage(QTabWidget* pages, int step) {
  const int count = pages->count();
  if (count < 2) return;
  int page = pages->currentIndex();
  for (int tried = 0; tried < count; ++tried) {
    page = (page + step + count) % count;
    if (pages->isTabEnabled(page)) {
      pages->setCurrentIndex(page);
      break;
    }
  }
  // The keyboard was on the page turned away and found no other place.
  if (!QApplication::focusWidget()) pages->tabBar()->setFocus(Qt::TabFocusReason);
}

}  // namespace

void TurnPagesWithCtrlTab(QWidget* window, QTabWidget* pages) {
  const struct {
    QKeySequence key;
    int step;
  } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
              // Shift+Tab comes as Backtab, which the shortcuts match as Tab with Shift; a
              // second shortcut for Backtab would make the key ambiguous, and do nothing.
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}};
  for (const auto& k : keys) {
    auto* shortcut = new QShortcut(k.key, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, pages, [pages, step = k.step] { TurnPage(pages, step); });
  }
}

}  // namespace orvane
