// orvane-open-with FILE...: reads the files with Orvane through the file-manager
// extension, as a file manager's "Leggi con Orvane" item does.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "platform/dialogs/Dialogs.h"
#include "plugins/common/HandOver.h"
#include "plugins/contextmenu/OpenWithHost.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: orvane-open-with FILE...\n";
    return 2;
  }
  orvane::platform::RegistryStore store;
  const int result = orvane::plugins::OpenWith(store, std::vector<std::string>(argv + 1, argv + argc), std::cerr);
  // A file manager runs this without a terminal: a missing program is told on screen,
  // as the band and the add-in tell it, when there is a screen to tell it on.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (result == orvane::plugins::kProgramMissingExit && (set("DISPLAY") || set("WAYLAND_DISPLAY"))) {
    QApplication application(argc, argv);
    orvane::platform::CurrentDialogs().ShowMessage(nullptr, orvane::platform::MessageKind::Warning,
                                                   orvane::plugins::GetMessageText(226),
                                                   orvane::plugins::GetMessageText(133),
                                                   orvane::platform::MessageButtons::Ok);
  }
  return result;
}
