// orvane-mail-host FOLDER: a small mail program over the .eml files of FOLDER that
// loads the mail add-ins the registry lists.
#include <QApplication>
#include <iostream>

#include "plugins/outlook/host/MailHost.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: orvane-mail-host FOLDER\n";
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
