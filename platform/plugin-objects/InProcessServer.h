#pragma once
// The host's side: a plug-in library found through its class registration, loaded by
// its full path, and objects made through its DllGetClassObject. The library stays
// loaded while the InProcessServer lives, so every object made from it must be
// released before.
#include <string>

#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ClassFactory.h"
#include "platform/registry/RegistryStore.h"

namespace orvane::platform {

class InProcessServer {
 public:
  InProcessServer() = default;
  // Loads the library at path (absolute). Error() says what failed.
  bool Load(const std::string& path);
  // Loads the library registered for clsid.
  bool LoadRegistered(RegistryStore& store, const Guid& clsid);
  bool IsLoaded() const { return library_.IsLoaded(); }
  const std::string& Path() const { return path_; }
  // One line saying why the last Load or Create failed.
  const std::string& Error() const { return error_; }

  // A new object of clsid, asked for interface I; empty (with Error()) on failure.
  template <typename I>
  ComPtr<I> Create(const Guid& clsid) {
    ComPtr<I> out;
    CreateRaw(clsid, I::kIid, out.PutVoid());
    return out;
  }
  HRESULT CreateRaw(const Guid& clsid, const Guid& iid, void** out);
  // The library's DllCanUnloadNow; E_FAIL when it is not loaded or lacks the export.
  HRESULT CanUnloadNow();

 private:
  Library library_;
  std::string path_;
  std::string error_;
};

}  // namespace orvane::platform
