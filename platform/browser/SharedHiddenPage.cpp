// The process-wide hidden page, made through the browser module (BrowserModule.cpp).
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/browser/BrowserModule.h"

namespace orvane::platform {
namespace {

HiddenPage* shared = nullptr;
bool postRoutineAdded = false;

// Runs from the application object's destructor, before WebEngine's own clean-up
// (post routines run in the reverse order of their adding): a page must be gone before
// its engine.
void DropSharedPage() {
  delete shared;
  shared = nullptr;
}

}  // namespace

HiddenPage* SharedHiddenPage() {
  if (!shared) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    const auto create = reinterpret_cast<OrvaneBrowserCreateHiddenPageFn>(BrowserModuleEntry(kBrowserModuleEntry));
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
