#pragma once
// The contract every plug-in object keeps: interfaces are looked up by id
// (QueryInterface), and an object lives while someone holds a reference to it
// (AddRef/Release). Interfaces are abstract classes compiled from the same headers by
// the host and the plug-in, so their tables match; nothing else about an object (no
// type information, no exception) crosses the boundary.
//
// An interface derives from IUnknown, declares its pure virtual members and names its
// id as `static constexpr Guid kIid`. An object derives from ObjectBase<I1, I2, ...>,
// which answers QueryInterface for IUnknown, each listed interface and the listed
// interfaces' own bases named in their `using Base = ...` (see InterfaceChain).
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/plugin-objects/Guid.h"
#include "platform/plugin-objects/Status.h"

namespace orvane::platform {

struct IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  // Stores the object's interface iid in *out, with a reference taken, and answers S_OK;
  // answers E_NOINTERFACE (with *out null) when the object has no such interface.
  virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
  // Answer the count after the change; the object is destroyed when it reaches 0.
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;  // only Release destroys an object
};

// Objects of this library (module) alive now plus the locks its class factories hold,
// for DllCanUnloadNow. Each library links its own copy of this layer, so the count is
// the library's own.
std::int32_t ModuleUsage();
void AddModuleUsage(int delta);

// Holds one reference to an interface; null when empty.
template <typename I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on p.
  explicit ComPtr(I* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Adopts p, whose reference the caller already holds.
  static ComPtr Adopt(I* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (I* p = std::exchange(p_, nullptr)) p->Release();
  }
  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For a call that stores a new reference: void** out.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  I** Put() {
    Reset();
    return &p_;
  }
  // Hands the reference to the caller.
  I* Detach() { return std::exchange(p_, nullptr); }
  // The same object's interface J, or an empty pointer.
  template <typename J>
  ComPtr<J> As() const {
    ComPtr<J> out;
    if (p_) p_->QueryInterface(J::kIid, out.PutVoid());
    return out;
  }

 private:
  I* p_ = nullptr;
};

// Interfaces that derive from another interface name it as `using Base = ...;` so the
// object answers for the base's id too (IUnknown is answered always).
template <typename I, typename = void>
struct InterfaceChain {
  static void* Find(I*, const Guid&) { return nullptr; }
};
template <typename I>
struct InterfaceChain<I, std::void_t<typename I::Base>> {
  static void* Find(I* self, const Guid& iid) {
    using B = typename I::Base;
    if (iid == B::kIid) return static_cast<B*>(self);
    return InterfaceChain<B>::Find(static_cast<B*>(self), iid);
  }
};

// The reference count and interface lookup of an object with the interfaces listed.
// Created with a count of 0: hand it out through ComPtr or QueryInterface.
template <typename First, typename... Rest>
class ObjectBase : public First, public Rest... {
 public:
  using PrimaryInterface = First;

  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      *out = Lookup<First, Rest...>(iid);
      if (!*out) *out = QueryExtra(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ObjectBase() { AddModuleUsage(1); }
  virtual ~ObjectBase() { AddModuleUsage(-1); }
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;
  // Further interfaces an object answers for (for instance an event interface it
  // receives through IDispatch); null when none.
  virtual void* QueryExtra(const Guid&) { return nullptr; }

 private:
  template <typename I, typename... More>
  void* Lookup(const Guid& iid) {
    if (iid == I::kIid) return static_cast<I*>(this);
    if (void* p = InterfaceChain<I>::Find(static_cast<I*>(this), iid)) return p;
    if constexpr (sizeof...(More) > 0) return Lookup<More...>(iid);
    return nullptr;
  }

  std::atomic<std::uint32_t> refs_{0};
};

// A new object of type T as an owning pointer to its interface I.
template <typename T, typename I, typename... Args>
ComPtr<I> MakeObject(Args&&... args) {
  return ComPtr<I>(static_cast<I*>(new T(std::forward<Args>(args)...)));
}

}  // namespace orvane::platform
