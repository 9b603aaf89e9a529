// orvane-mail-host FOLDER: a small mail program over the .eml files of FOLDER that
// loads the mail add-ins the registry lists.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "plugins/outlook/host/MailHost.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-mail-host FOLDER\n"
    "A small mail program over the .eml files of FOLDER: its window lists the mails, a\n"
    "double click opens one, and the mail add-ins registered with LoadBehavior 3 (such as\n"
    "libOVForOutlook.so, \"Leggi con Orvane\") are loaded and put their buttons on its bar.\n";

}  // namespace

int main(int argc, char** argv) {
  // Asked before the window system is, so that the usage is shown without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
  }
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  orvane::plugins::MailHost host(argv[1]);
  orvane::platform::RegistryStore store;
  host.OpenExplorer();
  host.LoadAddins(store, std::cerr);
  QApplication::setQuitOnLastWindowClosed(true);
  const int rc = app.exec();
  host.UnloadAddins();
  return rc;
}
