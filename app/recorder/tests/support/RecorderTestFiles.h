#pragma once
// Files the recorder's tests make for themselves: a scratch folder, WAV files of a
// tone or of counted bytes, and whole-file reads.
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The path of name inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using Bytes = std::vector<unsigned char>;

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// Bytes 0, 1, 2, ... (mod 251), so a byte's place shows in its value.
Bytes CountedBytes(std::size_t n);
// A 44-byte header for 16-bit PCM followed by data.
Bytes Wav(int channels, int rate, const Bytes& data);
// Interleaved 16-bit samples of a sine tone.
Bytes ToneSamples(int channels, int rate, double frequency, double seconds, double amplitude = 10000);

}  // namespace orvane::testing
