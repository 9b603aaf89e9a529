/*
 * An MDI child holding a plain text editor; it is deleted once closed, and a set canClose callback
 * can keep it open.
 */
#include "app/TestoLibero.h"

#include <QCloseEvent>
#include <QPlainTextEdit>


namespace orvane {

TTestoLibero::TTestoLibero(QWidget* parent) : QMdiSubWindow(parent), memo_(new QPlainTextEdit(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(memo_);
}

void TTestoLibero::closeEvent(QCloseEvent* event) {
  if (canClose && !canClose()) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

}  // namespace orvane
