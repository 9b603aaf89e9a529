// The recorder's whole capture path on a private PulseAudio daemon: the mixer lists
// the null output's monitor, the recorder's rule for the playback mix ("ix wave")
// picks it, and TAudioIn records the 440 Hz tone played into that output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/recorder/AudioIO.h"
#include "app/recorder/GestioneMixer.h"
#include "platform/pump/MainThread.h"
#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

using testing::TestSoundServer;
using testing::TonePlayer;

template <typename F>
bool RunUntil(F done, int timeout_ms = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    platform::WaitAndRunPostedTasks(50);
  }
  return true;
}

// The index of the last source whose lower-cased name holds "ix wave", or -1.
int PlaybackMixSource() {
  int found = -1;
  for (int i = 0; i < RecordingSourceCount(); ++i)
    if (LowerCase(RecordingSource(i).Name).find("ix wave") != std::string::npos) found = i;
  return found;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
  }
  void TearDown() override {
    platform::Capture().EndReady();
    CloseRecordingMixer();
    platform::SetCaptureSource(0, "");
    platform::RunPostedTasks();
  }
  TestSoundServer server;
};

TEST_F(RecorderTest, MixerListsMonitorAndInputAndVolumesRoundTrip) {
  ASSERT_TRUE(OpenRecordingMixer(0));
  ASSERT_EQ(RecordingSourceCount(), 2);
  EXPECT_EQ(RecordingSource(0).Name, "Orvane_test_input");
  EXPECT_EQ(RecordingSource(1).Name, "Mix wave (Orvane_test_output)");
  EXPECT_EQ(PlaybackMixSource(), 1);
  for (int i : {0, 1}) {
    ASSERT_TRUE(SelectRecordingSource(i));
    EXPECT_EQ(GetRecordingSource(), i);
    for (int v : {0, 30000, 65535}) {
      EXPECT_TRUE(SetSourceVolume(v));
      EXPECT_EQ(GetSourceVolume(), v) << "source " << i;
    }
  }
  SetMasterVolume(50000);
  EXPECT_EQ(GetMasterVolume(), 50000);
  EXPECT_FALSE(OpenRecordingMixer(7));
  EXPECT_EQ(RecordingSourceCount(), 0);
}

TEST_F(RecorderTest, RecordsTheToneFromTheMonitorChosenThroughTheMixer) {
  ASSERT_TRUE(OpenRecordingMixer(0));
  const int mix = PlaybackMixSource();
  ASSERT_GE(mix, 0);
  ASSERT_TRUE(SelectRecordingSource(mix));
  TonePlayer tone(TestSoundServer::kSink, 440);
  ASSERT_TRUE(tone.Playing());

  TAudioIn in;
  in.SetWaveDevice(0);
  in.SetBufferSize(22048);
  in.SetFrameRate(44100);
  in.SetStereo(true);
  in.SetQuantization(16);
  std::vector<std::string> events;
  std::vector<int> sizes;
  std::vector<std::int16_t> left;
  in.OnStart = [&](TAudioIO&) { events.push_back("start"); };
  in.OnStop = [&](TAudioIO&) { events.push_back("stop"); };
  in.OnBufferFilled = [&](unsigned char* data, int& size) {
    sizes.push_back(size);
    for (int i = 0; i + 3 < size; i += 4) left.push_back(static_cast<std::int16_t>(data[i] | data[i + 1] << 8));
    return true;
  };
  // Kept ready until the output's sound reaches the monitor: an output that was idle
  // has mixed up to two seconds of silence ahead, which the tone follows.
  ASSERT_TRUE(in.KeepReady());
  ASSERT_TRUE(RunUntil([] { return platform::Capture().ReadyHasSound(); }));
  ASSERT_TRUE(in.Start()) << in.ErrorText();
  ASSERT_TRUE(RunUntil([&] { return sizes.size() >= 16; }));  // two seconds
  in.StopNow();
  ASSERT_TRUE(RunUntil([&] { return !events.empty() && events.back() == "stop"; }));
  EXPECT_EQ(events.front(), "start");

  // Whole buffers while recording, whole frames at the end.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(sizes[i], 22048) << i;
  for (int s : sizes) EXPECT_EQ(s % 4, 0);
  // The last second is the tone: loud, at 440 Hz. The pitch is judged by the median
  // half-period, so a short underrun of the tone player on a busy machine cannot fail it.
  ASSERT_GE(left.size(), 44100u);
  double energy = 0;
  int side = 0;
  std::vector<std::size_t> crossings;
  for (std::size_t i = left.size() - 44100; i < left.size(); ++i) {
    energy += static_cast<double>(left[i]) * left[i];
    int now = left[i] > 2000 ? 1 : (left[i] < -2000 ? -1 : side);
    if (side != 0 && now != side) crossings.push_back(i);
    side = now;
  }
  EXPECT_GT(std::sqrt(energy / 44100), 5000);
  ASSERT_GT(crossings.size(), 600u);
  std::vector<std::size_t> halfPeriods;
  for (std::size_t k = 1; k < crossings.size(); ++k) halfPeriods.push_back(crossings[k] - crossings[k - 1]);
  std::nth_element(halfPeriods.begin(), halfPeriods.begin() + halfPeriods.size() / 2, halfPeriods.end());
  EXPECT_NEAR(static_cast<double>(halfPeriods[halfPeriods.size() / 2]), 44100.0 / 880, 2.0);
}

}  // namespace
}  // namespace orvane
