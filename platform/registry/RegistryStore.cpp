#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace orvane::platform {
namespace {

// Hive file layout, one record per line:
//   OrvaneRegistry 1            first line
//   [<key path>]                a key; the path's names escaped and joined by '\'
//   s <name>=<text>             a string value of the key above
//   d <name>=<decimal>          a DWORD value of the key above
//   end                         last line; a file without it is incomplete
// Names and texts escape '%', '=', '[', ']', '\' and every control byte as %XX, so a CR
// before a line's newline can only come from an editor that writes CR LF.
constexpr const char* kHeader = "OrvaneRegistry 1";
constexpr const char* kEnd = "end";
// Deeper trees are refused: they only come from damaged or hostile files, and the tree
// is walked recursively.
constexpr std::size_t kMaxDepth = 512;
constexpr std::size_t kMaxFileSize = 64u << 20;
// Copies of damaged files kept beside a hive; past this many a damaged file is left
// alone rather than adding without end.
constexpr int kMaxDamagedCopies = 100;

std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']' || c == '\\';
}

void AppendEscaped(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when s holds a byte that should have been escaped or a broken escape.
bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size()) return false;
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (NeedsEscape(c)) {
      return false;
    } else {
      out += s[i];
    }
  }
  return true;
}

RegistryKey* FindKey(RegistryKey& root, const std::vector<std::string>& path) {
  RegistryKey* key = &root;
  for (const std::string& part : path) {
    auto it = key->subkeys.find(Fold(part));
    if (it == key->subkeys.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

RegistryKey* MakeKey(RegistryKey& root, const std::vector<std::string>& path) {
  if (path.size() > kMaxDepth) return nullptr;
  RegistryKey* key = &root;
  for (const std::string& part : path) {
    auto& slot = key->subkeys[Fold(part)];
    if (!slot) {
      slot = std::make_unique<RegistryKey>();
      slot->name = part;
    }
    key = slot.get();
  }
  return key;
}

void FormatKey(std::string& out, const RegistryKey& key, std::string& path, bool isRoot) {
  if (!isRoot || !key.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [folded, nv] : key.values) {
      out += nv.value.type == ValueType::Dword ? "d " : "s ";
      AppendEscaped(out, nv.name);
      out += '=';
      if (nv.value.type == ValueType::Dword) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, nv.value.dword);
        out.append(buf, res.ptr);
      } else {
        AppendEscaped(out, nv.value.text);
      }
      out += '\n';
    }
  }
  for (const auto& [folded, sub] : key.subkeys) {
    const std::size_t mark = path.size();
    if (!isRoot) path += '\\';
    AppendEscaped(path, sub->name);
    FormatKey(out, *sub, path, false);
    path.resize(mark);
  }
}

enum class FileRead { Done, Missing, Failed };

// Only a regular file is read. The open does not wait: a FIFO or a device under the
// hive's name would otherwise hold the program until someone writes to it.
FileRead ReadWholeFile(const std::string& file, std::string& text) {
  text.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize;
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxFileSize) ok = false;
  }
  ::close(fd);
  return ok ? FileRead::Done : FileRead::Failed;
}

