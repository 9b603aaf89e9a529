#include "app/reading/FreeTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/documents/converters/Utf8Text.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// Every line end (CR LF, LF or a lone CR) as CR LF.
std::string LinesWithCrLf(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += "\r\n";
    } else if (c == '\n') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  return text;
}

// Writes all of data to fd; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file a save replaces: the target of a symbolic link, so that the link stays a link.
std::string ReplacedFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
  const std::filesystem::path target = std::filesystem::weakly_canonical(fileName, ec);
  return ec ? fileName : target.string();
}

}  // namespace

TextFileRead ReadTextFile(const std::string& fileName, std::int64_t maxBytes) {
  TextFileRead result;
  platform::File file;
  if (!file.Open(fileName, platform::File::Mode::Read)) {
    result.error = file.Error();
    return result;
  }
  const std::int64_t size = file.Size();
  if (size > maxBytes) {
    result.error = EFBIG;
    return result;
  }
  std::string bytes;
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  std::string block(kReadBlock, '\0');
  // The size is checked again while reading: a device or a growing file can give more.
  for (;;) {
    const std::int64_t n = file.Read(block.data(), block.size());
    if (n < 0) {
      result.error = file.Error();
      return result;
    }
    if (n == 0) break;
    bytes.append(block, 0, static_cast<std::size_t>(n));
    if (static_cast<std::int64_t>(bytes.size()) > maxBytes) {
      result.error = EFBIG;
      return result;
    }
  }
  result.text = LinesWithCrLf(TextFileToCp1252(std::move(bytes)));
  if (result.text.ends_with("\r\n")) result.text.resize(result.text.size() - 2);
  result.ok = true;
  return result;
}

std::string TextFileBytes(std::string_view memoText) {
  if (memoText.empty()) return {};
  std::string bytes = LinesWithCrLf(memoText);
  bytes += "\r\n";
  return bytes;
}

bool WriteTextFile(const std::string& fileName, std::string_view memoText, int* error) {
  const auto fail = [error](int e) {
    if (error) *error = e;
    return false;
  };
  const std::string target = ReplacedFile(fileName);
  const std::filesystem::path path(target);
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  if (path.parent_path().empty()) pattern = "." + path.filename().string() + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);

  // The new file takes the old one's permissions, or those a newly created file gets.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string bytes = TextFileBytes(memoText);
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int e = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(pattern.c_str());
    return fail(e);
  }
  return true;
}

}  // namespace orvane
