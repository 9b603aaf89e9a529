#include "platform/browser/WebEngineHiddenPage.h"

#include "platform/browser/WebEnginePageContent.h"
#include "platform/browser/WebEngineSafeSettings.h"

#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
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

// A file's name is the system's bytes, which need not be UTF-8 (an old archive's Latin-1
// name): the address is made from those bytes, percent-encoded, never from a decoding of
// them that would name another file.
QUrl LocalFileUrl(std::string path) {
  if (path.front() != '/') {
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) return {};
    path = std::string(folder) + "/" + path;
  }
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

QUrl TargetUrl(const std::string& fileOrAddress) {
  const QString text = QString::fromStdString(fileOrAddress);
  if (text.trimmed().isEmpty()) return {};
  struct stat entry;
  if (::stat(fileOrAddress.c_str(), &entry) == 0 || fileOrAddress.front() == '/') return LocalFileUrl(fileOrAddress);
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
  // it held up is over. The end of a renderer ended for an earlier load may be told after
  // the next load has begun: it is not this load's.
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, page_, [this] {
    if (killsUntold_ > 0) {
      --killsUntold_;
      if (killedLoad_ != loadNumber_) return;
    }
    WatchRenderer(false);
    rendererLost_ = true;
    loaded_ = true;
    failed_ = true;
  });
  // Nothing bounds what a page's script allocates (a loop growing an array takes some
  // 200 MB a second, gigabytes before any time limit): a renderer past the bound is
  // ended, as a browser ends a tab that runs out of memory. It is watched closely while a
  // page loads or is read, and seldom in between, when a page's own timers are all that
  // can take memory: an idle program does not wake for it.
  memoryWatch_ = new QTimer(page_);
  QObject::connect(memoryWatch_, &QTimer::timeout, page_, [this] { CheckRenderer(); });
  QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [this] {
    if (started_) WatchRenderer(false);
  });
}

void WebEngineHiddenPage::WatchRenderer(bool closely) {
  memoryWatch_->start(closely ? kMemoryWatchMs : kIdleMemoryWatchMs);
}

void WebEngineHiddenPage::CheckRenderer() {
  const qint64 pid = page_->renderProcessPid();
  if (pid != rendererPid_) {
    // The renderer is held by a process handle from the moment it is seen: a pid alone
    // could by now name another of the user's programs.
    if (rendererHandle_ >= 0) ::close(rendererHandle_);
    rendererHandle_ = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)) : -1;
    rendererPid_ = pid;
  }
  if (rendererHandle_ < 0) return;
  pollfd ended{rendererHandle_, POLLIN, 0};
  // Readable once the process has ended; its pid, and so its memory figures, are not its own.
  if (::poll(&ended, 1, 0) != 0) return;
  if (ResidentBytes(pid) <= memoryLimitBytes_) return;
  if (::syscall(SYS_pidfd_send_signal, rendererHandle_, SIGKILL, nullptr, 0) != 0) return;
  ::close(rendererHandle_);
  rendererHandle_ = -1;
  ++killsUntold_;
  killedLoad_ = loadNumber_;
}

WebEngineHiddenPage::~WebEngineHiddenPage() {
  delete page_;
  delete profile_;
  if (rendererHandle_ >= 0) ::close(rendererHandle_);
}

bool WebEngineHiddenPage::Navigate(const std::string& fileOrAddress) {
  started_ = false;
  loaded_ = false;
  failed_ = false;
  rendererLost_ = false;  // a load starts a new renderer
  ++loadNumber_;
  const QUrl url = TargetUrl(fileOrAddress);
  if (!url.isValid()) return false;
  WatchRenderer(true);
  page_->load(url);
  return true;
}

void WebEngineHiddenPage::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

PageContent WebEngineHiddenPage::Content(const std::function<bool()>& calledOff) {
  if (rendererLost_) return PageContent{};  // not answered
  WatchRenderer(true);
  PageContent content = ReadWebEnginePage(*page_, scriptLimitMs_, calledOff);
  if (!rendererLost_) WatchRenderer(false);
  // Without error pages a failed load leaves the previous document in place.
  if (failed_) {
    content = PageContent{};
    content.read = true;
  }
  return content;
}

}  // namespace orvane::platform
