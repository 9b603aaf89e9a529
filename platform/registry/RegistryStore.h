#pragma once
// The registry layer: hives, keys and typed values kept in one text file per hive.
//
// Key paths are written with '\' (or '/') between key names; a leading separator is
// ignored, so "\Software\Brenwick" and "Software/Brenwick" name the same key. Key and
// value names are compared without regard to ASCII case and keep the case they were
// created with. A value keeps its type: a DWORD is never read back as a string.
//
// Changes are applied to this store's view at once and written to disk by Save(): under
// an flock on the hive's lock file the file is read again, this store's changes since
// its last save are applied on top, and the result is written to a temporary file that
// is renamed over the old one. So several processes can save at once, each keeps what
// the others wrote, and no reader ever sees a torn file. Without an open Batch every
// change saves at once. A file that is missing, unreadable or corrupt reads as empty.
//
// Not thread-safe: one store belongs to one thread (the program's main thread).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };  // HKCU, HKLM, HKCR

enum class ValueType { String, Dword };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string text;         // String values
  std::uint32_t dword = 0;  // Dword values

  static RegistryValue String(std::string s) { return {ValueType::String, std::move(s), 0}; }
  static RegistryValue Dword(std::uint32_t v) { return {ValueType::Dword, {}, v}; }
  bool operator==(const RegistryValue&) const = default;
};

// A key of the in-memory tree. Maps are indexed by the ASCII-lower-cased name; the
// entries keep the name as it was first written.
struct RegistryKey {
  struct NamedValue {
    std::string name;
    RegistryValue value;
  };
  std::string name;
  std::map<std::string, NamedValue> values;
  std::map<std::string, std::unique_ptr<RegistryKey>> subkeys;
};

class RegistryStore {
 public:
  // A store over the hive files in folder (created on the first save).
  explicit RegistryStore(std::string folder);
  // A store over DefaultFolder().
  RegistryStore();
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // $ORVANE_REGISTRY_DIR, else $XDG_CONFIG_HOME/orvane/registry, else
  // ~/.config/orvane/registry; with a trailing '/'.
  static std::string DefaultFolder();
  const std::string& Folder() const { return folder_; }
  // The file that holds hive (for tests and diagnostics).
  std::string HiveFile(Hive hive) const;

  bool KeyExists(Hive hive, const std::string& key);
  // Creates key and its missing parents. False for an empty path or a failed save.
  bool CreateKey(Hive hive, const std::string& key);
  // Deletes key with all its subkeys and values. False when it did not exist or the
  // save failed.
  bool DeleteKey(Hive hive, const std::string& key);
  // Names of the direct subkeys and of the values of key, in no particular order
  // beyond being stable; empty when the key does not exist.
  std::vector<std::string> SubKeyNames(Hive hive, const std::string& key);
  std::vector<std::string> ValueNames(Hive hive, const std::string& key);

  std::optional<RegistryValue> ReadValue(Hive hive, const std::string& key, const std::string& name);
  bool ValueExists(Hive hive, const std::string& key, const std::string& name) {
    return ReadValue(hive, key, name).has_value();
  }
  // Writes a value, creating the key when missing. False when the save failed (the
  // value is still in this store's view and goes out with the next save).
  bool WriteValue(Hive hive, const std::string& key, const std::string& name, const RegistryValue& value);
  bool WriteString(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
    return WriteValue(hive, key, name, RegistryValue::String(value));
  }
  bool WriteDword(Hive hive, const std::string& key, const std::string& name, std::uint32_t value) {
    return WriteValue(hive, key, name, RegistryValue::Dword(value));
  }
  // False when the value did not exist or the save failed.
  bool DeleteValue(Hive hive, const std::string& key, const std::string& name);

  // Writes this store's pending changes (see above). True when there was nothing to
  // write or every changed hive was written.
  bool Save();
  // Drops the view of every hive so the next read sees the files as they are now.
  // Pending changes are kept and stay applied.
  void Reload();

  // While a Batch lives, changes are only applied to the view; the last Batch to end
  // saves them. Used to write many values with one save.
  class Batch {
   public:
    explicit Batch(RegistryStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Saves now (the Batch stays open); answers Save()'s result.
    bool Commit();

   private:
    RegistryStore& store_;
  };

 private:
  struct HiveState;
  HiveState& State(Hive hive);
  bool Changed(Hive hive);

  std::string folder_;
  std::unique_ptr<HiveState> hives_[3];
  int batchDepth_ = 0;
};

// Parses the text of a hive file into a key tree; nullptr when the text is not a
// complete, well-formed hive file. Exposed for the tests and the fuzzer.
std::unique_ptr<RegistryKey> ParseHiveText(const std::string& text);
std::string FormatHiveText(const RegistryKey& root);

}  // namespace orvane::platform
