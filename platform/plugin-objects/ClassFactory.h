#pragma once
// Class factories: the object a plug-in library hands out for one class id, which makes
// that class's objects. ClassFactoryOf<T> makes a T (default-constructed).
#include "platform/plugin-objects/Unknown.h"

namespace orvane::platform {

struct IClassFactory : IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
  // A new object's interface iid in *out. outer must be null (no aggregation).
  virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
  // lock true keeps the library loaded without any object alive; false undoes one lock.
  virtual HRESULT LockServer(bool lock) = 0;
};

// Calls make() for a new object (owned by the returned pointer) and asks it for iid.
// Anything thrown answers E_OUTOFMEMORY or E_FAIL: nothing crosses the boundary.
template <typename Make>
HRESULT CreateFromFactory(IUnknown* outer, const Guid& iid, void** out, Make make) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  try {
    ComPtr<IUnknown> object = make();
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(iid, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

template <typename T>
class ClassFactoryOf final : public ObjectBase<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
    return CreateFromFactory(outer, iid, out, [] {
      T* object = new T;
      return ComPtr<IUnknown>(static_cast<IUnknown*>(static_cast<typename T::PrimaryInterface*>(object)));
    });
  }
  HRESULT LockServer(bool lock) override {
    AddModuleUsage(lock ? 1 : -1);
    return S_OK;
  }
};

}  // namespace orvane::platform
