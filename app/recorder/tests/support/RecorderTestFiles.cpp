/*
 * Builds test inputs on disk: a /tmp folder deleted with its content when the object dies,
 * whole-file binary writes and reads, byte patterns that mark their position, and WAV images made
 * of MakeWaveHeader's header followed by raw sample bytes, such as a sine tone.
 */
#include "app/recorder/tests/support/RecorderTestFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/recorder/WaveHeader.h"

namespace orvane::testing {

ScratchFolder::ScratchFolder() {
  // mkdtemp fills the six X's in place and creates the folder, so the template must be a writable
  // array and not a literal.
  char tmpl[] = "/tmp/orvane-recorder-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
  path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The error_code overload is used so that a failed removal never throws from a destructor.
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Bytes CountedBytes(std::size_t n) {
  Bytes b(n);
  // The period is 251 rather than 256, so bytes 256 apart differ: byte 256 holds 5.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i % 251);
  return b;
}

Bytes Wav(int channels, int rate, const Bytes& data) {
  WaveHeader h = MakeWaveHeader(channels, rate, 16, static_cast<std::uint32_t>(data.size()));
  Bytes b(h.size() + data.size());
  std::copy(h.begin(), h.end(), b.begin());
  std::copy(data.begin(), data.end(), b.begin() + static_cast<std::ptrdiff_t>(h.size()));
  return b;
}

Bytes ToneSamples(int channels, int rate, double frequency, double seconds, double amplitude) {
  // The frame count is truncated: 8000 Hz for 0.5 s gives 4000 frames, which is 16000 bytes in
  // stereo.
  const auto frames = static_cast<std::size_t>(rate * seconds);
  Bytes b;
  b.reserve(frames * static_cast<std::size_t>(channels) * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    auto v = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) {
      // Each sample is written little-endian, low byte first, and the same sample goes to every
      // channel.
      b.push_back(static_cast<unsigned char>(v & 0xFF));
      b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
  }
  return b;
}

}  // namespace orvane::testing
