/*
 * Sets four WebEngine page attributes in one call: no script-opened windows, no plug-ins, local
 * file access on, and no remote access from local pages.
 */
#include "platform/browser/WebEngineSafeSettings.h"

#include <QWebEngineSettings>

namespace orvane::platform {

void ApplySafePageSettings(QWebEngineSettings& settings) {
  settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

}  // namespace orvane::platform
