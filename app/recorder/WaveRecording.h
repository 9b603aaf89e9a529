#pragma once
// The recording file and the rules around it that need no window: the WAV file being
// written (a 44-byte header whose two sizes follow the data as it is appended),
// the size limit, the elapsed time, and the check of a name chosen in the save dialog.
// Main thread only; nothing here throws.
#include <cstdint>
#include <string>

namespace orvane {

// A WAV file's sizes are 32-bit: the whole file can never pass this many bytes.
inline constexpr std::int64_t kMaxWaveFileSize = 0xFFFFFFFFLL;
// The largest size limit the setting (a signed 32-bit count of bytes) can hold, in MB.
inline constexpr int kMaxSizeLimitMb = 2047;

// The size a recording may reach before it is stopped: the setting, or the most a WAV
// file can hold when the setting holds no usable value (0 or less).
std::int64_t RecordingSizeLimit(int setting);

// Whole seconds that data_bytes of samples last in the given format; 0 for a format
// that makes no sense.
std::int64_t RecordingSeconds(std::int64_t data_bytes, int channels, int bits, int rate);

// The recording file. Create writes the header; Append adds whole buffers and brings
// the header's sizes up to date in place; Finish patches the sizes and closes. A buffer
// that cannot be written whole leaves no part of itself behind, so the file is always
// the header plus exactly the buffers appended, and a file left behind by a process
// that died while recording plays up to its last buffer. Error() texts are for the
// user: Italian, code page 1252.
class WaveRecordingFile {
 public:
  static constexpr int kHeaderSize = 44;

  WaveRecordingFile() = default;
  ~WaveRecordingFile();
  WaveRecordingFile(const WaveRecordingFile&) = delete;
  WaveRecordingFile& operator=(const WaveRecordingFile&) = delete;

  // Creates path (replacing any file of that name) and writes the header with both
  // sizes 0. False with a text in Error() when the file cannot be made.
  bool Create(const std::string& path, int channels, int rate, int bits);
  // Appends the buffer and writes the new sizes into the header. False with a text in
  // Error() when it cannot be written whole, or when it would take the file past what a
  // WAV file can hold.
  bool Append(const unsigned char* data, int size);
  // Writes the sizes into the header and closes the file. False with a text in Error()
  // when the header could not be written; the file is closed in any case.
  bool Finish();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Bytes of the file: the header and what was appended.
  std::int64_t Size() const { return size_; }
  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  int Bits() const { return bits_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what, int error_number);
  // Writes the sizes of what the file holds now into the header.
  bool WriteSizes();

  int fd_ = -1;
  std::string path_;
  std::int64_t size_ = 0;
  int channels_ = 1;
  int rate_ = 0;
  int bits_ = 16;
  std::string error_;
};

// What the save dialog's answer means for the next recording's name.
enum class RecordingNameCheck {
  Accept,        // a "wav" name, or an "mp3" name with the encoder loaded
  BadExtension,  // neither "wav" nor "mp3": the user is told and asked again
  NeedsEncoder,  // an "mp3" name while the encoder is not loaded
};

struct RecordingNameChoice {
  RecordingNameCheck check = RecordingNameCheck::BadExtension;
  std::string fileName;   // the chosen name, with the extension the filter adds
  std::string extension;  // lower-cased, without the dot
};

// The save dialog returned chosen with filter entry filterIndex (1 WAV, 2 MP3, 3 every
// file): a name without extension takes ".wav" under filter 1 and ".mp3" under filter 2.
RecordingNameChoice CheckRecordingName(const std::string& chosen, int filterIndex, bool lameLoaded);

}  // namespace orvane
