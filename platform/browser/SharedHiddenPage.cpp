// The program's side of the browser module: the process-wide hidden page, made through
// libOrvaneBrowser.so, which is loaded from the program folder on first use.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/browser/BrowserModule.h"
#include "platform/files/Files.h"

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
  static OrvaneBrowserCreateHiddenPageFn create = []() -> OrvaneBrowserCreateHiddenPageFn {
    std::string folder = ExeFolderPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Kept loaded for the life of the process: WebEngine's threads run its code.
    void* module = dlopen((folder + kBrowserModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) return nullptr;
    return reinterpret_cast<OrvaneBrowserCreateHiddenPageFn>(dlsym(module, kBrowserModuleEntry));
  }();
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
