#pragma once
// The browser module, libOrvaneBrowser.so in the program folder: the hidden page over Qt
// WebEngine, loaded on first use so that the program itself neither links nor starts
// WebEngine. Included by the module and by the program side that loads it.
#include "platform/browser/HiddenPage.h"

extern "C" {

// Makes a hidden page in the running GUI application; Content() waits at most
// scriptLimitMs for the page's answer. The caller owns the page and deletes it before the
// application object goes. nullptr when it cannot be made.
using OrvaneBrowserCreateHiddenPageFn = orvane::platform::HiddenPage* (*)(int scriptLimitMs);
}

namespace orvane::platform {

// The module's name for the loader (libOrvaneBrowser.so) and the name of its one entry
// point.
inline constexpr const char* kBrowserModuleName = "OrvaneBrowser";
inline constexpr const char* kBrowserModuleEntry = "OrvaneBrowserCreateHiddenPage";

}  // namespace orvane::platform
