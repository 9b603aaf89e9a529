/*
 * Builds and manages the two desktop-entry files that make the extension's item show in Linux file
 * managers. The data folder comes from the environment, and each file's path is derived from it.
 * The host's path is turned into one Exec word. Both files are written through a temporary file
 * and a rename, or removed. An unknown data folder makes installing fail and removing succeed.
 */
#include "plugins/contextmenu/DesktopEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/Files.h"
#include "platform/text/Cp1252.h"
#include "plugins/common/HandOver.h"

namespace orvane::plugins {
namespace {

// Unset and empty variables both give "", so callers test only empty().
std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Writes text to path through a temporary file renamed over it, with mode.
bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  // The folder keeps its trailing slash and is created, with any missing parents, before writing.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  if (!platform::ForceDirectories(folder)) return false;
  const std::string temporary = path + ".new";
  ::unlink(temporary.c_str());
  if (!platform::CreateExclusive(temporary)) return false;
  platform::File file;
  bool ok = file.Open(temporary, platform::File::Mode::ReadWrite) &&
            file.Write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
  // Close runs even after a failed write, and a failed close also fails the call.
  ok = file.Close() && ok;
  // The mode is set before the rename, so the final name never shows the file with other
  // permissions, and the rename replaces any old file in one step.
  ok = ok && ::chmod(temporary.c_str(), mode) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
  // On any failure the temporary file is removed, leaving either the old file or nothing at path.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// A file already missing counts as removed. errno is read only when unlink failed.
bool RemoveIfPresent(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace

// With XDG_DATA_HOME unset and HOME "/home/u", the result is "/home/u/.local/share/".
std::string DesktopDataFolder() {
  std::string folder = Variable("XDG_DATA_HOME");
  if (folder.empty()) {
    const std::string home = Variable("HOME");
    if (home.empty()) return {};
    folder = WithSlash(home) + ".local/share";
  }
  return WithSlash(folder);
}

std::string OpenWithEntryPath() {
  const std::string data = DesktopDataFolder();
  // An empty data folder gives an empty path, which the callers take as nothing to write or
  // remove.
  return data.empty() ? std::string() : data + "applications/" + kDesktopEntryName;
}

std::string ServiceMenuPath() {
  const std::string data = DesktopDataFolder();
  return data.empty() ? std::string() : data + "kio/servicemenus/" + kDesktopEntryName;
}

std::string DesktopExecWord(const std::string& path) {
  // An empty path is quoted as "" so it still forms a word.
  bool needsQuotes = path.empty();
  for (unsigned char c : path) {
    // A control character ends the work at once with an empty result.
    if (c < 0x20 || c == 0x7F) return {};
    // A space or any of these shell-special characters makes the whole word quoted.
    if (std::strchr(" \"'\\><~|&;$*?#()`=", static_cast<char>(c))) needsQuotes = true;
  }
  std::string word;
  if (!needsQuotes) {
    word = path;
  } else {
    // Inside quotes ", `, $ and \ are escaped with a backslash.
    word = "\"";
    for (char c : path) {
      // Example: /a b/$x becomes "/a b/\$x" here, and the doubling pass below turns it into "/a
      // b/\\$x".
      if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
      word += c;
    }
    word += '"';
  }
  // The whole value is a desktop-entry string, where a backslash is written twice.
  std::string value;
  // Doubles every backslash, including those just added for quoting.
  for (char c : word) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool InstallDesktopEntries(const std::string& hostFolder, const std::string& caption) {
  // An empty Exec word or an unknown data folder fails the install before any file is written.
  const std::string exec = DesktopExecWord(hostFolder + kOpenWithHost);
  const std::string entryPath = OpenWithEntryPath(), menuPath = ServiceMenuPath();
  if (exec.empty() || entryPath.empty()) return false;
  std::string name;
  // The caption is converted from code page 1252 to UTF-8, with line breaks dropped so the Name
  // line stays one line.
  for (char c : orvane::Cp1252ToUtf8(caption))
    if (c != '\n' && c != '\r') name += c;
  const std::string help = orvane::Cp1252ToUtf8(GetMessageText(61));
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + name + "\n"
      "Comment=" + help + "\n"
      "Exec=" + exec + " %F\n"
      "Icon=audio-speakers\n"
      "MimeType=application/octet-stream;text/plain;application/pdf;text/html;\n"
      "NoDisplay=true\n"
      "Terminal=false\n";
  const std::string menu =
      "[Desktop Entry]\n"
      "Type=Service\n"
      "MimeType=all/allfiles;\n"
      "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
      "Actions=orvaneRead;\n"
      "\n"
      "[Desktop Action orvaneRead]\n"
      "Name=" + name + "\n"
      "Icon=audio-speakers\n"
      "Exec=" + exec + " %F\n";
  // A service menu under the user's folder is only offered when it is executable.
  const bool entryWritten = WriteFileAtomically(entryPath, entry, 0644);
  // Both writes run even when the first fails, and the result is true only when both succeeded.
  return WriteFileAtomically(menuPath, menu, 0755) && entryWritten;
}

bool RemoveDesktopEntries() {
  const std::string entryPath = OpenWithEntryPath(), menuPath = ServiceMenuPath();
  // With no known data folder there is nothing to remove, which counts as success.
  if (entryPath.empty()) return true;
  const bool entryGone = RemoveIfPresent(entryPath);
  // The service menu is removed even when removing the application entry failed.
  return RemoveIfPresent(menuPath) && entryGone;
}

}  // namespace orvane::plugins
