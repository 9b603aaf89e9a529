#pragma once
// The settings every page of the browser layer runs with, hidden or shown. Main thread
// only.
class QWebEngineSettings;

namespace orvane::platform {

// No plug-ins; scripts open no window by themselves (a window comes only from the
// user's click); a local page may read the frames it loads from local files but reaches
// nothing on the network: WebEngine's switch for remote loads from local pages would
// also let their scripts read any site.
void ApplySafePageSettings(QWebEngineSettings& settings);

}  // namespace orvane::platform
