// The four exports of libOVForIEBand.so, serving the browser band's one class.
#include "platform/plugin-objects/ModuleExports.h"
#include "plugins/ieband/BrowserBand.h"

namespace {

using orvane::platform::Guid;
using orvane::platform::HRESULT;
using orvane::plugins::TBrowserBandFactory;

// The one class this library serves: the band's class id, a maker of its factory, and the call
// that writes (true) or removes (false) its registry entries. Three of the exports below hand this
// table to the module helpers.
const orvane::platform::ServedClass kClasses[] = {
    {orvane::plugins::CLSID_BrowserBand, [] { return TBrowserBandFactory::Make(); },
     [](bool doRegister) { return TBrowserBandFactory::UpdateRegistry(doRegister); }},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                                            void** out) {
  // The module helper looks up clsid in kClasses and asks that class's factory for iid.
  return orvane::platform::ModuleGetClassObject(kClasses, clsid, iid, out);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return orvane::platform::ModuleCanUnloadNow();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return orvane::platform::ModuleRegisterServer(kClasses);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return orvane::platform::ModuleUnregisterServer(kClasses);
}
