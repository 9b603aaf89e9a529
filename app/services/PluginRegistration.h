#pragma once
// Plug-in registration: the program keeps the file-manager extension (Orvane3), the
// mail add-in (OVForOutlook) and the browser band (OVForIEBand) registered as its
// settings ask, and shows or hides the browser band.
//
// The plug-ins register themselves: each library exports
//   extern "C" std::int32_t DllRegisterServer();    // 0 for success
//   extern "C" std::int32_t DllUnregisterServer();  // 0 for success
// which write or remove their entries in the registry layer. The program calls them by
// loading the library from ExeFolder by its full path (never from a library search
// path), and finds out whether a plug-in is registered by looking for its entry.
//
// Nothing else installs the browser band here, so the program registers it as it does
// the other two, and never removes it: turning the band off only hides it. The browser
// host that loads the band reads, when it starts, the values of
// kBrowserBandKey (HKCU): "Visible", the string "1" (shown) or "0" (hidden), and
// "Width", a DWORD: the band's width in pixels when shown (220), 0 when hidden.
//
// Nothing here shows a message or throws: a failure answers false, which the callers
// may ignore (the setting keeps what the user chose and the next start tries again).
// Main thread only; the registration exports run inside the program's process.
#include <cstdint>
#include <string>

namespace orvane {

// The plug-in libraries, named as the program always has; the loader layer maps each to
// its Linux file in ExeFolder ("Orvane3.dll" -> "libOrvane3.so").
inline constexpr const char* kShellExtensionLibrary = "Orvane3.dll";
inline constexpr const char* kOutlookAddinLibrary = "OVForOutlook.dll";
inline constexpr const char* kIEBandLibrary = "OVForIEBand.dll";

// The entries the checks look for. HKCR: the extension is registered when this key has
// a non-empty default value (the value named "").
inline constexpr const char* kShellExtensionKey = "\\*\\shellex\\ContextMenuHandlers\\Orvane3";
// HKLM: the add-in is registered when this key has a non-empty value "FriendlyName".
inline constexpr const char* kOutlookAddinKey = "\\SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\OVForOutlook.OrvaneOutlook";
// HKCU: where the browser host reads whether to show the band (see above).
inline constexpr const char* kBrowserBandKey = "Software\\Brenwick\\Orvane\\BrowserBand";
inline constexpr std::uint32_t kBrowserBandWidth = 220;

// The registration exports' type and names.
using RegistrationExport = std::int32_t (*)();
inline constexpr const char* kRegisterExport = "DllRegisterServer";
inline constexpr const char* kUnregisterExport = "DllUnregisterServer";

// Whether the plug-in's entry is there, as the registry files hold it now (what a
// plug-in or another process wrote since is seen). A key that is missing or cannot be
// read counts as not registered.
bool IsShellExtensionRegistered();
bool IsOutlookAddinRegistered();
// The band is registered when the browser's toolbar list (common/BrowserBandClass.h)
// holds its class id and the class names the library that serves it.
bool IsIEBandRegistered();

// Load the plug-in library from ExeFolder, call its register or unregister export and
// free the library. True only when the export was found and answered 0; a library that
// is missing, lacks the export or answers anything else gives false.
bool RegisterShellExtension();
bool RegisterOutlookAddin();
bool RegisterIEBand();
bool UnregisterShellExtension();
bool UnregisterOutlookAddin();

// The same for any library and export: library is named as above and loaded from
// ExeFolder by its full path.
bool CallRegistrationExport(const std::string& library, const char* exportName);

// Keeps the browser band shown (show) or hidden from the browser host's next start on
// (see kBrowserBandKey). False when the values could not be written.
bool ShowIEBand(bool show);

// Writes the program's App Paths entry (common/AppPaths.h), Path = ExeFolder without its
// trailing '/', when it is missing or names another folder; an entry that is right is
// not written again. True when the entry is right afterwards.
bool WriteAppPathsEntry();

// The start-up rule: the App Paths entry is written (WriteAppPathsEntry); the extension
// is registered when AttivaShell is on and it is not registered, the add-in when
// AttivaOvForOutlook is on and it is not registered, the band when AttivaOvForIE is on
// and it is not registered. A setting that is off touches nothing. Settings must be
// loaded.
void RegisterPluginsAtStart();

}  // namespace orvane
