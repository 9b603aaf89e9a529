#pragma once
// The free-text window: an MDI child with a text editor. This is the plain window the
// program opens at start-up; its reading, files, printing and search come with the
// reader protocol and replace this class's body.
#include <QMdiSubWindow>
#include <functional>

class QPlainTextEdit;

namespace orvane {

class TTestoLibero : public QMdiSubWindow {
  Q_OBJECT
 public:
  explicit TTestoLibero(QWidget* parent = nullptr);

  QPlainTextEdit* Memo() const { return memo_; }
  // Asked when the window is about to close; false keeps it open (the user cancelled
  // the question about unsaved text). Empty: the window always closes.
  std::function<bool()> canClose;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPlainTextEdit* memo_;
};

}  // namespace orvane
