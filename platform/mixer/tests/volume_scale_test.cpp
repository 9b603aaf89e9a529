/*
 * Checks VolumeScale exhaustively: every program volume maps to a strictly rising pulse value and
 * back unchanged, while the ends and out-of-range inputs clamp as expected.
 */
#include "platform/mixer/VolumeScale.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(VolumeScale, EveryProgramVolumeSurvivesTheRoundTrip) {
  std::uint32_t previous = 0;
  for (int v = 0; v <= 65535; ++v) {
    std::uint32_t p = ToPulseVolume(v);
    ASSERT_EQ(FromPulseVolume(p), v) << v;
    if (v > 0) {
      // Strictly rising means no two program volumes share a pulse value.
      ASSERT_GT(p, previous) << v;
    }
    previous = p;
  }
}

TEST(VolumeScale, EndsAndOutsideValues) {
  EXPECT_EQ(ToPulseVolume(0), 0u);
  EXPECT_EQ(ToPulseVolume(65535), kPulseVolumeNorm);
  EXPECT_EQ(ToPulseVolume(-5), 0u);
  EXPECT_EQ(ToPulseVolume(1 << 30), kPulseVolumeNorm);
  EXPECT_EQ(FromPulseVolume(kPulseVolumeNorm * 3), 65535);  // amplified reads as full
  EXPECT_EQ(FromPulseVolume(kPulseVolumeNorm / 2), 32768);
}

}  // namespace
}  // namespace orvane::platform
