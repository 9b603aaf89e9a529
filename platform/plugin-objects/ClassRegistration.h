#pragma once
// The registration of a plug-in class in the registry layer, as hosts look it up:
//   HKCR CLSID\{id}                    default: the description
//   HKCR CLSID\{id}\InProcServer32     default: the library's full path; ThreadingModel
//   HKCR CLSID\{id}\ProgID             default: the ProgID           (when there is one)
//   HKCR <ProgID>                      default: the description
//   HKCR <ProgID>\CLSID                default: {id}
//   HKCR CLSID\{id}\TypeLib            default: {library id}         (when there is one)
//   HKCR TypeLib\{library id}\<version>        default: the type library's name
//   HKCR TypeLib\{library id}\<version>\0\win32  default: the library's full path
// Removal deletes the keys this wrote and nothing else.
#include <string>

#include "platform/plugin-objects/Guid.h"
#include "platform/registry/RegistryStore.h"

namespace orvane::platform {

struct ClassRegistration {
  Guid clsid;
  std::string description;
  std::string libraryPath;  // full path of the library serving the class
  std::string threadingModel = "Apartment";
  std::string progId;       // empty: none
  Guid typeLibrary{};       // all zero: none
  std::string typeLibraryName;
  std::string typeLibraryVersion = "1.0";
};

// "CLSID\{id}" and "CLSID\{id}\InProcServer32".
std::string ClassKey(const Guid& clsid);
std::string InProcServerKey(const Guid& clsid);

// Writes the keys above in one save; false when the path is not absolute or the save failed.
bool RegisterClass(RegistryStore& store, const ClassRegistration& entry);
// Deletes them; keys already missing are no failure. False only when a save failed.
bool UnregisterClass(RegistryStore& store, const ClassRegistration& entry);

// The library registered for clsid (the InProcServer32 default value); empty when the
// class is not registered.
std::string RegisteredLibrary(RegistryStore& store, const Guid& clsid);
// The class id a ProgID names; nothing when it is not registered or not an id.
std::optional<Guid> ClassOfProgId(RegistryStore& store, const std::string& progId);

}  // namespace orvane::platform
