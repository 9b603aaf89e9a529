#include "platform/browser/WebEngineHiddenPage.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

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

// Reads everything in one run, in the application's own script world so that the
// page's scripts cannot redefine what it calls. A frame of another origin throws on
// access; it keeps an empty text.
constexpr const char* kContentScript = R"JS(
(function () {
  function bodyText(doc) {
    try { return doc && doc.body ? String(doc.body.innerText) : ''; } catch (e) { return ''; }
  }
  var frames = [];
  var count = 0;
  try { count = Math.min(window.frames.length, %1); } catch (e) { count = 0; }
  for (var i = 0; i < count; i++) {
    var text = '';
    try { text = bodyText(window.frames[i].document); } catch (e) { text = ''; }
    frames.push(text);
  }
  var title = '';
  try { title = String(document.title); } catch (e) { title = ''; }
  return [title, bodyText(document), frames];
})()
)JS";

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

std::string Utf8(const QVariant& v) { return v.toString().toStdString(); }

}  // namespace

void WebEngineHiddenPage::PrepareEnvironment() {
  (void)kSharedContextsSet;
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

WebEngineHiddenPage::WebEngineHiddenPage(int scriptLimitMs) : scriptLimitMs_(scriptLimitMs) {
  PrepareEnvironment();
  profile_ = new QWebEngineProfile();  // no storage name: off the record
  page_ = new ClosedPage(profile_);
  page_->setAudioMuted(true);
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // A local page may read the frames it loads from local files, but reaches nothing on
  // the network: WebEngine's switch for remote loads from local pages would also let
  // their scripts read any site.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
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
}

WebEngineHiddenPage::~WebEngineHiddenPage() {
  delete page_;
  delete profile_;
}

bool WebEngineHiddenPage::Navigate(const std::string& fileOrAddress) {
  started_ = false;
  loaded_ = false;
  failed_ = false;
  const QUrl url = TargetUrl(fileOrAddress);
  if (!url.isValid()) return false;
  page_->load(url);
  return true;
}

void WebEngineHiddenPage::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

PageContent WebEngineHiddenPage::Content() {
  struct Answer {
    bool done = false;
    QVariant value;
    QPointer<QEventLoop> loop;
  };
  auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  answer->loop = &loop;
  const QString script = QString::fromLatin1(kContentScript).arg(kMaxFrames);
  // The answer may come after the wait gave up; it then only fills the orphaned record.
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
    answer->done = true;
    answer->value = value;
    if (answer->loop) answer->loop->quit();
  });
  if (!answer->done) {
    QTimer::singleShot(scriptLimitMs_, &loop, &QEventLoop::quit);
    loop.exec();
  }
  PageContent content;
  // Without error pages a failed load leaves the previous document in place.
  if (failed_) {
    content.read = true;
    return content;
  }
  const QVariantList parts = answer->value.toList();
  if (!answer->done || parts.size() != 3) return content;
  content.read = true;
  content.title = Utf8(parts[0]);
  content.body = Utf8(parts[1]);
  for (const QVariant& frame : parts[2].toList()) content.frames.push_back(Utf8(frame));
  return content;
}

}  // namespace orvane::platform
