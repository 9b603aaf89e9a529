#pragma once
// The browser module, libOrvaneBrowser.so in the program folder: the hidden page and the
// visible view over Qt WebEngine, loaded on first use so that the program itself neither
// links nor starts WebEngine. Included by the module and by the program side that loads
// it.
#include "platform/browser/BrowserView.h"
#include "platform/browser/HiddenPage.h"

extern "C" {

// Makes a hidden page in the running GUI application; Content() waits at most
// scriptLimitMs for the page's answer. The caller owns the page and deletes it before the
// application object goes. nullptr when it cannot be made.
using OrvaneBrowserCreateHiddenPageFn = orvane::platform::HiddenPage* (*)(int scriptLimitMs);
// Makes a visible view (see CreateBrowserView) in the running GUI application. The caller
// owns it and deletes it before the application object goes. nullptr when it cannot be
// made.
using OrvaneBrowserCreateViewFn = orvane::platform::BrowserView* (*)();
}

namespace orvane::platform {

// The module's name for the loader (libOrvaneBrowser.so) and the names of its entry
// points.
inline constexpr const char* kBrowserModuleName = "OrvaneBrowser";
inline constexpr const char* kBrowserModuleEntry = "OrvaneBrowserCreateHiddenPage";
inline constexpr const char* kBrowserModuleViewEntry = "OrvaneBrowserCreateView";

// The address of an entry point of the module, loaded from the running program's folder
// on first use and kept for the life of the process. nullptr when it cannot be loaded.
void* BrowserModuleEntry(const char* name);

}  // namespace orvane::platform
