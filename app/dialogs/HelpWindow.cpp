/*
 * Shows the help folder's pages in one help window at a time, kept in the static current_. Show
 * creates the window on first use, or again when the owner changes, and loads the page into its
 * text browser. Opening a link loads the new page in the same browser, and the window title
 * follows the page title. ShowHelpPage picks a MainFrame as owner, HelpOnF1 maps F1 to a dialog's
 * help button, and Escape closes the window, which then deletes itself.
 */
#include "app/dialogs/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/controls/WidgetText.h"
#include "app/services/MainFrame.h"
#include "common/Globals.h"
#include "common/MessageTable.h"

namespace orvane {

// A QPointer that becomes null once the window is destroyed, as it is after closing because of
// WA_DeleteOnClose.
QPointer<HelpWindow> HelpWindow::current_;

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  page_ = new QTextBrowser(this);
  page_->setObjectName(QStringLiteral("HelpPage"));
  // Only the pages beside the program are shown here; nothing is handed to another program.
  page_->setOpenExternalLinks(false);
  page_->setOpenLinks(true);
  column->addWidget(page_);
  // The title follows each loaded page, and falls back to message 1 when the page has no title.
  connect(page_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = page_->documentTitle();
    setWindowTitle(title.isEmpty() ? WidgetMessage(1) : title);
  });
  resize(720, 560);
}

HelpWindow* HelpWindow::Current() { return current_.data(); }

HelpWindow* HelpWindow::Show(QWidget* owner, const QString& path) {
  if (QWidget* modal = QApplication::activeModalWidget()) owner = modal;
  // A window owned by another widget is deleted at once rather than left to close later, so
  // current_ is null and a new window is built below for the new owner.
  if (current_ && current_->parentWidget() != owner) {
    current_->close();
    delete current_.data();
  }
  if (!current_) {
    current_ = new HelpWindow(owner);
    // Centred over the owner; a window without owner keeps its default position.
    if (owner) current_->move(owner->geometry().center() - current_->rect().center());
  }
  HelpWindow* window = current_.data();
  window->page_->setSource(QUrl::fromLocalFile(path));
  window->show();
  window->raise();
  window->activateWindow();
  window->page_->setFocus();
  return window;
}

void ShowHelpPage(const std::string& page) {
  // Prefers the active window when it is a MainFrame, otherwise the first top-level MainFrame;
  // with none, the help window has no owner.
  QWidget* owner = qobject_cast<MainFrame*>(QApplication::activeWindow());
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!owner && qobject_cast<MainFrame*>(window)) owner = window;
  HelpWindow::Show(owner, QString::fromUtf8(ExeFolder + "help/" + page));
}

void HelpOnF1(QWidget* window, QAbstractButton* helpButton) {
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
  QObject::connect(f1, &QShortcut::activated, helpButton, [helpButton] {
    // A disabled help button leaves F1 without effect.
    if (helpButton->isEnabled()) helpButton->click();
  });
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  // Only a plain Escape closes; with a modifier the key goes to QWidget.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orvane
