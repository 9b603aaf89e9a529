#include "app/services/PluginRegistration.h"

#include "app/settings/Settings.h"
#include "common/AppPaths.h"
#include "common/BrowserBandClass.h"
#include "common/Globals.h"
#include "platform/loader/Loader.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

using platform::Hive;
using platform::ValueType;

// Whether key of hive holds a string value name, with text when withText is set. The
// plug-ins write their entries from their own store, so the files are read again first.
bool HasString(Hive hive, const std::string& key, const char* name, bool withText = true) {
  try {
    platform::RegistryStore& store = SettingsStore();
    store.Reload();
    if (!store.KeyExists(hive, key)) return false;
    const auto value = store.ReadValue(hive, key, name);
    return value && value->type == ValueType::String && (!withText || !value->text.empty());
  } catch (...) {
    return false;
  }
}

}  // namespace

bool IsShellExtensionRegistered() { return HasString(Hive::ClassesRoot, kShellExtensionKey, ""); }

bool IsOutlookAddinRegistered() { return HasString(Hive::LocalMachine, kOutlookAddinKey, "FriendlyName"); }

bool IsIEBandRegistered() {
  // The toolbar list's value has no text: its name is the entry.
  return HasString(Hive::LocalMachine, kBrowserToolbarKey, kBrowserBandClassId, false) &&
         HasString(Hive::ClassesRoot, std::string("CLSID\\") + kBrowserBandClassId + "\\InProcServer32", "");
}

bool CallRegistrationExport(const std::string& library, const char* exportName) {
  try {
    const std::string path = platform::LibraryPathFor(ExeFolder, library);
    // Only a full path: a bare name would let the system look the library up elsewhere.
    if (path.empty() || path.front() != '/') return false;
    platform::Library plugin = platform::Library::Adopt(platform::LoadLibraryFile(path));
    if (!plugin.IsLoaded()) return false;
    const auto entry = plugin.Entry<RegistrationExport>(exportName);
    if (!entry) return false;
    const std::int32_t status = entry();
    return status == 0;  // the library is freed as plugin goes out of scope
  } catch (...) {
    return false;
  }
}

bool RegisterShellExtension() { return CallRegistrationExport(kShellExtensionLibrary, kRegisterExport); }
bool RegisterOutlookAddin() { return CallRegistrationExport(kOutlookAddinLibrary, kRegisterExport); }
bool RegisterIEBand() { return CallRegistrationExport(kIEBandLibrary, kRegisterExport); }
bool UnregisterShellExtension() { return CallRegistrationExport(kShellExtensionLibrary, kUnregisterExport); }
bool UnregisterOutlookAddin() { return CallRegistrationExport(kOutlookAddinLibrary, kUnregisterExport); }

bool ShowIEBand(bool show) {
  try {
    platform::RegistryStore& store = SettingsStore();
    platform::RegistryStore::Batch batch(store);
    bool written = store.WriteString(Hive::CurrentUser, kBrowserBandKey, "Visible", show ? "1" : "0");
    written = store.WriteDword(Hive::CurrentUser, kBrowserBandKey, "Width", show ? kBrowserBandWidth : 0) && written;
    return batch.Commit() && written;
  } catch (...) {
    return false;
  }
}

bool WriteAppPathsEntry() {
  try {
    std::string folder = ExeFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    platform::RegistryStore& store = SettingsStore();
    store.Reload();
    const auto value = store.ReadValue(Hive::LocalMachine, kAppPathsKey, kAppPathsValue);
    if (value && value->type == ValueType::String && value->text == folder) return true;
    return store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, folder);
  } catch (...) {
    return false;
  }
}

void RegisterPluginsAtStart() {
  WriteAppPathsEntry();
  if (AttivaShell && !IsShellExtensionRegistered()) RegisterShellExtension();
  if (AttivaOvForOutlook && !IsOutlookAddinRegistered()) RegisterOutlookAddin();
  if (AttivaOvForIE && !IsIEBandRegistered()) RegisterIEBand();
}

}  // namespace orvane
