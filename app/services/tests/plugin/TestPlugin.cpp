// A stand-in plug-in library for the registration tests. Built in several variants (see
// app/CMakeLists.txt): a file-manager extension, a mail add-in and a browser band that
// write and remove the entries the program looks for, one that writes its entry but
// answers 1, and one without the registration exports. Every call is counted in HKCU
// "Software\OrvaneTestPlugin\<kind>", value "<export>", so that a test can tell whether
// the program called at all.
#include <cstdint>
#include <string>

#include "platform/registry/RegistryStore.h"

using orvane::platform::Hive;
using orvane::platform::RegistryStore;

namespace {

#if defined(TEST_PLUGIN_OUTLOOK)
constexpr const char* kKind = "outlook";
constexpr Hive kHive = Hive::LocalMachine;
// Spelt unlike the program's check on purpose: no leading separator, other letter case.
constexpr const char* kKey = "Software\\Microsoft\\Office\\Outlook\\Addins\\OVForOutlook.OrvaneOutlook";
constexpr const char* kValueName = "FriendlyName";
constexpr const char* kValue = "Orvane";
#elif defined(TEST_PLUGIN_BAND)
// The band's entry in the browser's toolbar list; its class key is written beside it.
constexpr const char* kKind = "band";
constexpr Hive kHive = Hive::LocalMachine;
constexpr const char* kKey = "Software\\Microsoft\\Internet Explorer\\Toolbar";
constexpr const char* kValueName = "{a3844118-4bb0-4b77-acaf-aadceff65112}";
constexpr const char* kValue = "";
constexpr const char* kClassKey = "CLSID\\{A3844118-4BB0-4B77-ACAF-AADCEFF65112}\\InProcServer32";
#else
constexpr const char* kKind = "shell";
constexpr Hive kHive = Hive::ClassesRoot;
constexpr const char* kKey = "*\\ShellEx\\ContextMenuHandlers\\Orvane3";
constexpr const char* kValueName = "";
constexpr const char* kValue = "{5B1F3C2A-7D40-4E8B-9C61-0A2D4F8E7B13}";
#endif

#ifndef TEST_PLUGIN_STATUS
#define TEST_PLUGIN_STATUS 0
#endif

[[maybe_unused]] void Count(RegistryStore& store, const char* exportName) {
  const std::string key = std::string("Software\\OrvaneTestPlugin\\") + kKind;
  const auto old = store.ReadValue(Hive::CurrentUser, key, exportName);
  store.WriteDword(Hive::CurrentUser, key, exportName, old ? old->dword + 1 : 1);
}

}  // namespace

#ifndef TEST_PLUGIN_NO_EXPORTS
extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() {
  RegistryStore store;
  Count(store, "DllRegisterServer");
  if (!store.WriteString(kHive, kKey, kValueName, kValue)) return 2;
#if defined(TEST_PLUGIN_BAND)
  if (!store.WriteString(Hive::ClassesRoot, kClassKey, "", "libOVForIEBand.so")) return 2;
#endif
  return TEST_PLUGIN_STATUS;
}

extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer() {
  RegistryStore store;
  Count(store, "DllUnregisterServer");
#if defined(TEST_PLUGIN_BAND)
  if (!store.DeleteValue(kHive, kKey, kValueName) || !store.DeleteKey(Hive::ClassesRoot, kClassKey)) return 2;
#else
  if (!store.DeleteKey(kHive, kKey)) return 2;
#endif
  return TEST_PLUGIN_STATUS;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
#endif
