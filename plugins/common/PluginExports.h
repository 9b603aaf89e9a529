#pragma once
// What each plug-in library serves, and its four exports. A library lists its classes
// with ServedPluginClass and defines its exports with ORVANE_PLUGIN_EXPORTS:
//
//   const ServedClass kServed[] = {ServedPluginClass<TContextMenu, TContextMenuFactory>(kClsid)};
//   ORVANE_PLUGIN_EXPORTS(kServed)
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/registry/RegistryStore.h"

namespace orvane::plugins {

// Class clsid made as Object, registered by Factory::UpdateRegistry(store, register,
// full path of this library) in the user's registry.
template <typename Object, typename Factory>
platform::ServedClass ServedPluginClass(const platform::Guid& clsid) {
  return {clsid,
          [] { return platform::MakeObject<platform::ClassFactoryOf<Object>, platform::IClassFactory>(); },
          [](bool reg) {
            // Any function of this library tells dladdr which file the library is.
            const std::string self =
                platform::ModuleFileOf(reinterpret_cast<const void*>(&ServedPluginClass<Object, Factory>));
            if (self.empty()) return false;
            platform::RegistryStore store;
            return Factory::UpdateRegistry(store, reg, self);
          }};
}

}  // namespace orvane::plugins

#define ORVANE_PLUGIN_EXPORTS(served)                                                                         \
  extern "C" __attribute__((visibility("default"))) orvane::platform::HRESULT DllGetClassObject(             \
      const orvane::platform::Guid* clsid, const orvane::platform::Guid* iid, void** out) {                 \
    return orvane::platform::ModuleGetClassObject(served, clsid, iid, out);                                 \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) orvane::platform::HRESULT DllCanUnloadNow() {           \
    return orvane::platform::ModuleCanUnloadNow();                                                          \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) orvane::platform::HRESULT DllRegisterServer() {         \
    return orvane::platform::ModuleRegisterServer(served);                                                  \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) orvane::platform::HRESULT DllUnregisterServer() {       \
    return orvane::platform::ModuleUnregisterServer(served);                                                \
  }
