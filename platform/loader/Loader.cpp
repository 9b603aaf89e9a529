/*
 * Turns a caller's library name into a Linux path and loads it with dlopen. LoadLibrary maps the
 * name with LinuxLibraryName and places a bare result in ProgramLibraryFolder. It then hands the
 * path to LoadLibraryFile, which puts "./" before a path without '/' so dlopen never searches.
 * ResolveEntry and FreeLibrary wrap dlsym and dlclose and answer null or false for a null handle.
 */
#include "platform/loader/Loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace orvane::platform {
namespace {

// Only the letters of s are lowered, so suffix must be written in lower case: "X.DLL" matches
// ".dll".
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::string WithForwardSlashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string FolderOfRunningProgram() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the length n builds the string; on failure the root folder
  // is used.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/";
  std::string path(buf, static_cast<std::size_t>(n));
  // Keeps the trailing '/': "/opt/o/prog" gives "/opt/o/".
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

std::string LinuxLibraryName(const std::string& name) {
  const std::string path = WithForwardSlashes(name);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name ending in '/' has no file part and is returned as given: "/opt/x/" stays "/opt/x/".
  if (file.empty()) return path;
  // ".dll" in any case becomes "lib" + stem + ".so": "x/Lame.DLL" gives "x/libLame.so".
  if (EndsWithNoCase(file, ".dll")) return folder + "lib" + file.substr(0, file.size() - 4) + ".so";
  // A file with no dot gets the same prefix and suffix. Any other extension, as in "libz.so" or
  // "libpulse.so.0", is kept unchanged.
  if (file.find('.') == std::string::npos) return folder + "lib" + file + ".so";
  return path;
}

std::string ProgramLibraryFolder(const std::string& programFolder) {
  std::string folder = WithForwardSlashes(programFolder);
  if (folder.empty()) return FolderOfRunningProgram();
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string LibraryPathFor(const std::string& programFolder, const std::string& name) {
  const std::string mapped = LinuxLibraryName(name);
  // A mapped name that contains '/' already names its folder and is used as it is; only a bare
  // name goes into the program folder.
  if (mapped.find('/') != std::string::npos) return mapped;
  return ProgramLibraryFolder(programFolder) + mapped;
}

LibraryHandle LoadLibrary(const std::string& programFolder, const std::string& name) {
  if (name.empty()) return nullptr;
  return LoadLibraryFile(LibraryPathFor(programFolder, name));
}

LibraryHandle LoadLibraryFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // dlopen searches the library path for a name without '/'; a path never is.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ResolveEntry(LibraryHandle library, const std::string& name) {
  if (!library || name.empty()) return nullptr;
  return dlsym(library, name.c_str());
}

bool FreeLibrary(LibraryHandle library) {
  if (!library) return false;
  return dlclose(library) == 0;
}

}  // namespace orvane::platform
