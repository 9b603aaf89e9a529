// The program's side of the browser module: the process-wide hidden page, made through
// libOrvaneBrowser.so, which is loaded from the program folder on first use.
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/browser/BrowserModule.h"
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

#if defined(__SANITIZE_ADDRESS__)
// WebEngine's own (uninstrumented) code frees some objects with a sized delete whose
// size differs from the allocation's, which AddressSanitizer's replacement delete would
// report as our fault. The options are read when the program starts, long before the
// module is loaded, so every program that may load it takes this default; the
// environment's ASAN_OPTIONS still wins for every other option.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
#endif
