#pragma once
// The HTML converter (HtmlToText, declared in Converters.h): a web page becomes plain
// text either through the hidden browser, which renders the page and its frames, or
// through the tag stripper, which works on the file's characters alone. The browser way
// falls back to the tag stripper when the page has not finished loading after
// kBrowserLoadLimitMs.
#include <cstdint>
#include <string>

namespace orvane {
namespace platform {
class HiddenPage;
}

inline constexpr std::int64_t kBrowserLoadLimitMs = 30000;

// The title of the page HtmlToText converted last (code page 1252, entities decoded);
// empty when that page had none. Main thread only.
extern std::string HiddenBrowserTitle;

// The hidden browser HtmlToText loads pages into: the browser layer's process-wide page,
// made on first use, unless UseHiddenBrowser put another in place (nullptr goes back to
// the shared page). nullptr when no browser can be made (no GUI application object);
// HtmlToText then strips tags instead. The caller does not own it.
platform::HiddenPage* HiddenBrowser();
void UseHiddenBrowser(platform::HiddenPage* page);

}  // namespace orvane
