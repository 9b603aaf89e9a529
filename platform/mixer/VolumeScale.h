#pragma once
// The program's volumes run 0..65535, PulseAudio's from 0 (muted) to PA_VOLUME_NORM
// (65536, full) and beyond (amplified). The two scales are mapped onto each other with
// rounding so that every program volume survives a round trip unchanged; volumes above
// full read as 65535.
#include <cstdint>

namespace orvane::platform {

constexpr std::uint32_t kPulseVolumeNorm = 0x10000U;

constexpr std::uint32_t ToPulseVolume(int volume) {
  std::uint64_t v = volume < 0 ? 0 : (volume > 65535 ? 65535 : static_cast<std::uint64_t>(volume));
  return static_cast<std::uint32_t>((v * kPulseVolumeNorm + 32767) / 65535);
}

constexpr int FromPulseVolume(std::uint32_t pulse) {
  std::uint64_t v = (static_cast<std::uint64_t>(pulse) * 65535 + kPulseVolumeNorm / 2) / kPulseVolumeNorm;
  return v > 65535 ? 65535 : static_cast<int>(v);
}

}  // namespace orvane::platform
