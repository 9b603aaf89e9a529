/*
 * Linux file helpers over POSIX calls: finding standard folders from the environment, XDG
 * user-dirs and the password database; stat-based existence and type tests; private folders; and
 * directory listing with wildcard masks. HeldFile keeps an exclusive flock on a file or folder
 * until Release or destruction; waiting for a folder lock polls, and gives up early when the
 * holder is a stopped process. File wraps one movable descriptor whose reads and writes loop
 * through TransferAll until every byte passes, keeping the last errno in error_. Failures come
 * back as false, -1 or an empty result.
 */
#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <filesystem>

namespace orvane::platform {
namespace {

// An empty folder becomes "/".
std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// HOME wins; without it the password entry's home is used, and "/" as a last resort.
std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a shell-style assignment of a
// double-quoted path that is either absolute or starts with "$HOME/".
std::string DocumentsFromUserDirs(const std::string& file, const std::string& home) {
  // A missing file makes getline fail at once, so the result is empty. Example:
  // XDG_DOCUMENTS_DIR="$HOME/Doc" with home /home/u gives /home/u/Doc.
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.substr(0, key.size()) != key) continue;
    l.remove_prefix(key.size());
    // Needs at least the opening quote and one more character; otherwise the line is skipped and
    // later lines are searched.
    if (l.size() < 2 || l.front() != '"') continue;
    const std::size_t close = l.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = l.substr(1, close - 1);
    if (value.substr(0, 5) == "$HOME") return home + std::string(value.substr(5));
    // A value neither starting with $HOME nor absolute is skipped.
    if (!value.empty() && value.front() == '/') return std::string(value);
  }
  return {};
}

// "*" matches any run of characters (also none), "?" exactly one; everything else itself.
bool MatchesMask(std::string_view name, std::string_view mask) {
  // On a mismatch the last '*' is made to swallow one more name character and matching resumes
  // after it. Trace "a.txt" against "*.txt": the star is recorded at m=0, '.' fails against 'a',
  // so the star takes 'a' and n=1, then ".txt" matches. Comparison is case-sensitive.
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// stat follows symbolic links.
bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

}  // namespace

// The executable's folder comes from the /proc/self/exe link; if it cannot be read the current
// folder "./" is returned.
std::string ExeFolderPath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return WithTrailingSlash(exe.parent_path().string());
}

std::string SystemTempFolder() {
  const std::string tmp = EnvOrEmpty("TMPDIR");
  return WithTrailingSlash(tmp.empty() ? std::string("/tmp") : tmp);
}

// Order: the XDG_DOCUMENTS_DIR variable, then user-dirs.dirs under XDG_CONFIG_HOME or ~/.config,
// then ~/Documents if it exists, then home itself.
std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  std::string docs = EnvOrEmpty("XDG_DOCUMENTS_DIR");
  if (docs.empty()) {
    std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    docs = DocumentsFromUserDirs(config + "/user-dirs.dirs", home);
  }
  if (docs.empty() && DirectoryExists(home + "/Documents")) docs = home + "/Documents";
  if (docs.empty()) docs = home;
  return WithTrailingSlash(docs);
}

// True for anything that is not a folder, devices and pipes included; a dangling link is false
// because stat follows it.
bool FileExists(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

// access checks the real user ids.
bool IsProgramFile(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  // A dangling symbolic link still occupies its name.
  return StatPath(path, st) || ::lstat(path.c_str(), &st) == 0;
}

// Errors are ignored: the result is whether the folder exists afterwards, so an existing folder
// gives true.
bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return DirectoryExists(path);
}

// O_EXCL fails if the name already exists, a dangling link included. The new file is left empty
// and closed, and errno reaches error only on failure.
bool CreateExclusive(const std::string& path, int* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  ::close(fd);
  return true;
}

HeldFile::~HeldFile() { Release(); }

// Releasing first means a failed attempt leaves nothing held. O_NOFOLLOW refuses a link as the
// last component, and LOCK_NB fails at once if another descriptor holds the lock.
bool HeldFile::TakeExisting(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool HeldFile::Create(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

namespace {

// Whether a flock on the file open as fd is held by a stopped process (Ctrl+Z, SIGSTOP),
// which keeps it until it is continued, perhaps never. The holders are those /proc/locks
// lists for the file's device and inode.
bool LockHolderStopped(int fd) {
  // The id is built in the format /proc/locks uses for a file: major:minor:inode.
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    fields >> number >> kind;
    // Waiter lines carry an extra field, so their columns would not line up with a holder's.
    if (kind == "->") continue;  // a waiter, not a holder
    fields >> mode >> access >> pid >> id;
    if (kind != "FLOCK" || id != file) continue;
    std::ifstream statFile("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The state letter follows the last ')' because the command name may itself contain ')' or
    // spaces; 'T' and 't' are the stopped states.
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'T' || stat[close + 2] == 't'))
      return true;
  }
  return false;
}

}  // namespace

