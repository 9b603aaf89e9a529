#include "app/recorder/LameDll.h"

#include "platform/loader/Loader.h"

namespace orvane {
namespace {

struct LameBinding {
  platform::Library library;
  LameEntries entries;
};

LameBinding& Binding() {
  // Never destroyed: the entries may be needed by other finalisers, and the loader
  // unloads nothing at exit that the process still runs.
  static LameBinding* binding = new LameBinding;
  return *binding;
}

template <typename F>
bool Resolve(const platform::Library& library, const char* name, F& entry) {
  entry = library.Entry<F>(name);
  return entry != nullptr;
}

}  // namespace

std::string LameLibraryFile(const std::string& path) { return platform::LinuxLibraryName(path); }

bool LoadLameLibrary(const std::string& path) {
  platform::Library candidate = platform::Library::Adopt(platform::LoadLibraryFile(LameLibraryFile(path)));
  if (!candidate.IsLoaded()) return false;
  LameEntries e;
  bool complete = Resolve(candidate, "beInitStream", e.beInitStream) &
                  Resolve(candidate, "beEncodeChunk", e.beEncodeChunk) &
                  Resolve(candidate, "beDeinitStream", e.beDeinitStream) &
                  Resolve(candidate, "beCloseStream", e.beCloseStream) &
                  Resolve(candidate, "beVersion", e.beVersion);
  if (!complete) return false;  // candidate freed; the library loaded before stays
  Resolve(candidate, "beWriteInfoTag", e.beWriteInfoTag);
  LameBinding& b = Binding();
  b.entries = e;
  b.library = std::move(candidate);
  return true;
}

void FreeLameLibrary() {
  LameBinding& b = Binding();
  b.entries = LameEntries();
  b.library.Reset();
}

bool LameLibraryLoaded() { return Binding().library.IsLoaded(); }

const LameEntries& Lame() { return Binding().entries; }

}  // namespace orvane
