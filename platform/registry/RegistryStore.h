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
// change saves at once.
//
// A damaged file loses only what is damaged: a line that cannot be understood is
// skipped and every other line is read (CR LF line ends are understood). Before a save
// writes over a file that could not be read whole, the file is kept beside it as
// "<file>.damaged" (see Save()). Anything but a regular file under a hive's name (a
// FIFO, a device, a folder) is a damaged hive that reads as empty; it is never waited
// on, and the next save sets it aside in the same way. A file that is missing reads as
// empty.
//
// The folder must be private to the user: a folder of this user that no one else can
// write to (it is created so). Settings planted in a folder someone else owns or can
// write to would be taken as the user's own, so such a folder is neither read (its
// hives read as empty) nor written (saves fail): the store then works in memory only.
//
// Not thread-safe: one store belongs to one thread (the program's main thread).
#include <cstdint>
#include <functional>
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
  // $HOME/.config/orvane/registry, with the home folder taken from the password database
  // when HOME is unset or empty; with a trailing '/'. Empty variables count as unset.
  // Empty when no home folder is known: the store then keeps nothing.
  static std::string DefaultFolder();
  // The same with the environment looked up through getenv (nullptr for unset).
  using Environment = std::function<const char*(const char*)>;
  static std::string DefaultFolder(const Environment& getenv);
  // True when folder is one that this store reads and writes: a folder owned by this
  // user and writable by no one else, or one that does not exist yet.
  static bool FolderIsPrivate(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // Whether this store can keep what is written: its folder is made when missing, and
  // it is then private (FolderIsPrivate) and open to writing. When it is not, the
  // store works in memory only and every change is lost when the process ends.
  bool CanSave();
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
  // write or every changed hive was written. A hive file that is there but could not be
  // read whole is first kept under a free name beside it: "<file>.damaged", else
  // "<file>.damaged.2" and so on; an earlier copy is never replaced, since it may hold
  // the only record of what a later repair dropped. When no copy can be kept, the file
  // is left alone and the save of that hive fails.
  bool Save();
  // Runs work with the lock of hive held from before its view is read until what work
  // changed in it is saved: the view is read anew first, so a choice work makes from
  // what it reads (a free slot, a counter) cannot be overtaken by another store's save.
  // Changes work makes are not saved one by one, as in a Batch. Inside another
  // UnderLock, work just runs. False when the save failed; when the lock cannot be
  // taken, work still runs and its changes are saved the ordinary way.
  bool UnderLock(Hive hive, const std::function<void()>& work);
  // handler is called when a save fails (a full disk, a folder that cannot be written,
  // a hive file that cannot be replaced), with the hive file that was not written; only
  // the first failure in this store's life is told, however many changes are lost
  // after it. The handler runs inside the failing call.
  void OnSaveFailure(std::function<void(const std::string& file)> handler);
  // The hive files found damaged (see above) that were not named yet, each named once
  // in this store's life, so the program can tell the user that what could not be read
  // went back to its defaults and that the file will be kept aside.
  std::vector<std::string> TakeDamagedFiles();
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
  std::string LockFile(Hive hive) const;
  // Writes hive's pending changes, taking its lock unless lockHeld.
  bool SaveHive(Hive hive, bool lockHeld);
  void SaveFailed(const std::string& file);
  bool UsableFolder(bool create);
  void NoteDamaged(Hive hive);

  std::string folder_;
  bool damagedNoted_[3] = {false, false, false};
  std::vector<std::string> damagedFiles_;
  std::unique_ptr<HiveState> hives_[3];
  int batchDepth_ = 0;
  std::optional<Hive> lockedHive_;  // the hive whose lock UnderLock holds
  std::function<void(const std::string&)> saveFailureHandler_;
  bool saveFailureTold_ = false;
};

// The key tree read from the text of a hive file.
struct ParsedHive {
  std::unique_ptr<RegistryKey> root;  // never null; holds every line that could be read
  std::size_t skippedLines = 0;       // lines that could not be understood
  bool complete = false;              // the header line came first and the end line last
  bool Whole() const { return complete && skippedLines == 0; }
};
// Parses the text of a hive file, skipping the lines it cannot understand (values under
// a key line that cannot be read are skipped with it: they have no known key). A last
// line without its newline may have been cut short and is skipped too. Exposed for the
// tests and the fuzzer.
ParsedHive ParseHiveText(const std::string& text);
std::string FormatHiveText(const RegistryKey& root);

}  // namespace orvane::platform