// Keeps file under the first free name of "<file>.damaged", "<file>.damaged.2", ... as
// a hard link, which needs no room, works for a file that cannot be read, and cannot
// replace a name that is taken. A folder cannot be linked, nor replaced by the hive
// written after: it is moved aside under that name instead, with whatever it holds.
// False when no copy could be kept.
bool KeepDamagedCopy(const std::string& file) {
  struct stat st {};
  const bool folder = ::lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    const std::string copy = file + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    const int rc = folder ? ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE)
                          : ::link(file.c_str(), copy.c_str());
    if (rc == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The home folder of this user in the password database; empty when unknown.
std::string PasswordDatabaseHome() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  while ((rc = ::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found)) == ERANGE &&
         buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

const char* HiveFileStem(Hive hive) {
  switch (hive) {
    case Hive::CurrentUser: return "HKCU";
    case Hive::LocalMachine: return "HKLM";
    case Hive::ClassesRoot: return "HKCR";
  }
  return "HKCU";
}

// Holds an exclusive flock on a lock file for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& file) {
    // Not waiting on a FIFO of that name; flock itself still waits for the lock.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// One change made through this store and not yet saved.
struct Change {
  enum Kind { SetValue, RemoveValue, AddKey, RemoveKey } kind;
  std::vector<std::string> path;
  std::string name;
  RegistryValue value;
};

void Apply(RegistryKey& root, const Change& change) {
  switch (change.kind) {
    case Change::SetValue: {
      RegistryKey* key = MakeKey(root, change.path);
      if (!key) return;
      auto& slot = key->values[Fold(change.name)];
      if (slot.name.empty()) slot.name = change.name;
      slot.value = change.value;
      return;
    }
    case Change::RemoveValue: {
      if (RegistryKey* key = FindKey(root, change.path)) key->values.erase(Fold(change.name));
      return;
    }
    case Change::AddKey:
      MakeKey(root, change.path);
      return;
    case Change::RemoveKey: {
      if (change.path.empty()) return;
      std::vector<std::string> parent(change.path.begin(), change.path.end() - 1);
      if (RegistryKey* key = FindKey(root, parent)) key->subkeys.erase(Fold(change.path.back()));
      return;
    }
  }
}

// Reads one key or value line into root; false when the line cannot be understood.
// current is the key that value lines belong to: null after a key line that failed.
bool ParseLine(std::string_view line, RegistryKey& root, RegistryKey*& current) {
  std::string name, data;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    current = nullptr;
    const std::string_view body = line.substr(1, line.size() - 2);
    std::vector<std::string> path;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size() && !body.empty(); ++i) {
      if (i == body.size() || body[i] == '\\') {
        if (i == start || !Unescape(body.substr(start, i - start), name) || name.empty()) return false;
        path.push_back(name);
        if (path.size() > kMaxDepth) return false;
        start = i + 1;
      }
    }
    current = MakeKey(root, path);
    return true;
  }
  if (line.size() < 2 || (line[0] != 's' && line[0] != 'd') || line[1] != ' ' || !current) return false;
  const std::string_view rest = line.substr(2);
  const std::size_t eq = rest.find('=');
  if (eq == std::string_view::npos || !Unescape(rest.substr(0, eq), name)) return false;
  RegistryValue value;
  const std::string_view raw = rest.substr(eq + 1);
  if (line[0] == 'd') {
    std::uint32_t v = 0;
    auto res = std::from_chars(raw.data(), raw.data() + raw.size(), v);
    if (raw.empty() || res.ec != std::errc() || res.ptr != raw.data() + raw.size()) return false;
    value = RegistryValue::Dword(v);
  } else {
    if (!Unescape(raw, data)) return false;
    value = RegistryValue::String(std::move(data));
  }
  auto& slot = current->values[Fold(name)];
  if (slot.name.empty()) slot.name = name;
  slot.value = std::move(value);
  return true;
}

}  // namespace

ParsedHive ParseHiveText(const std::string& text) {
  ParsedHive parsed;
  parsed.root = std::make_unique<RegistryKey>();
  RegistryKey* current = nullptr;
  bool headerFirst = false, endLast = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const bool first = pos == 0;
    std::size_t eol = text.find('\n', pos);
    const bool terminated = eol != std::string::npos;
    if (!terminated) eol = text.size();
    std::string_view line(text.data() + pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    endLast = line == kEnd;
    if (endLast || line.empty()) continue;
    if (first && line == kHeader) {
      headerFirst = true;
    } else if (!terminated || !ParseLine(line, *parsed.root, current)) {
      ++parsed.skippedLines;
    }
  }
  parsed.complete = headerFirst && endLast;
  return parsed;
}

std::string FormatHiveText(const RegistryKey& root) {
  std::string out = kHeader;
  out += '\n';
  std::string path;
  FormatKey(out, root, path, true);
  out += kEnd;
  out += '\n';
  return out;
}

struct RegistryStore::HiveState {
  std::unique_ptr<RegistryKey> view;  // null until first used
  std::vector<Change> pending;
};

RegistryStore::RegistryStore(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  for (auto& h : hives_) h = std::make_unique<HiveState>();
}

RegistryStore::RegistryStore() : RegistryStore(DefaultFolder()) {}

RegistryStore::~RegistryStore() = default;

std::string RegistryStore::DefaultFolder() {
  return DefaultFolder([](const char* name) { return std::getenv(name); });
}

