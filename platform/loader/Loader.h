#pragma once
// The loader layer: libraries loaded at run time and their entry points resolved by
// name. Callers name a library as the program always has ("Orvane2.dll",
// "lame_enc.dll", a folder + "Orvane3.dll"); the layer turns that into the Linux file
// ("libOrvane2.so") and loads it from the program folder or from the folder given.
// Nothing is looked up in LD_LIBRARY_PATH or the system's library folders: every load
// uses a path, and symbols stay local to the library (RTLD_NOW | RTLD_LOCAL).
// Handles are plain values; nullptr means failure everywhere.
#include <string>
#include <utility>

namespace orvane::platform {

using LibraryHandle = void*;

// The Linux file name for a library name, folder kept as given ('\' read as '/'):
// "Orvane2.dll" -> "libOrvane2.so", "x/lame_enc.dll" -> "x/liblame_enc.so",
// "Orvane4" -> "libOrvane4.so". A name that already ends in ".so" (or ".so.N") or has
// another extension is kept.
std::string LinuxLibraryName(const std::string& name);

// The folder libraries are loaded from by name: programFolder (the program sets it once
// at start-up) when not empty, otherwise the folder of the running program. Always ends
// with '/'.
std::string ProgramLibraryFolder(const std::string& programFolder);

// Where LoadLibrary(programFolder, name) looks: a bare name lies in
// ProgramLibraryFolder(programFolder), a name with a folder in that folder; the file name
// is mapped with LinuxLibraryName.
std::string LibraryPathFor(const std::string& programFolder, const std::string& name);

// Loads the library a caller names (see LibraryPathFor). nullptr when it fails.
LibraryHandle LoadLibrary(const std::string& programFolder, const std::string& name);

// Loads exactly the file at path, without renaming; a path without '/' is taken relative
// to the working folder, never searched for. nullptr when it fails.
LibraryHandle LoadLibraryFile(const std::string& path);

// The address of the entry point name, nullptr when the handle is null or the name is
// not exported.
void* ResolveEntry(LibraryHandle library, const std::string& name);

// Releases a handle from LoadLibrary or LoadLibraryFile; nullptr is ignored. False when
// the handle was null or the release failed.
bool FreeLibrary(LibraryHandle library);

// Owns one loaded library for a scope: frees it when destroyed. Movable, not copyable.
class Library {
 public:
  Library() = default;
  // Loads as LoadLibrary(programFolder, name) does.
  Library(const std::string& programFolder, const std::string& name) : handle_(LoadLibrary(programFolder, name)) {}
  // Takes over a handle from LoadLibrary or LoadLibraryFile.
  static Library Adopt(LibraryHandle handle) {
    Library l;
    l.handle_ = handle;
    return l;
  }
  ~Library() { FreeLibrary(handle_); }
  Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Library& operator=(Library&& other) noexcept {
    if (this != &other) {
      FreeLibrary(handle_);
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  LibraryHandle Handle() const { return handle_; }

  // The entry point as a function pointer type, e.g. Entry<int (*)(int)>("f0");
  // nullptr when it is missing.
  template <typename Function>
  Function Entry(const std::string& name) const {
    return reinterpret_cast<Function>(ResolveEntry(handle_, name));
  }

  // Hands the handle to the caller, who frees it from then on.
  LibraryHandle Release() { return std::exchange(handle_, nullptr); }

  // Frees the library now.
  void Reset() { FreeLibrary(std::exchange(handle_, nullptr)); }

 private:
  LibraryHandle handle_ = nullptr;
};

}  // namespace orvane::platform
