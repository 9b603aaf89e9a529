/*
 * Loads a plug-in library and makes objects through its exported class-object entry. Load and
 * LoadRegistered reset the held library and leave one line in error_ when they fail. CreateRaw
 * then asks that entry for an IClassFactory and asks the factory for the object. CanUnloadNow
 * forwards to the library's own export.
 */
#include "platform/plugin-objects/InProcessServer.h"

#include <cstdio>

#include "platform/plugin-objects/ClassRegistration.h"
#include "platform/plugin-objects/ModuleExports.h"

namespace orvane::platform {
namespace {

std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace

bool InProcessServer::Load(const std::string& path) {
  // Reset first, so a failed Load never leaves an earlier library loaded under the new path.
  library_.Reset();
  path_ = path;
  error_.clear();
  if (path.empty() || path.front() != '/') {
    error_ = "not a full library path: \"" + path + "\"";
    return false;
  }
  library_ = Library::Adopt(LoadLibraryFile(path));
  if (!library_.IsLoaded()) {
    error_ = "cannot load " + path;
    return false;
  }
  // Both exports are checked here, so after a successful Load the later Entry lookups only come
  // back null when nothing is loaded.
  for (const char* name : {kGetClassObjectExport, kCanUnloadNowExport}) {
    if (!ResolveEntry(library_.Handle(), name)) {
      error_ = path + " does not export " + name;
      library_.Reset();
      return false;
    }
  }
  return true;
}

bool InProcessServer::LoadRegistered(RegistryStore& store, const Guid& clsid) {
  const std::string path = RegisteredLibrary(store, clsid);
  if (path.empty()) {
    library_.Reset();
    error_ = "class " + clsid.ToString() + " is not registered";
    return false;
  }
  return Load(path);
}

HRESULT InProcessServer::CreateRaw(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto get = library_.Entry<DllGetClassObjectFn>(kGetClassObjectExport);
  if (!get) {
    error_ = "no plug-in library loaded";
    return E_FAIL;
  }
  ComPtr<IClassFactory> factory;
  HRESULT status = get(&clsid, &IClassFactory::kIid, factory.PutVoid());
  if (Failed(status) || !factory) {
    error_ = path_ + ": no class factory for " + clsid.ToString() + " (" + Hex(status) + ")";
    // A success status that still yields no factory counts as a failure and is answered as E_FAIL.
    return Failed(status) ? status : E_FAIL;
  }
  status = factory->CreateInstance(nullptr, iid, out);
  if (Failed(status)) error_ = path_ + ": cannot create " + clsid.ToString() + " (" + Hex(status) + ")";
  return status;
}

HRESULT InProcessServer::CanUnloadNow() {
  const auto canUnload = library_.Entry<DllCanUnloadNowFn>(kCanUnloadNowExport);
  return canUnload ? canUnload() : E_FAIL;
}

}  // namespace orvane::platform
