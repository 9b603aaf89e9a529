#pragma once
// The MP3 coder: encodes a list of WAV files (or raw 16-bit PCM) into MP3 files chunk
// by chunk through the LAME library (LameDll.h), on the main thread, pumping events
// after every chunk so that a dialog stays live and can abort. Errors of the encoding
// loop raise ELameError after every file and the stream are released; the partial
// output stays on disk for the caller to delete.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lame_enc/lame_enc.h"

namespace orvane {

class ELameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TLameMode { STEREO = 0, JSTEREO = 1, DUALCHANNEL = 2, MONO = 3 };

using LameConfigRecord = std::array<unsigned char, BE_CONFIG_SIZE>;

// The loaded library's version numbers, read once when the object is made (all 0 when
// no library is loaded then).
class TLameVersion {
 public:
  TLameVersion();
  std::uint8_t DLLMajorVersion() const { return record_[0]; }
  std::uint8_t DLLMinorVersion() const { return record_[1]; }
  std::uint8_t MajorVersion() const { return record_[2]; }
  std::uint8_t MinorVersion() const { return record_[3]; }
  // Copies the four version numbers.
  void Assign(const TLameVersion& other);

 private:
  std::array<unsigned char, BE_VERSION_SIZE> record_{};
};

class TLameCoder {
 public:
  using TNotifyEvent = std::function<void(TLameCoder& sender)>;
  using TProcessFileEvent = std::function<void(TLameCoder& sender, std::int16_t Num, const std::string& FileName)>;
  using TProgressEvent = std::function<void(TLameCoder& sender, std::int16_t PercentComplete)>;

  TLameCoder() = default;
  TLameCoder(const TLameCoder&) = delete;
  TLameCoder& operator=(const TLameCoder&) = delete;

  // False when path is empty or names no file (folder + "lame_enc.dll" names that
  // folder's "liblame_enc.so"); otherwise LoadLameLibrary(path).
  static bool LoadEncoderLibrary(const std::string& path);

  int SampleRate() const { return sample_rate_; }
  void SetSampleRate(int v) { sample_rate_ = v; }
  int Bitrate() const { return bitrate_; }
  void SetBitrate(int v) { bitrate_ = v; }
  int MaxBitrate() const { return max_bitrate_; }
  void SetMaxBitrate(int v) { max_bitrate_ = v; }
  int Quality() const { return quality_; }
  void SetQuality(int v) { quality_ = v; }
  bool Private() const { return private_; }
  void SetPrivate(bool v) { private_ = v; }
  bool CRC() const { return crc_; }
  void SetCRC(bool v) { crc_ = v; }
  TLameMode Mode() const { return mode_; }
  void SetMode(TLameMode v) { mode_ = v; }
  bool Copyright() const { return copyright_; }
  void SetCopyright(bool v) { copyright_ = v; }
  bool Original() const { return original_; }
  void SetOriginal(bool v) { original_ = v; }
  bool WriteVBRHeader() const { return write_vbr_header_; }
  void SetWriteVBRHeader(bool v) { write_vbr_header_ = v; }
  bool EnableVBR() const { return enable_vbr_; }
  // Also sets WriteVBRHeader to the same value.
  void SetEnableVBR(bool v) { enable_vbr_ = write_vbr_header_ = v; }
  int VBRQuality() const { return vbr_quality_; }
  void SetVBRQuality(int v) { vbr_quality_ = v; }
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const std::string& v) { default_ext_ = v; }
  const std::string& Mp3FileName() const { return mp3_file_name_; }
  void SetMp3FileName(const std::string& v) { mp3_file_name_ = v; }
  const TLameVersion& LameVersion() const { return version_; }

  const std::vector<std::string>& InputFiles() const { return input_files_; }
  // Also makes OutputFiles the same names with DefaultExt as their extension.
  void SetInputFiles(const std::vector<std::string>& files);
  const std::vector<std::string>& OutputFiles() const { return output_files_; }
  void SetOutputFiles(const std::vector<std::string>& files) { output_files_ = files; }

  TNotifyEvent OnBeginProcess;
  TProcessFileEvent OnBeginFile;
  TProcessFileEvent OnEndFile;
  TProgressEvent OnProgress;
  TNotifyEvent OnEndProcess;

  // The record handed to "beInitStream" for the current settings.
  LameConfigRecord ConfigRecord() const;

  // Encodes InputFiles[i] into OutputFiles[i] for every i. Raises ELameError.
  void Encode();
  // Makes Encode stop after the chunk it is on, without end events.
  void Abort() { abort_ = true; }

  // Copies the encoding settings (not the lists, the events or the version).
  void Assign(const TLameCoder& other);

 private:
  // False when aborted.
  bool EncodeFile(std::size_t index);

  int sample_rate_ = 44100;
  int bitrate_ = 128;
  int max_bitrate_ = 320;
  int quality_ = 0;
  bool private_ = false;
  bool crc_ = true;
  TLameMode mode_ = TLameMode::STEREO;
  bool copyright_ = false;
  bool original_ = false;
  bool write_vbr_header_ = false;
  bool enable_vbr_ = false;
  int vbr_quality_ = 4;
  std::string default_ext_ = ".mp3";
  std::string mp3_file_name_;
  TLameVersion version_;
  std::vector<std::string> input_files_;
  std::vector<std::string> output_files_;
  std::atomic<bool> abort_{false};
};

// The bit rate in kbit/s that MP3 coding of sampleRate Hz gives when bitrate is asked:
// the nearest one MP3 has at that rate. The rates of 32,000 Hz and more have 32 to 320
// kbit/s, those of 16,000 to 24,000 Hz 8 to 160, and the lowest ones 8 to 64.
int Mp3BitrateAt(int sampleRate, int bitrate);

}  // namespace orvane
