#pragma once
// Reads what a Qt WebEngine page shows (title, body text, frame texts) in one script run,
// for the hidden page and for the visible views that hand their page on. Main thread only.
#include <functional>

#include "platform/browser/HiddenPage.h"

class QWebEnginePage;

namespace orvane::platform {

// Runs the reading script in the application's own script world and pumps events until
// the page answers, limitMs passes or calledOff (when given) answers true; then read is
// false and the texts are empty. At most HiddenPage::kMaxFrames frames are read; a frame
// of another origin reads empty.
PageContent ReadWebEnginePage(QWebEnginePage& page, int limitMs, const std::function<bool()>& calledOff = {});

}  // namespace orvane::platform
