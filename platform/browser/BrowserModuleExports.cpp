// The exports of libOrvaneBrowser.so.
#include "platform/browser/BrowserModule.h"
#include "platform/browser/WebEngineBrowserView.h"
#include "platform/browser/WebEngineHiddenPage.h"

extern "C" __attribute__((visibility("default"))) orvane::platform::HiddenPage* OrvaneBrowserCreateHiddenPage(
    int scriptLimitMs) {
  // The build fails if this export's signature ever differs from the pointer type the loading side
  // casts it to.
  static_assert(std::is_same_v<decltype(&OrvaneBrowserCreateHiddenPage), OrvaneBrowserCreateHiddenPageFn>);
  // No exception may cross the extern "C" boundary into the loading program; a failed construction
  // returns nullptr, as the type's contract states.
  try {
    return new orvane::platform::WebEngineHiddenPage(scriptLimitMs);
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) orvane::platform::BrowserView* OrvaneBrowserCreateView() {
  static_assert(std::is_same_v<decltype(&OrvaneBrowserCreateView), OrvaneBrowserCreateViewFn>);
  try {
    return new orvane::platform::WebEngineBrowserView();
  } catch (...) {
    return nullptr;
  }
}
