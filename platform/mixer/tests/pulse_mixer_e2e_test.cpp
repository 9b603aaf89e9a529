// The mixer over a private PulseAudio daemon with a null output and a null input.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/mixer/Mixer.h"

namespace orvane::platform {
namespace {

using orvane::testing::TestSoundServer;

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
  }
  TestSoundServer server;
};

TEST_F(PulseMixerTest, ListsTheInputThenTheOutputsMonitorNamedMixWave) {
  std::vector<MixerSource> sources;
  ASSERT_TRUE(Mixer().ListSources(0, sources));
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].id, TestSoundServer::kSource);
  EXPECT_EQ(sources[0].name, "Orvane_test_input");
  EXPECT_EQ(sources[1].id, std::string(TestSoundServer::kSink) + ".monitor");
  EXPECT_EQ(sources[1].name, "Mix wave (Orvane_test_output)");

  std::vector<MixerSource> again;
  EXPECT_TRUE(Mixer().ListSources(-1, again));
  EXPECT_EQ(again.size(), 2u);
  EXPECT_FALSE(Mixer().ListSources(1, again));
  EXPECT_TRUE(again.empty());
  EXPECT_FALSE(Mixer().DefaultSource(0).empty());
}

TEST_F(PulseMixerTest, SourceAndMasterVolumesRoundTrip) {
  std::vector<MixerSource> sources;
  ASSERT_TRUE(Mixer().ListSources(0, sources));
  for (const MixerSource& s : sources) {
    for (int v : {0, 1, 12345, 32768, 65535}) {
      ASSERT_TRUE(Mixer().SetSourceVolume(0, s.id, v)) << s.id;
      int read = -1;
      ASSERT_TRUE(Mixer().GetSourceVolume(0, s.id, read));
      EXPECT_EQ(read, v) << s.id;
    }
  }
  for (int v : {0, 20000, 65535}) {
    ASSERT_TRUE(Mixer().SetMasterVolume(v));
    int read = -1;
    ASSERT_TRUE(Mixer().GetMasterVolume(read));
    EXPECT_EQ(read, v);
  }
  int read = -1;
  EXPECT_FALSE(Mixer().GetSourceVolume(0, "no_such_source", read));
  EXPECT_FALSE(Mixer().SetSourceVolume(0, "no_such_source", 5));
  EXPECT_FALSE(Mixer().SetSourceVolume(2, sources[0].id, 5));
}

}  // namespace
}  // namespace orvane::platform
