#include "platform/browser/WebEngineBrowserView.h"

#include <QApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <vector>

#include "platform/browser/PumpedWait.h"
#include "platform/browser/WebEngineHiddenPage.h"
#include "platform/browser/WebEnginePageContent.h"
#include "platform/browser/WebEngineSafeSettings.h"

namespace orvane::platform {
namespace {

constexpr int kContentLimitMs = 10000;
// Printing a long page takes a while; a printer that never answers must not hold the
// window for ever.
constexpr int kPrintLimitMs = 120000;

// The profile of every view, made with the first and deleted after the last.
std::shared_ptr<QWebEngineProfile> SharedProfile() {
  static std::weak_ptr<QWebEngineProfile> shared;
  std::shared_ptr<QWebEngineProfile> profile = shared.lock();
  if (!profile) {
    profile = std::shared_ptr<QWebEngineProfile>(new QWebEngineProfile());  // no storage name: off the record
    shared = profile;
  }
  return profile;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

std::string LinkStatusText(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  if (scheme == QLatin1String("chrome-error") || scheme == QLatin1String("chrome")) return {};
  return Utf8(link.toString());
}

// Hands the page's requests to the window through the view's events.
class WebEngineBrowserView::Page final : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, QObject* parent, std::shared_ptr<BrowserViewEvents> events)
      : QWebEnginePage(profile, parent), events_(std::move(events)) {}

 protected:
  QWebEnginePage* createWindow(WebWindowType) override {
    const auto ask = events_->newWindow;
    BrowserView* other = ask ? ask() : nullptr;
    // Only a view of this module can take the page; any other answer refuses the window.
    auto* view = dynamic_cast<WebEngineBrowserView*>(other);
    return view ? view->page_ : nullptr;
  }
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    const auto tell = events_->beforeNavigate;
    if (tell) tell(Utf8(url.toString()), isMainFrame);
    return true;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  // Shared with the view, which may change them while an event runs.
  std::shared_ptr<BrowserViewEvents> events_;
};

WebEngineBrowserView::WebEngineBrowserView() : events_(std::make_shared<BrowserViewEvents>()) {
  WebEngineHiddenPage::PrepareEnvironment();
  profile_ = SharedProfile();
  view_ = new QWebEngineView();
  page_ = new Page(profile_.get(), view_, events_);
  ApplySafePageSettings(*page_->settings());
  view_->setPage(page_);
  // Each handler copies its function first: the window may change the events, or delete
  // this view, from inside one.
  auto events = events_;
  QObject::connect(page_, &QWebEnginePage::titleChanged, page_, [events](const QString& title) {
    if (const auto f = events->titleChanged) f(Utf8(title));
  });
  QObject::connect(page_, &QWebEnginePage::linkHovered, page_, [events](const QString& url) {
    if (const auto f = events->statusTextChanged) f(url.isEmpty() ? std::string() : LinkStatusText(QUrl(url)));
  });
  QObject::connect(page_, &QWebEnginePage::loadStarted, page_, [events] {
    if (const auto f = events->progressChanged) f(0, 100);
  });
  QObject::connect(page_, &QWebEnginePage::loadProgress, page_, [events](int progress) {
    if (const auto f = events->progressChanged) f(progress, 100);
  });
  QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [events](bool) {
    if (const auto f = events->progressChanged) f(0, 0);
    if (const auto f = events->documentComplete) f();
  });
  QObject::connect(page_, &QWebEnginePage::windowCloseRequested, page_, [events] {
    if (const auto f = events->windowClosing) f();
  });
}

WebEngineBrowserView::~WebEngineBrowserView() {
  *events_ = BrowserViewEvents{};
  if (view_) {
    // The focus leaves while the view is whole: a view destroyed with the focus hands it on
    // by sending key events from inside its destructor, which reach the application's event
    // filters with a half-destroyed receiver.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == view_ || view_->isAncestorOf(focus))) focus->clearFocus();
  }
  delete view_.data();
}

QWidget* WebEngineBrowserView::Widget() { return view_; }

void WebEngineBrowserView::SetEvents(BrowserViewEvents events) { *events_ = std::move(events); }

bool WebEngineBrowserView::Navigate(const std::string& address) {
  const QString text = QString::fromStdString(address).trimmed();
  if (text.isEmpty() || !view_) return false;
  const QUrl url = QUrl::fromUserInput(text);
  if (!url.isValid() || url.isEmpty()) return false;
  page_->load(url);
  return true;
}

void WebEngineBrowserView::Back() {
  if (view_) page_->triggerAction(QWebEnginePage::Back);
}
void WebEngineBrowserView::Forward() {
  if (view_) page_->triggerAction(QWebEnginePage::Forward);
}
void WebEngineBrowserView::Stop() {
  if (view_) page_->triggerAction(QWebEnginePage::Stop);
}
void WebEngineBrowserView::Reload() {
  if (view_) page_->triggerAction(QWebEnginePage::Reload);
}

std::string WebEngineBrowserView::Location() { return view_ ? Utf8(page_->url().toString()) : std::string(); }

std::string WebEngineBrowserView::Title() { return view_ ? Utf8(page_->title()) : std::string(); }

bool WebEngineBrowserView::Print(QPrinter& printer) {
  if (!view_) return false;
  const QPointer<QWebEngineView> view = view_;
  QWebEnginePage* page = page_;
  // The engine prints to a printer by drawing pictures of PDF pages; a PDF file is asked
  // of the engine directly, so that its text stays text.
  const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  const QString file = printer.outputFileName();
  std::vector<QMetaObject::Connection> watches;
  auto ok = std::make_shared<bool>(false);
  const bool answered = PumpUntilAnswered(
      [&](const std::function<void()>& done) {
        // A view deleted while it prints answers no more.
        watches.push_back(QObject::connect(view, &QObject::destroyed, [done] { done(); }));
        if (toPdfFile) {
          watches.push_back(QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, page,
                                             [done, ok, file](const QString& path, bool printed) {
                                               if (path != file) return;
                                               *ok = printed;
                                               done();
                                             }));
          page->printToPdf(file, printer.pageLayout());
        } else {
          watches.push_back(QObject::connect(view, &QWebEngineView::printFinished, view, [done, ok](bool printed) {
            *ok = printed;
            done();
          }));
          view->print(&printer);
        }
      },
      kPrintLimitMs);
  for (const QMetaObject::Connection& watch : watches) QObject::disconnect(watch);
  return answered && *ok && view;
}

PageContent WebEngineBrowserView::Content() {
  if (!view_) return {};
  // A view closed with its window while the page is busy answers no more: the wait ends
  // with it rather than at its limit.
  const QPointer<QWebEngineView> view = view_;
  return ReadWebEnginePage(*page_, kContentLimitMs, [view] { return view.isNull(); });
}

}  // namespace orvane::platform
