// The program's side of the browser module: the process-wide hidden page, made through
// libOrvaneBrowser.so, which is loaded from the program folder on first use.
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/browser/BrowserModule.h"
#include "platform/browser/WebEngineSanitizerOptions.h"
#include "platform/loader/Loader.h"

namespace orvane::platform {
namespace {

// WebEngine wants GUI contexts shared, and the attribute only counts before the
// application object is made: set before main() runs, which costs nothing.
const bool kSharedContextsSet = [] {
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

HiddenPage* shared = nullptr;
bool postRoutineAdded = false;

// Runs from the application object's destructor, before WebEngine's own clean-up
// (post routines run in the reverse order of their adding): a page must be gone before
// its engine.
void DropSharedPage() {
  delete shared;
  shared = nullptr;
}

OrvaneBrowserCreateHiddenPageFn LoadModule() {
  // Loaded from the running program's folder and never let go: WebEngine's threads run
  // its code for the life of the process.
  static const auto create = reinterpret_cast<OrvaneBrowserCreateHiddenPageFn>(
      ResolveEntry(LoadLibrary("", kBrowserModuleName), kBrowserModuleEntry));
  return create;
}

}  // namespace

HiddenPage* SharedHiddenPage() {
  (void)kSharedContextsSet;
  if (!shared) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    const OrvaneBrowserCreateHiddenPageFn create = LoadModule();
    if (!create) return nullptr;
    shared = create(10000);
    if (shared && !postRoutineAdded) {
      qAddPostRoutine(DropSharedPage);
      postRoutineAdded = true;
    }
  }
  return shared;
}

void DiscardSharedHiddenPage() { DropSharedPage(); }

}  // namespace orvane::platform

// Every program that may load the browser module links this file.
ORVANE_WEBENGINE_SANITIZER_OPTIONS
