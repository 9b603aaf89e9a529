#pragma once
// The 44-byte PCM WAV header every recording starts with (little-endian). A new
// recording starts with both sizes 0; they are brought up to date as its data is
// written and patched once more when it stops.
#include <array>
#include <cstdint>

namespace orvane {

using WaveHeader = std::array<unsigned char, 44>;

// data_size is the bytes of samples after the header.
inline WaveHeader MakeWaveHeader(int channels, int rate, int bits, std::uint32_t data_size) {
  WaveHeader h{};
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&](int at, std::uint32_t v) {
    h[static_cast<std::size_t>(at)] = static_cast<unsigned char>(v);
    h[static_cast<std::size_t>(at + 1)] = static_cast<unsigned char>(v >> 8);
  };
  auto text = [&](int at, const char* s) {
    for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(s[i]);
  };
  const std::uint32_t block_align = static_cast<std::uint32_t>(channels * (bits / 8));
  text(0, "RIFF");
  put32(4, data_size == 0 ? 0 : data_size + 36);
  text(8, "WAVE");
  text(12, "fmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, static_cast<std::uint32_t>(channels));
  put32(24, static_cast<std::uint32_t>(rate));
  put32(28, static_cast<std::uint32_t>(rate) * block_align);
  put16(32, block_align);
  put16(34, static_cast<std::uint32_t>(bits));
  text(36, "data");
  put32(40, data_size);
  return h;
}

}  // namespace orvane
