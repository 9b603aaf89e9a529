// The mixer over a private PulseAudio daemon with a null output and a null input.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/mixer/Mixer.h"
#include "platform/mixer/VolumeScale.h"

namespace orvane::platform {
namespace {

using orvane::testing::TestSoundServer;
using orvane::testing::TonePlayer;

// Declared for posix_spawnp, which hands this process's environment to pacat.
extern "C" char** environ;

// One sink input as pactl lists it; pid stays empty when no process-id property is shown.
struct StreamSeen {
  std::string pid;
  std::vector<int> volumes;  // per channel, in the server's units (65536 is full)
};

// The playback streams of the server as pactl, another client, reports them.
std::vector<StreamSeen> StreamsSeenByPactl() {
  std::vector<StreamSeen> seen;
  // Another client's view, so the checks see the server's state rather than the mixer's; a pipe
  // that cannot open gives an empty list.
  FILE* out = ::popen("pactl list sink-inputs 2>/dev/null", "r");
  if (!out) return seen;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  ::pclose(out);
  // Takes the raw number before " /" in each channel of the Volume line, e.g. "front-left: 65536 /
  // 100%" yields 65536.
  const std::regex channel(R"(: (\d+) /)");
  const std::regex pid(R"re(application\.process\.id = "(\d+)")re");
  std::size_t at = 0;
  // Each block runs from one "Sink Input #" header to the next, or to the end of the text.
  while ((at = text.find("Sink Input #", at)) != std::string::npos) {
    const std::size_t end = text.find("Sink Input #", at + 1);
    const std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    StreamSeen stream;
    std::smatch m;
    if (std::regex_search(block, m, pid)) stream.pid = m[1];
    const std::size_t volume = block.find("\tVolume:");
    if (volume != std::string::npos) {
      // Only the rest of the Volume line is searched, so other lines holding ": n /" are not read
      // as channels.
      const std::string line = block.substr(volume, block.find('\n', volume) - volume);
      for (std::sregex_iterator i(line.begin(), line.end(), channel), e; i != e; ++i)
        stream.volumes.push_back(std::stoi((*i)[1]));
    }
    seen.push_back(stream);
    at = end;
  }
  return seen;
}

// Empty when the process has no stream, which the test reads both as not yet there and as gone.
std::vector<int> VolumesOfProcess(const std::string& pid) {
  for (const StreamSeen& s : StreamsSeenByPactl())
    if (s.pid == pid) return s.volumes;
  return {};
}

// Waits up to five seconds for what the server reports to come true.
template <typename Check>
bool Eventually(Check check) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Skipped rather than failed when no private daemon can be started.
    if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
  }
  TestSoundServer server;
};

// The server holds one null input and one null output, so two entries: the input, then the
// output's monitor.
TEST_F(PulseMixerTest, ListsTheInputThenTheOutputsMonitorNamedMixWave) {
  std::vector<MixerSource> sources;
  ASSERT_TRUE(Mixer().ListSources(0, sources));
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].id, TestSoundServer::kSource);
  EXPECT_EQ(sources[0].name, "Orvane_test_input");
  EXPECT_EQ(sources[1].id, std::string(TestSoundServer::kSink) + ".monitor");
  EXPECT_EQ(sources[1].name, "Mix wave (Orvane_test_output)");

  std::vector<MixerSource> again;
  // -1 is the other server card; card 1 fails and leaves the list cleared.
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
    // Both ends, the midpoint and small values must read back exactly through VolumeScale's
    // rounding.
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
  // Unknown names and a card other than 0 or -1 fail.
  EXPECT_FALSE(Mixer().GetSourceVolume(0, "no_such_source", read));
  EXPECT_FALSE(Mixer().SetSourceVolume(0, "no_such_source", 5));
  EXPECT_FALSE(Mixer().SetSourceVolume(2, sources[0].id, 5));
}


TEST_F(PulseMixerTest, OwnPlaybackVolumeReachesThisProcesssStreamsOnlyAndLaterOnes) {
  const std::string self = std::to_string(::getpid());
  // Another program's stream on the same output, which the program must leave alone.
  pid_t other = -1;
  std::vector<std::string> args = {"pacat", "--playback", "--raw", "-d", TestSoundServer::kSink, "/dev/zero"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A second client playing silence from /dev/zero into the same sink.
  ASSERT_EQ(::posix_spawnp(&other, "pacat", nullptr, nullptr, argv.data(), environ), 0);
  const std::string otherPid = std::to_string(other);
  // Waits until the server lists pacat's stream, so it exists before any volume is set.
  ASSERT_TRUE(Eventually([&] { return !VolumesOfProcess(otherPid).empty(); })) << "pacat's stream never appeared";

  // Set before the tone opens, so the tone's stream gets the volume from the subscription rather
  // than from the list.
  ASSERT_TRUE(Mixer().SetOwnPlaybackVolume(65535));
  {
    TonePlayer tone(TestSoundServer::kSink, 440);
    ASSERT_TRUE(tone.Playing());
    // Full on both channels, and the later volumes reach both channels too.
    for (int volume : {65535, 32768, 0, 65535}) {
      ASSERT_TRUE(Mixer().SetOwnPlaybackVolume(volume));
      // The server holds the converted value on both channels, e.g. 32768 expects 32769.
      const auto expected = std::vector<int>(2, static_cast<int>(ToPulseVolume(volume)));
      EXPECT_EQ(VolumesOfProcess(self), expected) << volume;
      int left = -1, right = -1;
      ASSERT_TRUE(Mixer().GetOwnPlaybackVolume(left, right));
      EXPECT_EQ(left, volume);
      EXPECT_EQ(right, volume);
    }
    ASSERT_TRUE(Mixer().SetOwnPlaybackVolume(20000));
    // pacat's stream is expected to stay at PA_VOLUME_NORM through all the sets, since only this
    // process's streams are touched.
    EXPECT_EQ(VolumesOfProcess(otherPid), std::vector<int>(2, static_cast<int>(kPulseVolumeNorm)));
  }
  // Set while nothing of ours plays: the next stream opens at that volume.
  ASSERT_TRUE(Eventually([&] { return VolumesOfProcess(self).empty(); }));
  ASSERT_TRUE(Mixer().SetOwnPlaybackVolume(13107));
  int left = -1, right = -1;
  // With no stream open, the get reports the stored wanted volume.
  ASSERT_TRUE(Mixer().GetOwnPlaybackVolume(left, right));
  EXPECT_EQ(left, 13107);
  EXPECT_EQ(right, 13107);
  TonePlayer next(TestSoundServer::kSink, 440);
  ASSERT_TRUE(next.Playing());
  const auto expected = std::vector<int>(2, static_cast<int>(ToPulseVolume(13107)));
  // Polled, because the new stream's volume is set asynchronously on the connection's thread after
  // the server reports the stream.
  EXPECT_TRUE(Eventually([&] { return VolumesOfProcess(self) == expected; }))
      << "the new stream kept its own volume";

  ::kill(other, SIGTERM);
  ::waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace orvane::platform
