#pragma once
// The voice web browser: an MDI child showing a web page with an address box and the
// usual navigation buttons, and a reading strip below it. Read copies the text of the
// page shown (or of each of its frames, in turn) into the strip's memo and reads it aloud
// paragraph by paragraph through the reader protocol (app/reading/ReaderProtocol.h), with
// the spoken word selected. The page itself is the browser layer's visible view
// (platform/browser/BrowserView.h).
#include <QMdiSubWindow>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/services/LifetimeServices.h"
#include "app/reading/ReaderButtonStrip.h"
#include "platform/browser/BrowserView.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QSplitter;
class QToolButton;

namespace orvane {

class MemoAdapter;
class ReaderProtocol;
class WebBrwReaderProtocol;
class WebBrwText;

// The voice web browser window.
class TWebBrw : public QMdiSubWindow, public ReaderButtons {
  Q_OBJECT
 public:
  // The window over view, which it owns; see Open.
  explicit TWebBrw(std::unique_ptr<platform::BrowserView> view, QWidget* parent = nullptr);
  ~TWebBrw() override;

  // A new window, shown in area (on its own when area is nullptr) with width and height
  // when given; nullptr when no browser view can be made.
  static TWebBrw* Open(QMdiArea* area, QSize size = {});

  platform::BrowserView& Browser() { return *wb1; }
  ReaderProtocol& Reader();
  MemoAdapter& Memo();
  // The printer BitBtn3 prints on, kept with the window.
  QPrinter& Printer();

  // Goes to address (nothing for an empty one), putting it first in the address list
  // unless listed already and selecting it there; message 50 when it cannot be loaded.
  void Navigate(const QString& address);
  // The number of frames of the page shown, at most 99; reads the page's texts for
  // GetFrameText, which answers frame i's text as this read found it (code page 1252).
  // Runs events while the page answers; 0 when the window went meanwhile.
  int CountFrames();
  std::string GetFrameText(int i) const;

  QWidget* Panel1 = nullptr;  // tool strip: BitBtn1 .. BitBtn6, TalButton1 .. TalButton5
  QToolButton* BitBtn1 = nullptr;  // back
  QToolButton* BitBtn2 = nullptr;  // forward
  QToolButton* BitBtn3 = nullptr;  // print
  QToolButton* BitBtn4 = nullptr;  // refresh
  QToolButton* BitBtn5 = nullptr;  // stop loading
  QToolButton* BitBtn6 = nullptr;  // home page
  QWidget* Panel2 = nullptr;       // address strip
  QLabel* Label1 = nullptr;
  QComboBox* url_cb = nullptr;
  QSplitter* Splitter1 = nullptr;  // the page above, the reading strip below
  QWidget* LibroPanel = nullptr;   // reading strip, shown while this window reads
  QWidget* Panel5 = nullptr;       // frame bar, shown for a page with frames
  QLabel* Label3 = nullptr;
  QComboBox* cb_numframe = nullptr;
  QPlainTextEdit* txt = nullptr;
  QWidget* Panel3 = nullptr;       // status strip, shown while the reading strip is hidden
  QLabel* Label2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // One text per frame of the page read (code page 1252, each ending in CR LF).
  std::vector<std::string> FrameTexts;

  void TalButton1Click();
  void TalButton2Click();
  void TalButton3Click();
  void TalButton4Click();
  void TalButton5Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void url_cbKeyPress();  // Enter in the address box
  void url_cbClick();     // an address chosen from the list
  void cb_numframeClick();
  void UpdateButtons();
  // The window's keys, seen before its controls; true when key was one of them.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // The page's events.
  void wb1TitleChange(const std::string& title);
  void wb1StatusTextChange(const std::string& text);
  void wb1ProgressChange(int value, int maximum);
  void wb1BeforeNavigate2(const std::string& address, bool topFrame);
  void wb1DocumentComplete();
  platform::BrowserView* wb1NewWindow2();
  void wb1WindowClosing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class WebBrwReaderProtocol;

  void FormCreate();
  void Localize();
  void Panel2Resize();
  // Read's first steps: the page's text (or its first frame's) in the memo, the frame
  // bar filled. False, after message 52, when the page holds nothing to read, and false
  // when the window went or another reading began meanwhile.
  bool TakePageText();
  // The memo takes frame i's text.
  void ShowFrame(int i);
  // At the end of the memo while reading: the chooser moves on and the memo takes the
  // next frame; false on the last frame or a page without frames.
  bool NextFrame();
  void ShowFrameBar(bool shown);
  void ShowReadingStrip(bool shown);
  void ShowMessage(int text);

  std::unique_ptr<platform::BrowserView> wb1;
  std::unique_ptr<ReaderButtonStrip> strip_;
  std::unique_ptr<WebBrwText> text_;
  std::unique_ptr<WebBrwReaderProtocol> reader_;
  std::unique_ptr<QPrinter> printer_;
  platform::PageContent page_;  // what the last CountFrames read
  bool fontTaken_ = false;
};

// Fills createWebBrowser, when still empty, with a browser window in the main window
// that goes to the home page.
void AddWebBrowserServices(LifetimeServices& services);

}  // namespace orvane
