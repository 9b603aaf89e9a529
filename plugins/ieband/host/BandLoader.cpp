/*
 * Reads the value names of the machine's browser toolbar key as class ids and, for each, loads the
 * registered library into its own server and makes a desk band. Every name that fails adds one
 * problem line.
 */
#include "plugins/ieband/host/BandLoader.h"

#include "common/BrowserBandClass.h"

namespace orvane::plugins {

std::vector<LoadedBand> LoadBrowserBands(platform::RegistryStore& store, std::vector<std::string>& problems) {
  std::vector<LoadedBand> bands;
  for (const std::string& entry : store.ValueNames(platform::Hive::LocalMachine, kBrowserToolbarKey)) {
    const auto clsid = Guid::Parse(entry);
    if (!clsid) {
      problems.push_back("browser band " + entry + ": not a class id");
      continue;
    }
    LoadedBand band{*clsid, std::make_unique<platform::InProcessServer>(), {}};
    // A failed load leaves band null, so the check below reports the server's error for both load
    // and create failures.
    if (band.server->LoadRegistered(store, *clsid)) band.band = band.server->Create<IDeskBand>(*clsid);
    if (!band.band) {
      problems.push_back("browser band " + entry + ": " + band.server->Error());
      continue;
    }
    bands.push_back(std::move(band));
  }
  return bands;
}

}  // namespace orvane::plugins
