// orvane-open-with FILE...: reads the files with Orvane through the file-manager
// extension, as a file manager's "Leggi con Orvane" item does.
#include <iostream>

#include "plugins/contextmenu/OpenWithHost.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvane-open-with FILE...\n";
    return 2;
  }
  orvane::platform::RegistryStore store;
  return orvane::plugins::OpenWith(store, std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
