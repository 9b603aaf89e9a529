#pragma once
// Where the volume panel's vertical bars stand for a volume, and the volume a bar's
// position asks for. Bars run 0..max with the top (0) meaning loudest; mixer volumes run
// 0..65535. Nearest whole numbers round halves to even. Each quotient is formed from whole
// numbers before it is rounded, so a position such as 70 of 100 meets an exact half
// (19660.5) rather than a value a hair beside it.
#include <algorithm>
#include <cmath>

namespace orvane {

inline int NearestHalfToEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// tb_master for the master volume.
inline int MasterBarPosition(int master, int max) {
  return max - NearestHalfToEven(static_cast<double>(master) * max / 65536);
}

// tb_wave for the playback volume of the left and right channels.
inline int WaveBarPosition(int left, int right, int max) {
  const double sum = static_cast<double>(left) + right;  // twice the mean
  return NearestHalfToEven((max * 131070.0 - sum * max) / 131070.0);
}

// The volume a bar at position asks for: the master volume of tb_master, the playback
// volume (both channels) of tb_wave.
inline int VolumeOfBar(int position, int max) {
  if (max <= 0) return 0;
  return std::clamp(NearestHalfToEven(static_cast<double>(max - position) * 65535 / max), 0, 65535);
}

}  // namespace orvane
