/*
 * Holds POSIX file helpers and the file stream class. ODRFileOpen decodes a mode word into open
 * flags and refuses folders, and ODRFileCreate creates or empties a file. The stream constructor
 * picks one of the two and throws when neither gives a descriptor. The stream methods then work on
 * that descriptor, retrying calls interrupted by a signal.
 */
#include "pdflib/base/FileRoutines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "pdflib/base/OndaraWideFileStream.h"

namespace orvane::pdf {

int ODRFileOpen(const std::string& name, int mode) {
  if (mode < 0) return -1;
  const int access = mode & 3;
  const int sharing = (mode >> 4) & 15;
  // Bits 0–1 give access and bits 4–7 give sharing, and all other bits must be zero. For example,
  // 0x42 means read-write with sharing 4, while 0x03 is refused.
  if (access > 2 || sharing > 4 || (mode & ~0xF3) != 0) return -1;
  // POSIX has no share modes; the sharing request is checked for validity only.
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = ::open(name.c_str(), kFlags[access] | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Opening a folder for reading succeeds on POSIX, so folders are refused after the open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ODRFileCreate(const std::string& name) {
  // The 0666 mode is reduced by the process umask. O_CLOEXEC keeps the descriptor out of programs
  // started with exec.
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? -1 : fd;
}

std::int32_t ODRFileAge(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  std::tm t{};
  if (!localtime_r(&st.st_mtime, &t)) return -1;
  // DOS date-times start in 1980 and have two-second resolution.
  int year = t.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  std::uint32_t date = static_cast<std::uint32_t>(year << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return static_cast<std::int32_t>(date << 16 | time);
}

bool ODRFileExists(const std::string& name) { return ODRFileAge(name) != -1; }

bool ODRCanOpenFile(const std::string& name, int mode) {
  // Mode -1 creates the file, or empties an existing one, in order to test it.
  int fd = mode == -1 ? ODRFileCreate(name) : ODRFileOpen(name, mode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ODRDeleteFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

namespace {
std::size_t AfterLastSeparator(std::string_view name) {
  // Both '/' and '\\' count as separators, so names written with backslashes split too.
  std::size_t p = name.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}
}  // namespace

std::string ODRExtractFileName(std::string_view name) { return std::string(name.substr(AfterLastSeparator(name))); }

std::string ODRExtractFilePath(std::string_view name) { return std::string(name.substr(0, AfterLastSeparator(name))); }

std::unique_ptr<TOndaraWideFileStream> ODRCreateFileStream(const std::string& name, int mode) {
  return std::make_unique<TOndaraWideFileStream>(name, mode);
}

TOndaraWideFileStream::TOndaraWideFileStream(const std::string& name, int mode) {
  handle_ = mode == kCreate ? ODRFileCreate(name) : ODRFileOpen(name, mode);
  // The caller sees a failed open only as this exception. LoadDocumentFile catches it.
  if (handle_ < 0) throw EFCreateError();
}

TOndaraWideFileStream::~TOndaraWideFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

std::size_t TOndaraWideFileStream::Read(void* buffer, std::size_t count) {
  ssize_t n;
  // Interrupted reads are retried. An error answers 0, the same as the end of the file.
  do n = ::read(handle_, buffer, count);
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::optional<TFileIdentity> TOndaraWideFileStream::Identity() const {
  struct stat st;
  // The values come from the open descriptor, so they describe the file actually opened even if
  // its name now names another file.
  if (::fstat(handle_, &st) != 0) return std::nullopt;
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  TFileIdentity identity;
  identity.Device = static_cast<std::uint64_t>(st.st_dev);
  identity.Inode = static_cast<std::uint64_t>(st.st_ino);
  identity.Size = static_cast<std::int64_t>(st.st_size);
  identity.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
  identity.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNsPerSecond + st.st_ctim.tv_nsec;
  return identity;
}

// pread leaves the descriptor's offset alone. The loop continues after short reads at offset +
// got.
std::size_t TOndaraWideFileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (offset < 0) return 0;
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(handle_, static_cast<char*>(buffer) + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::size_t TOndaraWideFileStream::Write(const void* buffer, std::size_t count) {
  ssize_t n;
  // Interrupted writes are retried. A short write is returned as is.
  do n = ::write(handle_, buffer, count);
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::int64_t TOndaraWideFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Beginning ? SEEK_SET : (origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END);
  off_t r = ::lseek(handle_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void TOndaraWideFileStream::SetSize(std::int64_t size) {
  // After this, the position is at the new size. A failure throws with errno.
  if (Seek(size, SeekOrigin::Beginning) < 0 || ::ftruncate(handle_, static_cast<off_t>(size)) != 0)
    throw std::system_error(errno, std::generic_category());
}

}  // namespace orvane::pdf
