#include "app/settings/StartupCommandLine.h"

#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "platform/files/Files.h"
#include "platform/text/Strings.h"

namespace orvane {

bool IsInstallVoicesMode() { return ParamCount() == 1 && ParamStr(1) == "install_voices"; }

bool HasPluginSwitch() { return HasSwitch("/cdl") || HasSwitch("/cdi"); }

bool HasDaSwitch() { return ParamStr(2) == "/da"; }

std::string StartupDocument() {
  if (ParamCount() < 1 || ParamStr(1) == "install_voices") return {};
  // The argument is the file's name as it stands: a double quote is a character a name
  // may hold. Only a pair enclosing the whole argument, written for a shell that did not
  // take it off, is removed, and only when no file goes by the name as given.
  const std::string given = ParamStr(1);
  if (given.size() >= 2 && given.front() == '"' && given.back() == '"' && !platform::PathExists(given))
    return given.substr(1, given.size() - 2);
  return given;
}

bool IsPdfDocumentName(const std::string& name) {
  return name.size() >= 3 && LowerCase(name.substr(name.size() - 3)) == "pdf";
}

}  // namespace orvane
