// The volume panel's bar positions and volumes, halves rounded to even.
#include <gtest/gtest.h>

#include "app/main/VolumeBars.h"

namespace orvane {
namespace {

TEST(VolumeBars, MasterBarPosition) {
  struct Case {
    int master, position;
  };
  const Case cases[] = {
      {0, 100},     {65535, 0},   {32768, 50},
      {8192, 88},   // 12.5 rounds to 12
      {24576, 62},  // 37.5 rounds to 38
      {40960, 38},  // 62.5 rounds to 62
      {655, 99},    {656, 99},
  };
  for (const Case& c : cases) EXPECT_EQ(MasterBarPosition(c.master, 100), c.position) << c.master;
}

TEST(VolumeBars, WaveBarPositionFromTheMeanOfBothChannels) {
  struct Case {
    int left, right, position;
  };
  const Case cases[] = {
      {65535, 65535, 0}, {0, 0, 100}, {65535, 0, 50}, {0, 65535, 50},
      {32767, 32768, 50}, {6553, 6554, 90},  // the mean 6553.5 is 9.99992 of 100
      {327, 328, 100},                       // 0.49996 below full scale
      {982, 983, 99},                        // 1.49989
  };
  for (const Case& c : cases)
    EXPECT_EQ(WaveBarPosition(c.left, c.right, 100), c.position) << c.left << "," << c.right;
}

TEST(VolumeBars, VolumeOfBar) {
  struct Case {
    int position, volume;
  };
  const Case cases[] = {
      {0, 65535}, {100, 0},
      {50, 32768},  // 32767.5 rounds to even
      {90, 6554},   // 6553.5
      {70, 19660},  // 19660.5
      {30, 45874},  // 45874.5
      {10, 58982},  // 58981.5
      {1, 64880},   {99, 655},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeOfBar(c.position, 100), c.volume) << c.position;
  EXPECT_EQ(VolumeOfBar(-5, 100), 65535);
}

}  // namespace
}  // namespace orvane
