#include "app/recorder/WaveRecording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/recorder/WaveHeader.h"
#include "common/FileRoutines.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// Writes all of data at offset; false with errno kept when the system refuses part of it.
bool WriteAllAt(int fd, std::int64_t offset, const unsigned char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// The texts of a failure, told to the user as they stand (code page 1252).
constexpr const char* kCannotCreate = "Impossibile creare il file della registrazione:";
constexpr const char* kCannotWrite = "Impossibile scrivere il file della registrazione:";

// Why the system refused, in the user's words.
std::string ReasonText(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return "Il disco \xE8 pieno.";
    case EFBIG:
      return "Il file ha raggiunto la dimensione massima consentita.";
    case EACCES:
    case EPERM:
      return "Accesso negato.";
    case EROFS:
      return "Il disco consente solo la lettura.";
    case ENOENT:
    case ENOTDIR:
      return "La cartella non esiste.";
    default:
      return "Errore di sistema n. " + std::to_string(error_number) + ".";
  }
}

void Put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

std::int64_t RecordingSizeLimit(int setting) {
  if (setting <= 0) return kMaxWaveFileSize;
  return setting;
}

std::int64_t RecordingSeconds(std::int64_t data_bytes, int channels, int bits, int rate) {
  const int bytes_per_sample = bits / 8;
  if (channels <= 0 || bytes_per_sample <= 0 || rate <= 0 || data_bytes <= 0) return 0;
  return data_bytes / channels / bytes_per_sample / rate;
}

WaveRecordingFile::~WaveRecordingFile() {
  if (fd_ >= 0) Finish();
}

bool WaveRecordingFile::Fail(const std::string& what, int error_number) {
  error_ = what + "\r" + Utf8ToCp1252(path_) + "\r" + ReasonText(error_number);
  return false;
}

bool WaveRecordingFile::Create(const std::string& path, int channels, int rate, int bits) {
  if (fd_ >= 0) Finish();
  path_ = path;
  error_.clear();
  channels_ = channels;
  rate_ = rate;
  bits_ = bits;
  size_ = 0;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(kCannotCreate, errno);
  const WaveHeader header = MakeWaveHeader(channels, rate, bits, 0);
  if (!WriteAllAt(fd, 0, header.data(), header.size())) {
    const int e = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return Fail(kCannotCreate, e);
  }
  fd_ = fd;
  size_ = kHeaderSize;
  return true;
}

bool WaveRecordingFile::Append(const unsigned char* data, int size) {
  if (fd_ < 0) {
    error_ = kCannotWrite;
    return false;
  }
  if (size <= 0) return true;
  if (size_ + size > kMaxWaveFileSize) {
    // A WAV file's sizes are 32-bit: it can hold no more.
    return Fail(kCannotWrite, EFBIG);
  }
  if (!WriteAllAt(fd_, size_, data, static_cast<std::size_t>(size))) {
    const int e = errno;
    // What part of the buffer did get written is cut off again (Finish tries once more
    // should this fail).
    [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
    return Fail(kCannotWrite, e);
  }
  size_ += size;
  // The sizes follow the data as it comes, so a recording cut short by a crash or a kill
  // still plays up to its last buffer. Should this small write fail, Finish tries again
  // and reports it.
  WriteSizes();
  return true;
}

bool WaveRecordingFile::WriteSizes() {
  unsigned char riff[4];
  unsigned char data[4];
  Put32(riff, static_cast<std::uint32_t>(size_ - 8));
  Put32(data, static_cast<std::uint32_t>(size_ - kHeaderSize));
  return WriteAllAt(fd_, 4, riff, 4) && WriteAllAt(fd_, 40, data, 4);
}

bool WaveRecordingFile::Finish() {
  if (fd_ < 0) return true;
  bool ok = true;
  int e = 0;
  // A failed append may have left bytes past the last whole buffer; should they stay,
  // the header's sizes still name only the whole buffers.
  [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
  if (!WriteSizes()) {
    ok = false;
    e = errno;
  }
  if (::close(fd_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  fd_ = -1;
  if (!ok) return Fail(kCannotWrite, e);
  return true;
}

RecordingNameChoice CheckRecordingName(const std::string& chosen, int filterIndex, bool lameLoaded) {
  RecordingNameChoice c;
  c.fileName = chosen;
  c.extension = LowerCase(ExtensionOf(chosen));
  if (c.extension.empty()) {
    if (filterIndex == 1) {
      c.fileName += ".wav";
      c.extension = "wav";
    } else if (filterIndex == 2) {
      c.fileName += ".mp3";
      c.extension = "mp3";
    }
  }
  if (c.extension == "wav")
    c.check = RecordingNameCheck::Accept;
  else if (c.extension == "mp3")
    c.check = lameLoaded ? RecordingNameCheck::Accept : RecordingNameCheck::NeedsEncoder;
  else
    c.check = RecordingNameCheck::BadExtension;
  return c;
}

}  // namespace orvane
