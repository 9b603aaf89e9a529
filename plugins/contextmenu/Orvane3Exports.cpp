// The four exports of libOrvane3.so.
#include "platform/plugin-objects/ModuleExports.h"
#include "plugins/contextmenu/ContextM.h"

namespace {

using namespace orvane;
using platform::HRESULT;

const platform::ServedClass* Classes() {
  static const platform::ServedClass classes[] = {{
      plugins::kClsidContextMenu,
      [] { return platform::MakeObject<platform::ClassFactoryOf<plugins::TContextMenu>, platform::IClassFactory>(); },
      [](bool reg) {
        platform::RegistryStore store;
        const std::string self = platform::ModuleFileOf(reinterpret_cast<const void*>(&Classes));
        return !self.empty() && plugins::TContextMenuFactory::UpdateRegistry(store, reg, self);
      },
  }};
  return classes;
}

std::span<const platform::ServedClass> Served() { return {Classes(), 1}; }

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const platform::Guid* clsid,
                                                                            const platform::Guid* iid, void** out) {
  return platform::ModuleGetClassObject(Served(), clsid, iid, out);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return platform::ModuleCanUnloadNow(); }
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return platform::ModuleRegisterServer(Served());
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return platform::ModuleUnregisterServer(Served());
}
