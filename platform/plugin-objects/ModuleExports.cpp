/*
 * Shared bodies of a plug-in library's exports, working over the table of classes it serves.
 * Exceptions thrown by the table's callbacks are turned into failure codes here.
 */
#include "platform/plugin-objects/ModuleExports.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace orvane::platform {

HRESULT ModuleGetClassObject(std::span<const ServedClass> classes, const Guid* clsid, const Guid* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // *out is already null, so every failure after the pointer check leaves the caller nothing to
  // release.
  if (!clsid || !iid) return E_INVALIDARG;
  try {
    for (const ServedClass& served : classes) {
      if (served.clsid != *clsid) continue;
      ComPtr<IClassFactory> factory = served.makeFactory();
      if (!factory) return E_OUTOFMEMORY;
      return factory->QueryInterface(*iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ModuleCanUnloadNow() { return ModuleUsage() == 0 ? S_OK : S_FALSE; }

HRESULT ModuleRegisterServer(std::span<const ServedClass> classes) {
  try {
    for (std::size_t i = 0; i < classes.size(); ++i) {
      if (classes[i].updateRegistry(true)) continue;
      // The rollback includes class i itself. With a, then a failing b, then c, the calls are +a
      // +b -a -b, and c is never touched.
      for (std::size_t j = 0; j <= i; ++j) classes[j].updateRegistry(false);
      return SELFREG_E_CLASS;
    }
    return S_OK;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT ModuleUnregisterServer(std::span<const ServedClass> classes) {
  bool all = true;
  for (const ServedClass& served : classes) {
    try {
      // The call comes before && all, so each class is still removed after an earlier one failed.
      all = served.updateRegistry(false) && all;
    } catch (...) {
      all = false;
    }
  }
  return all ? S_OK : SELFREG_E_CLASS;
}

std::string ModuleFileOf(const void* address) {
  Dl_info info{};
  if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (!::realpath(info.dli_fname, resolved)) return {};
  return resolved;
}

}  // namespace orvane::platform
