#include "platform/browser/WebEngineHiddenPage.h"

#include "platform/browser/WebEnginePageContent.h"
#include "platform/browser/WebEngineSafeSettings.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdint>
#include <fstream>
#include <string>

namespace orvane::platform {
namespace {

// Set before main() runs, so before any application object exists.
const bool kSharedContextsSet = [] {
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

// A page that opens nothing by itself: pop-ups and script dialogs of hidden pages would
// either be lost or block the converter.
class ClosedPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Resident bytes of process pid; -1 when it cannot be read.
std::int64_t ResidentBytes(qint64 pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

QUrl TargetUrl(const std::string& fileOrAddress) {
  const QString text = QString::fromStdString(fileOrAddress);
  if (text.trimmed().isEmpty()) return {};
  const QFileInfo file(text);
  if (file.exists() || text.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(file.absoluteFilePath());
  const QUrl url(text, QUrl::StrictMode);
  // A one-letter scheme is a drive letter, not an address.
  if (url.isValid() && url.scheme().size() > 1) return url;
  return {};
}

}  // namespace

void WebEngineHiddenPage::PrepareEnvironment() {
  (void)kSharedContextsSet;
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

WebEngineHiddenPage::WebEngineHiddenPage(int scriptLimitMs, std::int64_t memoryLimitBytes)
    : scriptLimitMs_(scriptLimitMs), memoryLimitBytes_(memoryLimitBytes) {
  PrepareEnvironment();
  profile_ = new QWebEngineProfile();  // no storage name: off the record
  page_ = new ClosedPage(profile_);
  page_->setAudioMuted(true);
  ApplySafePageSettings(*page_->settings());
  page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  QObject::connect(page_, &QWebEnginePage::loadStarted, page_, [this] {
    started_ = true;
    failed_ = false;
  });
  // A finish seen before this load started belongs to the load it replaced.
  QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [this](bool ok) {
    if (!started_) return;
    loaded_ = true;
    failed_ = !ok;
  });
  // A renderer that is gone (ended below, or crashed) leaves nothing to read; the load
  // it held up is over.
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, page_, [this] {
    rendererLost_ = true;
    loaded_ = true;
    failed_ = true;
  });
  // Nothing bounds what a page's script allocates (a loop growing an array takes some
  // 200 MB a second, gigabytes before any time limit): a renderer past the bound is
  // ended, as a browser ends a tab that runs out of memory.
  auto* memoryWatch = new QTimer(page_);
  memoryWatch->setInterval(kMemoryWatchMs);
  QObject::connect(memoryWatch, &QTimer::timeout, page_, [this] {
    const qint64 pid = page_->renderProcessPid();
    if (pid > 0 && ResidentBytes(pid) > memoryLimitBytes_) ::kill(static_cast<pid_t>(pid), SIGKILL);
  });
  memoryWatch->start();
}

WebEngineHiddenPage::~WebEngineHiddenPage() {
  delete page_;
  delete profile_;
}

bool WebEngineHiddenPage::Navigate(const std::string& fileOrAddress) {
  started_ = false;
  loaded_ = false;
  failed_ = false;
  rendererLost_ = false;  // a load starts a new renderer
  const QUrl url = TargetUrl(fileOrAddress);
  if (!url.isValid()) return false;
  page_->load(url);
  return true;
}

void WebEngineHiddenPage::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

PageContent WebEngineHiddenPage::Content() {
  if (rendererLost_) return PageContent{};  // not answered
  PageContent content = ReadWebEnginePage(*page_, scriptLimitMs_);
  // Without error pages a failed load leaves the previous document in place.
  if (failed_) {
    content = PageContent{};
    content.read = true;
  }
  return content;
}

}  // namespace orvane::platform
