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
//
// The navigation texts are those of the links and of the elements that hold a site's
// navigation, banner and footer: nav and menu, the roles that name them, and a header or
// footer that belongs to the page rather than to an article or section inside it (whose
// header is its title). At most %2 elements and %3 characters are taken.
constexpr const char* kContentScript = R"JS(
(function () {
  function bodyText(doc) {
    try { return doc && doc.body ? String(doc.body.innerText) : ''; } catch (e) { return ''; }
  }
  var navigation = [];
  var navigationChars = 0;
  function addNavigation(doc) {
    try {
      var found = doc.body.querySelectorAll('a[href], nav, menu, header, footer, [role="navigation"], ' +
          '[role="menu"], [role="menubar"], [role="banner"], [role="contentinfo"]');
      for (var i = 0; i < found.length && navigation.length < %2 && navigationChars < %3; i++) {
        var element = found[i];
        var name = element.localName;
        if ((name === 'header' || name === 'footer') && element.parentElement &&
            element.parentElement.closest('article, aside, main, nav, section')) continue;
        var text = String(element.innerText);
        if (!text) continue;
        navigation.push(text);
        navigationChars += text.length;
      }
    } catch (e) {}
  }
  var frames = [];
  var count = 0;
  try { count = Math.min(window.frames.length, %1); } catch (e) { count = 0; }
  for (var i = 0; i < count; i++) {
    var text = '';
    try {
      text = bodyText(window.frames[i].document);
      addNavigation(window.frames[i].document);
    } catch (e) { text = ''; }
    frames.push(text);
  }
  var title = '';
  try { title = String(document.title); } catch (e) { title = ''; }
  addNavigation(document);
  return [title, bodyText(document), frames, navigation];
})()
)JS";

// Bounds on the navigation texts read: enough for any real menu and link list.
constexpr int kMostNavigationElements = 20000;
constexpr int kMostNavigationChars = 4 << 20;

std::string Utf8(const QVariant& v) { return v.toString().toStdString(); }

}  // namespace

PageContent ReadWebEnginePage(QWebEnginePage& page, int limitMs, const std::function<bool()>& calledOff) {
  const QString script = QString::fromLatin1(kContentScript)
                             .arg(HiddenPage::kMaxFrames)
                             .arg(kMostNavigationElements)
                             .arg(kMostNavigationChars);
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
  if (!answered || parts.size() != 4) return content;
  content.read = true;
  content.title = Utf8(parts[0]);
  content.body = Utf8(parts[1]);
  for (const QVariant& frame : parts[2].toList()) content.frames.push_back(Utf8(frame));
  for (const QVariant& text : parts[3].toList()) content.navigation.push_back(Utf8(text));
  return content;
}

}  // namespace orvane::platform