// The lock is taken on the folder itself through a directory descriptor.
bool HeldFile::HoldFolder(const std::string& folder, int waitMs) {
  Release();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(waitMs);
  auto nextHolderLook = start;
  // Holders keep the lock for a few file operations; a short poll costs nothing. A holder
  // that was stopped would keep us to the deadline on every call: it is looked for now and
  // then, and ends the wait at once.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const auto now = std::chrono::steady_clock::now();
    // Errors other than contention end the wait at once; a waitMs of 0 or less allows a single
    // try.
    bool giveUp = (errno != EWOULDBLOCK && errno != EINTR) || now >= deadline;
    if (!giveUp && now >= nextHolderLook) {
      giveUp = LockHolderStopped(fd);
      // The /proc scan runs on the first failure and then at most every 100 ms.
      nextHolderLook = now + std::chrono::milliseconds(100);
    }
    if (giveUp) {
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  fd_ = fd;
  return true;
}

bool HeldFile::Append(std::string_view bytes) {
  // Every append seeks to the current end first.
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_END) < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failure, so the loop cannot spin.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// pread from offset 0 leaves the descriptor's offset alone. Reading stops at limit, end of file or
// an error, answering what was read; with limit 10000 the blocks are 4096, 4096 and 1808.
std::string HeldFile::ReadAll(std::size_t limit) const {
  std::string content;
  if (fd_ < 0) return content;
  char block[4096];
  for (off_t at = 0; content.size() < limit;) {
    const ssize_t got = ::pread(fd_, block, std::min(sizeof block, limit - content.size()), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(block, static_cast<std::size_t>(got));
    at += got;
  }
  return content;
}

void HeldFile::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // -1 marks nothing held, so later calls return at once.
  fd_ = -1;
}

bool IsPrivateFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st;
  // lstat: a link to a folder is not a private folder.
  if (folder.empty() || ::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool CreatePrivateFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  // Parent folders are made first and their result ignored; the final mkdir fails if the folder
  // already exists.
  if (slash != std::string::npos && slash > 0) ForceDirectories(folder.substr(0, slash + 1));
  return !folder.empty() && ::mkdir(folder.c_str(), 0700) == 0;
}

// mkdtemp replaces the six X with unique characters and creates the folder with mode 0700.
std::string MakePrivateFolder(const std::string& prefix) {
  std::string pattern = prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  return WithTrailingSlash(pattern);
}

std::int64_t FileSize64(const std::string& path) {
  struct stat st;
  // -1 for a missing path or a folder.
  if (!StatPath(path, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::int64_t FreeRoom(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

bool FolderWritable(const std::string& folder) {
  // Creating entries in a folder needs both write and search permission.
  return DirectoryExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

File::~File() { Close(); }

// The source is left with -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  // Any descriptor already open is closed first. Read mode follows links; Create truncates; Append
  // makes each write land at the end. 0644 matters only when a file is created.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_NOFOLLOW; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
  }
  fd_ = ::open(path.c_str(), flags, 0644);
  error_ = fd_ < 0 ? errno : 0;
  if (fd_ >= 0) {
    // Opening a folder for reading succeeds on Linux; it is not a file to us.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      error_ = EISDIR;
    }
  }
  return fd_ >= 0;
}

bool File::Close() {
  // Nothing open counts as success; the descriptor is dropped even when close fails.
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

namespace {
// Repeats a partial read or write until count bytes are through, the call reports nothing
// more (end of file, or a write that takes nothing) or fails. io(done) transfers from
// offset done on; an interrupted call is repeated. Answers the bytes transferred, or -1
// when the first call failed (errno kept in error).
template <typename Io>
std::int64_t TransferAll(std::size_t count, int& error, Io io) {
  // Example: count 100, the first call moves 60 and the second fails, so 60 is returned with error
  // set; a failing first call gives -1.
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = io(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return done ? static_cast<std::int64_t>(done) : -1;
    }
    // A zero transfer stops the loop and leaves a short count.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}
}  // namespace

std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  // Adding done to offset keeps each repeated call at the right position; the descriptor's offset
  // is not moved.
  return TransferAll(count, error_, [&](std::size_t done) {
    return ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
  });
}

std::int64_t File::WriteAt(std::int64_t offset, const void* data, std::size_t count) {
  const auto* in = static_cast<const char*>(data);
  return TransferAll(count, error_, [&](std::size_t done) {
    return ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
  });
}

std::int64_t File::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  // Unlike ReadAt and WriteAt, Read and Write advance the descriptor's offset.
  return TransferAll(count, error_, [&](std::size_t done) { return ::read(fd_, out + done, count - done); });
}

std::int64_t File::Write(const void* data, std::size_t count) {
  const auto* in = static_cast<const char*>(data);
  return TransferAll(count, error_, [&](std::size_t done) { return ::write(fd_, in + done, count - done); });
}

std::int64_t File::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    error_ = errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::vector<DirEntry> ListByMask(const std::string& folder, const std::string& mask) {
  std::vector<DirEntry> entries;
  // An empty folder lists the current folder, and entries then carry bare names.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return entries;
  const std::string base = folder.empty() ? std::string() : WithTrailingSlash(folder);
  // "*.*" counts as everything, so names without a dot are listed too.
  const bool everything = mask == "*.*" || mask == "*";
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (!everything && !MatchesMask(name, mask)) continue;
    DirEntry entry;
    entry.name = std::string(name);
    entry.fullPath = base + entry.name;
    struct stat st;
    // stat follows links, so a link to a folder is listed as a folder; a dangling link falls back
    // to lstat.
    if (StatPath(entry.fullPath, st) || ::lstat(entry.fullPath.c_str(), &st) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
    }
    // isRegularFile and the time come from lstat, so for a link they describe the link itself.
    if (::lstat(entry.fullPath.c_str(), &st) == 0) {
      entry.isRegularFile = S_ISREG(st.st_mode);
      entry.modifiedSeconds = static_cast<std::int64_t>(st.st_mtime);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Sorted by byte order of names.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace orvane::platform