std::string RegistryStore::DefaultFolder(const Environment& getenv) {
  auto variable = [&](const char* name) {
    const char* value = getenv(name);
    return std::string(value ? value : "");
  };
  std::string folder = variable("ORVANE_REGISTRY_DIR");
  if (folder.empty()) {
    if (const std::string xdg = variable("XDG_CONFIG_HOME"); !xdg.empty()) {
      folder = xdg + "/orvane/registry";
    } else {
      // Never a shared folder such as /tmp: another user could plant settings there.
      std::string home = variable("HOME");
      if (home.empty()) home = PasswordDatabaseHome();
      if (home.empty()) return {};
      folder = home + "/.config/orvane/registry";
    }
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool RegistryStore::FolderIsPrivate(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates the folder when missing (its last level private to the user) and answers
// whether it may be used; says once per process why not, however many stores look.
bool RegistryStore::UsableFolder(bool create) {
  if (create && folder_.size() > 1) {
    const std::string path = folder_.substr(0, folder_.size() - 1);  // without the trailing '/'
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ::mkdir(path.c_str(), 0700);
  }
  if (FolderIsPrivate(folder_)) return true;
  static std::atomic<bool> refusalReported{false};
  if (!refusalReported.exchange(true)) {
    std::fprintf(stderr, "orvane: settings folder '%s' is missing, not yours or writable by others; "
                 "settings are neither read from it nor saved\n", folder_.c_str());
  }
  return false;
}

bool RegistryStore::CanSave() {
  return !folder_.empty() && UsableFolder(true) && ::access(folder_.c_str(), W_OK | X_OK) == 0;
}

std::string RegistryStore::HiveFile(Hive hive) const { return folder_ + HiveFileStem(hive) + ".txt"; }

RegistryStore::HiveState& RegistryStore::State(Hive hive) {
  HiveState& state = *hives_[static_cast<int>(hive)];
  if (!state.view) {
    std::string text;
    const FileRead read = UsableFolder(false) ? ReadWholeFile(HiveFile(hive), text) : FileRead::Missing;
    ParsedHive parsed = read == FileRead::Done ? ParseHiveText(text) : ParsedHive{};
    if (read == FileRead::Failed || (read == FileRead::Done && !text.empty() && !parsed.Whole()))
      NoteDamaged(hive);
    state.view = parsed.root ? std::move(parsed.root) : std::make_unique<RegistryKey>();
    for (const Change& c : state.pending) Apply(*state.view, c);
  }
  return state;
}

bool RegistryStore::Changed(Hive) { return batchDepth_ > 0 ? true : Save(); }

bool RegistryStore::KeyExists(Hive hive, const std::string& key) {
  return FindKey(*State(hive).view, SplitPath(key)) != nullptr;
}

bool RegistryStore::CreateKey(Hive hive, const std::string& key) {
  Change change{Change::AddKey, SplitPath(key), {}, {}};
  if (change.path.empty() || change.path.size() > kMaxDepth) return false;
  HiveState& state = State(hive);
  Apply(*state.view, change);
  state.pending.push_back(std::move(change));
  return Changed(hive);
}

bool RegistryStore::DeleteKey(Hive hive, const std::string& key) {
  Change change{Change::RemoveKey, SplitPath(key), {}, {}};
  HiveState& state = State(hive);
  if (change.path.empty() || !FindKey(*state.view, change.path)) return false;
  Apply(*state.view, change);
  state.pending.push_back(std::move(change));
  return Changed(hive);
}

std::vector<std::string> RegistryStore::SubKeyNames(Hive hive, const std::string& key) {
  std::vector<std::string> names;
  if (const RegistryKey* k = FindKey(*State(hive).view, SplitPath(key)))
    for (const auto& [folded, sub] : k->subkeys) names.push_back(sub->name);
  return names;
}

std::vector<std::string> RegistryStore::ValueNames(Hive hive, const std::string& key) {
  std::vector<std::string> names;
  if (const RegistryKey* k = FindKey(*State(hive).view, SplitPath(key)))
    for (const auto& [folded, nv] : k->values) names.push_back(nv.name);
  return names;
}

std::optional<RegistryValue> RegistryStore::ReadValue(Hive hive, const std::string& key,
                                                      const std::string& name) {
  const RegistryKey* k = FindKey(*State(hive).view, SplitPath(key));
  if (!k) return std::nullopt;
  auto it = k->values.find(Fold(name));
  if (it == k->values.end()) return std::nullopt;
  return it->second.value;
}

bool RegistryStore::WriteValue(Hive hive, const std::string& key, const std::string& name,
                               const RegistryValue& value) {
  Change change{Change::SetValue, SplitPath(key), name, value};
  if (change.path.size() > kMaxDepth) return false;
  HiveState& state = State(hive);
  Apply(*state.view, change);
  state.pending.push_back(std::move(change));
  return Changed(hive);
}

bool RegistryStore::DeleteValue(Hive hive, const std::string& key, const std::string& name) {
  if (!ValueExists(hive, key, name)) return false;
  Change change{Change::RemoveValue, SplitPath(key), name, {}};
  HiveState& state = State(hive);
  Apply(*state.view, change);
  state.pending.push_back(std::move(change));
  return Changed(hive);
}

std::string RegistryStore::LockFile(Hive hive) const { return folder_ + HiveFileStem(hive) + ".lock"; }

bool RegistryStore::Save() {
  bool ok = true;
  for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine, Hive::ClassesRoot})
    if (!hives_[static_cast<int>(hive)]->pending.empty()) ok = SaveHive(hive, lockedHive_ == hive) && ok;
  return ok;
}

bool RegistryStore::SaveHive(Hive hive, bool lockHeld) {
  const std::string file = HiveFile(hive);
  const auto failed = [&] {
    SaveFailed(file);
    return false;
  };
  if (!UsableFolder(true)) return failed();
  std::optional<FileLock> lock;
  if (!lockHeld && !lock.emplace(LockFile(hive)).Held()) return failed();
  HiveState& state = *hives_[static_cast<int>(hive)];
  std::string text;
  const FileRead read = ReadWholeFile(file, text);
  ParsedHive parsed = read == FileRead::Done ? ParseHiveText(text) : ParsedHive{};
  if (!parsed.root) parsed.root = std::make_unique<RegistryKey>();
  // An empty file holds nothing worth a copy.
  const bool damaged = read == FileRead::Failed || (read == FileRead::Done && !text.empty() && !parsed.Whole());
  if (damaged) NoteDamaged(hive);
  std::unique_ptr<RegistryKey> merged = std::move(parsed.root);
  for (const Change& c : state.pending) Apply(*merged, c);
  text = FormatHiveText(*merged);

  std::string temp = file + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed();
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || (damaged && !KeepDamagedCopy(file)) || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return failed();
  }
  state.view = std::move(merged);
  state.pending.clear();
  return true;
}

