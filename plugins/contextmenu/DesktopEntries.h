#pragma once
// The desktop's own entries for the extension, so that its item shows in a real Linux
// file manager: an application entry offered under "Open with" for every file, and a
// KDE service menu action. Both run the host orvane-open-with with the selected files.
// They are kept under the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
#include <string>

namespace orvane::plugins {

inline constexpr const char* kOpenWithHost = "orvane-open-with";
inline constexpr const char* kDesktopEntryName = "orvane-open-with.desktop";

// $XDG_DATA_HOME or $HOME/.local/share, with a trailing '/'; empty when neither is known.
std::string DesktopDataFolder();
// The two files: <data>applications/<name> and <data>kio/servicemenus/<name>.
std::string OpenWithEntryPath();
std::string ServiceMenuPath();

// A program path as one word of an Exec line, quoted and escaped as desktop entries
// read it; empty for a path holding a control character, which no Exec line can carry.
std::string DesktopExecWord(const std::string& path);

// Writes both files for the host in hostFolder (ending with '/'), with caption (code
// page 1252) as the item's name. False when either cannot be written.
bool InstallDesktopEntries(const std::string& hostFolder, const std::string& caption);
// Removes both; files already missing are no failure.
bool RemoveDesktopEntries();

}  // namespace orvane::plugins
