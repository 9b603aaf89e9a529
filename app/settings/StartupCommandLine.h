#pragma once
// How the program reads its command line at start-up. Parameters count from 1; the
// plug-ins write "<file> /cdi" (browser band), "<file> /cdl" (mail add-in) or a file
// alone (file manager).
#include <string>

namespace orvane {

// "install_voices" as the one and only parameter, written exactly so.
bool IsInstallVoicesMode();
// "/cdl" or "/cdi" as any parameter, in any case: started by a plug-in.
bool HasPluginSwitch();
// Parameter 2 is exactly "/da": the formatting step also splits at every capital and
// speaks e-mail addresses.
bool HasDaSwitch();
// Parameter 1, when there is a parameter and it is not "install_voices"; otherwise
// empty. Double quotes around the whole parameter are taken off when no file has the
// name with them; quotes inside a name are kept. Whether the file exists is the
// caller's question.
std::string StartupDocument();
// A name whose last three characters, in any case, are "pdf" opens in the PDF reader.
bool IsPdfDocumentName(const std::string& name);

}  // namespace orvane
