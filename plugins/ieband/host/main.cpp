// orvane-browser-host: a small browser window that docks the registered browser bands
// above its page. Usage: orvane-browser-host [file or address]
#include <QApplication>

#include <cstdio>

#include "platform/browser/WebEngineHiddenPage.h"
#include "plugins/ieband/host/BrowserHostWindow.h"

int main(int argc, char** argv) {
  orvane::platform::WebEngineHiddenPage::PrepareEnvironment();
  QApplication app(argc, argv);
  orvane::plugins::BrowserHostWindow window;
  for (const std::string& problem : window.DockBands()) std::fprintf(stderr, "%s\n", problem.c_str());
  window.Navigate(argc > 1 ? argv[1] : "about:blank");
  window.show();
  return app.exec();
}
