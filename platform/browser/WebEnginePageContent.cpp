#include "platform/browser/WebEnginePageContent.h"

#include "platform/browser/PumpedWait.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace orvane::platform {
namespace {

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

std::string Utf8(const QVariant& v) { return v.toString().toStdString(); }

}  // namespace

PageContent ReadWebEnginePage(QWebEnginePage& page, int limitMs, const std::function<bool()>& calledOff) {
  const QString script = QString::fromLatin1(kContentScript).arg(HiddenPage::kMaxFrames);
  // The answer may come after the wait gave up; it then only fills the orphaned value.
  auto value = std::make_shared<QVariant>();
  const bool answered = PumpUntilAnswered(
      [&](const std::function<void()>& done) {
        page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [value, done](const QVariant& answer) {
          *value = answer;
          done();
        });
      },
      limitMs, calledOff);
  const QVariantList parts = value->toList();
  PageContent content;
  if (!answered || parts.size() != 3) return content;
  content.read = true;
  content.title = Utf8(parts[0]);
  content.body = Utf8(parts[1]);
  for (const QVariant& frame : parts[2].toList()) content.frames.push_back(Utf8(frame));
  return content;
}

}  // namespace orvane::platform
