// The program's side of the browser module: libOrvaneBrowser.so, loaded from the program
// folder on first use, and the visible views made through it.
#include "platform/browser/BrowserModule.h"

#include <QCoreApplication>
#include <QGuiApplication>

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

}  // namespace

void* BrowserModuleEntry(const char* name) {
  (void)kSharedContextsSet;
  // Loaded from the running program's folder and never let go: WebEngine's threads run
  // its code for the life of the process.
  static const LibraryHandle module = LoadLibrary("", kBrowserModuleName);
  return ResolveEntry(module, name);
}

std::unique_ptr<BrowserView> CreateBrowserView() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  const auto create = reinterpret_cast<OrvaneBrowserCreateViewFn>(BrowserModuleEntry(kBrowserModuleViewEntry));
  if (!create) return nullptr;
  return std::unique_ptr<BrowserView>(create());
}

}  // namespace orvane::platform

// Every program that may load the browser module links this file.
ORVANE_WEBENGINE_SANITIZER_OPTIONS
