#include "app/settings/StartupCommandLine.h"

#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "platform/text/Strings.h"

namespace orvane {

bool IsInstallVoicesMode() { return ParamCount() == 1 && ParamStr(1) == "install_voices"; }

bool HasPluginSwitch() { return HasSwitch("/cdl") || HasSwitch("/cdi"); }

bool HasDaSwitch() { return ParamStr(2) == "/da"; }

std::string StartupDocument() {
  if (ParamCount() < 1 || ParamStr(1) == "install_voices") return {};
  std::string name;
  for (char c : ParamStr(1))
    if (c != '"') name += c;
  return name;
}

bool IsPdfDocumentName(const std::string& name) {
  return name.size() >= 3 && LowerCase(name.substr(name.size() - 3)) == "pdf";
}

}  // namespace orvane
