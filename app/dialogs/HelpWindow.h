#pragma once
// The program's help window: the pages of the help/ folder beside the program, shown in a
// window of its own over the main window, their links followed inside it.
#include <QPointer>
#include <QWidget>
#include <string>

class QAbstractButton;
class QTextBrowser;

namespace orvane {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  // Shows the page at path (a local file) in the help window, made on first use, in
  // front and with the keyboard. The window belongs to owner, or to the modal dialog open
  // at the time, which would otherwise keep the keyboard and the mouse from it.
  static HelpWindow* Show(QWidget* owner, const QString& path);
  // The one help window, or null when none is open.
  static HelpWindow* Current();

  QTextBrowser* Page() const { return page_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  explicit HelpWindow(QWidget* owner);

  QTextBrowser* page_ = nullptr;
  static QPointer<HelpWindow> current_;
};

// Shows page, a file of the help folder beside the program ("introduzione.htm"), in the
// help window over the main window. No other program is started: the desktop's handler
// for web pages may be this program itself, which would read the page aloud.
void ShowHelpPage(const std::string& page);

// F1 anywhere in window presses its help button, as F1 shows the guide in the main window,
// whose keys a modal dialog holds off.
void HelpOnF1(QWidget* window, QAbstractButton* helpButton);

}  // namespace orvane
