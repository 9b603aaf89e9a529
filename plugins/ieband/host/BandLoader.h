#pragma once
// Finds the browser's tool bands as the browser does: each value of HKLM
// "SOFTWARE\Microsoft\Internet Explorer\Toolbar" names a class id, whose HKCR
// "CLSID\{id}\InProcServer32" default value is the library that serves it. The library
// is loaded by that path and the band made through its DllGetClassObject.
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin-objects/InProcessServer.h"
#include "plugins/ieband/BandInterfaces.h"

namespace orvane::plugins {

struct LoadedBand {
  Guid clsid;
  // The library stays loaded while it lives: release band first.
  std::unique_ptr<platform::InProcessServer> server;
  platform::ComPtr<IDeskBand> band;
};

// The bands that could be made, in the order of the toolbar list. Each one that could
// not (no library, no export, no such class) adds one line to problems.
std::vector<LoadedBand> LoadBrowserBands(platform::RegistryStore& store, std::vector<std::string>& problems);

}  // namespace orvane::plugins
