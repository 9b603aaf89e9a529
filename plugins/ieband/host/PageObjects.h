#pragma once
// The browser object the host gives its bands: the page shown, read through a function
// the host supplies (the WebEngine view's page in the browser window, a fixed page in
// tests). Each request for the document reads the page afresh; the document answers its
// body's text and, as its embedded objects, one browser per frame in document order.
#include <functional>

#include "platform/browser/HiddenPage.h"
#include "plugins/ieband/BandInterfaces.h"

namespace orvane::plugins {

// Reads what the page shows now; a content whose read is false means no document.
using PageReader = std::function<platform::PageContent()>;

platform::ComPtr<IWebBrowser2> MakePageBrowser(PageReader read);

}  // namespace orvane::plugins
