#pragma once
// The visible view over Qt WebEngine: a QWebEngineView whose page runs with the layer's
// safe settings in one off-the-record profile that every view shares (so a window a page
// opens keeps its session), alive while any view is. Pages of a view show the engine's
// error pages, as a browser does; script console output is dropped. See
// WebEngineHiddenPage.h for what starting WebEngine needs.
#include <QPointer>
#include <memory>

#include "platform/browser/BrowserView.h"

class QUrl;
class QWebEngineProfile;
class QWebEngineView;

namespace orvane::platform {

// The status line's text for the link under the mouse: its address, or nothing for a
// link of the engine's own pages (its error page holds "chrome-error://chromewebdata/#..."),
// which names no place the user could go.
std::string LinkStatusText(const QUrl& link);

class WebEngineBrowserView final : public BrowserView {
 public:
  // Needs the GUI application object.
  WebEngineBrowserView();
  ~WebEngineBrowserView() override;
  WebEngineBrowserView(const WebEngineBrowserView&) = delete;
  WebEngineBrowserView& operator=(const WebEngineBrowserView&) = delete;

  QWidget* Widget() override;
  void SetEvents(BrowserViewEvents events) override;
  bool Navigate(const std::string& address) override;
  void Back() override;
  void Forward() override;
  void Stop() override;
  void Reload() override;
  std::string Location() override;
  std::string Title() override;
  bool Print(QPrinter& printer) override;
  PageContent Content() override;

 private:
  class Page;
  // Declared first, so that it goes after the view and its page.
  std::shared_ptr<QWebEngineProfile> profile_;
  QPointer<QWebEngineView> view_;
  Page* page_ = nullptr;  // owned by view_
  std::shared_ptr<BrowserViewEvents> events_;
};

}  // namespace orvane::platform
