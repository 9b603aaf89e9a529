#pragma once
// A web page shown in a window, with the usual browser controls: the browser control of
// the voice web browser. The real view is Qt WebEngine (WebEngineBrowserView, in the
// browser module of BrowserModule.h); this header names only the widget it shows, so the
// program neither links nor starts WebEngine until a view is made. Main thread only.
// Texts are UTF-8.
#include <functional>
#include <memory>
#include <string>

#include "platform/browser/HiddenPage.h"

class QPrinter;
class QWidget;

namespace orvane::platform {

class BrowserView;

// What the page tells its window. Every event comes on the main thread, from within event
// handling; an empty function ignores its event.
struct BrowserViewEvents {
  std::function<void(const std::string& title)> titleChanged;
  // The status line: the address of the link under the mouse, empty when none.
  std::function<void(const std::string& text)> statusTextChanged;
  // Loading progress; maximum 0 when loading has finished.
  std::function<void(int value, int maximum)> progressChanged;
  // Before the page (topFrame) or one of its frames goes to address.
  std::function<void(const std::string& address, bool topFrame)> beforeNavigate;
  // The page finished loading, whether or not it loaded.
  std::function<void()> documentComplete;
  // The page asks for a new window (a link with a target, a script): answers the view,
  // made by CreateBrowserView, that shows the new page, or nullptr to refuse the window.
  std::function<BrowserView*()> newWindow;
  // The page's script closed its window; the view itself stays until its owner deletes it.
  std::function<void()> windowClosing;
};

class BrowserView {
 public:
  virtual ~BrowserView() = default;

  // The widget that shows the page, owned by the view and deleted with it. The caller
  // puts it in a layout or parent of its own but never deletes it.
  virtual QWidget* Widget() = 0;
  virtual void SetEvents(BrowserViewEvents events) = 0;

  // Starts going to an address as a user types it (a scheme may be left out) or to a
  // local file's absolute path. False when it names nothing that can be loaded.
  virtual bool Navigate(const std::string& address) = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  virtual void Stop() = 0;
  virtual void Reload() = 0;
  // The address shown now and the page's title.
  virtual std::string Location() = 0;
  virtual std::string Title() = 0;

  // Prints the page on printer and pumps events until it is printed (or a generous
  // bound passes). A PDF printer with a file gets the page as PDF text, not as pictures.
  // False when printing failed. The view may be deleted meanwhile; then false.
  virtual bool Print(QPrinter& printer) = 0;

  // The title, body text and frame texts of what the page shows now, loaded or not:
  // pumps events until the page answers, a bound passes or the view is freed meanwhile
  // (then read is false). The caller may be freed with it: nothing of this object is used
  // once the events ran.
  virtual PageContent Content() = 0;
};

// A new view through the browser module in the program folder, its pages in one private
// (off-the-record) profile shared by all views, with the layer's safe settings: no
// plug-ins, windows opened only from the user's clicks, local pages that reach nothing
// on the network. nullptr when there is no GUI application or the module cannot be
// loaded.
std::unique_ptr<BrowserView> CreateBrowserView();

}  // namespace orvane::platform
