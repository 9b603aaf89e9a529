/*
 * Writes, removes and reads the registry entries that make a plug-in class findable by class id,
 * ProgID and type library. Registration and removal each group their changes in one
 * RegistryStore::Batch and report whether its Commit saved them. The readers accept only string
 * values and treat anything else as not registered.
 */
#include "platform/plugin-objects/ClassRegistration.h"

namespace orvane::platform {
namespace {

// A type library left at Guid's default value means the class names none.
bool IsSet(const Guid& id) { return id != Guid{}; }

std::string TypeLibraryKey(const ClassRegistration& entry) {
  // With the default version this gives "TypeLib\" plus the library id plus "\1.0".
  return "TypeLib\\" + entry.typeLibrary.ToString() + "\\" + entry.typeLibraryVersion;
}

// Deletes key when it is there; false only when the deletion failed to save.
bool DeleteIfPresent(RegistryStore& store, const std::string& key) {
  // A missing key counts as done, so removing twice still succeeds.
  return !store.KeyExists(Hive::ClassesRoot, key) || store.DeleteKey(Hive::ClassesRoot, key);
}

}  // namespace

std::string ClassKey(const Guid& clsid) { return "CLSID\\" + clsid.ToString(); }
std::string InProcServerKey(const Guid& clsid) { return ClassKey(clsid) + "\\InProcServer32"; }

bool RegisterClass(RegistryStore& store, const ClassRegistration& entry) {
  // A relative or empty library path is refused before anything is written.
  if (entry.libraryPath.empty() || entry.libraryPath.front() != '/') return false;
  const Hive root = Hive::ClassesRoot;
  RegistryStore::Batch batch(store);
  // The empty value name stands for the key's default value.
  store.WriteString(root, ClassKey(entry.clsid), "", entry.description);
  store.WriteString(root, InProcServerKey(entry.clsid), "", entry.libraryPath);
  store.WriteString(root, InProcServerKey(entry.clsid), "ThreadingModel", entry.threadingModel);
  if (!entry.progId.empty()) {
    store.WriteString(root, ClassKey(entry.clsid) + "\\ProgID", "", entry.progId);
    store.WriteString(root, entry.progId, "", entry.description);
    store.WriteString(root, entry.progId + "\\CLSID", "", entry.clsid.ToString());
  }
  if (IsSet(entry.typeLibrary)) {
    store.WriteString(root, ClassKey(entry.clsid) + "\\TypeLib", "", entry.typeLibrary.ToString());
    store.WriteString(root, TypeLibraryKey(entry), "", entry.typeLibraryName);
    store.WriteString(root, TypeLibraryKey(entry) + "\\0\\win32", "", entry.libraryPath);
  }
  // Nothing is saved until this Commit, and its result is the function's result.
  return batch.Commit();
}

bool UnregisterClass(RegistryStore& store, const ClassRegistration& entry) {
  RegistryStore::Batch batch(store);
  bool ok = DeleteIfPresent(store, ClassKey(entry.clsid));
  // Each deletion runs before "&& ok" is tested, so one failure does not skip the rest; ok only
  // remembers that it happened.
  if (!entry.progId.empty()) ok = DeleteIfPresent(store, entry.progId) && ok;
  if (IsSet(entry.typeLibrary)) {
    ok = DeleteIfPresent(store, TypeLibraryKey(entry)) && ok;
    // The library id's key goes too once no version of it is left.
    const std::string libraryKey = "TypeLib\\" + entry.typeLibrary.ToString();
    // The library id's key is removed only when no version key is left under it, so another
    // registered version keeps it.
    if (store.KeyExists(Hive::ClassesRoot, libraryKey) && store.SubKeyNames(Hive::ClassesRoot, libraryKey).empty())
      ok = store.DeleteKey(Hive::ClassesRoot, libraryKey) && ok;
  }
  // Commit runs even when a deletion failed.
  return batch.Commit() && ok;
}

std::string RegisteredLibrary(RegistryStore& store, const Guid& clsid) {
  const auto value = store.ReadValue(Hive::ClassesRoot, InProcServerKey(clsid), "");
  // A default value of another type counts as not registered.
  if (!value || value->type != ValueType::String) return {};
  return value->text;
}

std::optional<Guid> ClassOfProgId(RegistryStore& store, const std::string& progId) {
  // An empty ProgID is not looked up, since the lookup would otherwise read the key "\CLSID".
  if (progId.empty()) return std::nullopt;
  const auto value = store.ReadValue(Hive::ClassesRoot, progId + "\\CLSID", "");
  if (!value || value->type != ValueType::String) return std::nullopt;
  // Text that does not parse as an id answers nothing.
  return Guid::Parse(value->text);
}

}  // namespace orvane::platform