void RegistryStore::SaveFailed(const std::string& file) {
  if (saveFailureTold_ || !saveFailureHandler_) return;
  saveFailureTold_ = true;
  // The handler may show a window; a copy keeps it alive should it replace itself.
  const std::function<void(const std::string&)> handler = saveFailureHandler_;
  handler(file);
}

void RegistryStore::OnSaveFailure(std::function<void(const std::string& file)> handler) {
  saveFailureHandler_ = std::move(handler);
}

bool RegistryStore::UnderLock(Hive hive, const std::function<void()>& work) {
  if (lockedHive_) {
    // Already inside: the outer call has read anew and saves.
    work();
    return true;
  }
  std::optional<FileLock> lock;
  if (UsableFolder(true)) lock.emplace(LockFile(hive));
  const bool held = lock && lock->Held();
  HiveState& state = *hives_[static_cast<int>(hive)];
  {
    struct Inside {
      RegistryStore& store;
      ~Inside() {
        --store.batchDepth_;
        store.lockedHive_.reset();
      }
    } inside{*this};
    ++batchDepth_;
    if (held) lockedHive_ = hive;
    state.view.reset();  // read again: another store may have saved before the lock was ours
    work();
  }
  bool ok = !held || state.pending.empty() || SaveHive(hive, true);
  lock.reset();
  // Without the lock the changes go out the ordinary way, which takes it; changes to
  // other hives go out each under its own lock.
  if (batchDepth_ == 0) ok = Save() && ok;
  return ok;
}

void RegistryStore::NoteDamaged(Hive hive) {
  bool& noted = damagedNoted_[static_cast<int>(hive)];
  if (noted) return;
  noted = true;
  damagedFiles_.push_back(HiveFile(hive));
}

std::vector<std::string> RegistryStore::TakeDamagedFiles() { return std::exchange(damagedFiles_, {}); }

void RegistryStore::Reload() {
  for (auto& h : hives_) h->view.reset();
}

RegistryStore::Batch::Batch(RegistryStore& store) : store_(store) { ++store_.batchDepth_; }

RegistryStore::Batch::~Batch() {
  if (--store_.batchDepth_ == 0) store_.Save();
}

bool RegistryStore::Batch::Commit() { return store_.Save(); }

}  // namespace orvane::platform
