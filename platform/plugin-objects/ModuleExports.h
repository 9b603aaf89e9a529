#pragma once
// What a plug-in library's four exports do, over the table of the classes it serves.
// Each library defines the exports itself (extern "C", listed in its version script)
// and forwards them here:
//
//   extern "C" HRESULT DllGetClassObject(const Guid* clsid, const Guid* iid, void** out);
//   extern "C" HRESULT DllCanUnloadNow();      // S_OK: no object alive, S_FALSE: in use
//   extern "C" HRESULT DllRegisterServer();    // S_OK or a failure code
//   extern "C" HRESULT DllUnregisterServer();
//
// The exports catch everything and answer a failure code.
#include <functional>
#include <span>

#include "platform/plugin-objects/ClassFactory.h"

namespace orvane::platform {

// The signatures of the exports, for hosts resolving them by name.
using DllGetClassObjectFn = HRESULT (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
inline constexpr const char* kGetClassObjectExport = "DllGetClassObject";
inline constexpr const char* kCanUnloadNowExport = "DllCanUnloadNow";
inline constexpr const char* kRegisterServerExport = "DllRegisterServer";
inline constexpr const char* kUnregisterServerExport = "DllUnregisterServer";

struct ServedClass {
  Guid clsid;
  // A new factory for the class (ClassFactoryOf<T>).
  std::function<ComPtr<IClassFactory>()> makeFactory;
  // Writes (true) or removes (false) the class's registration; true when it succeeded.
  std::function<bool(bool)> updateRegistry;
};

HRESULT ModuleGetClassObject(std::span<const ServedClass> classes, const Guid* clsid, const Guid* iid, void** out);
HRESULT ModuleCanUnloadNow();
// Every class's updateRegistry(true); on a failure the classes already registered are
// removed again and SELFREG_E_CLASS is answered.
HRESULT ModuleRegisterServer(std::span<const ServedClass> classes);
// Every class's updateRegistry(false); SELFREG_E_CLASS when any failed (the others are
// still removed).
HRESULT ModuleUnregisterServer(std::span<const ServedClass> classes);

// The full path of the library that holds address (of a function of that library),
// with links resolved; empty when it cannot be found.
std::string ModuleFileOf(const void* address);

}  // namespace orvane::platform
