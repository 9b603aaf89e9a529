// A long recording loses no buffer: the bytes TAudioIn hands on match the time from its
// start to its stop at 44.1 kHz stereo 16-bit, and the device never ran out of buffers.
// ORVANE_CAPTURE_SECONDS sets the length (60 s by default, well inside the test
// time-out; run it by hand with 600 for ten minutes).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>

#include "app/recorder/AudioIO.h"
#include "app/recorder/GestioneMixer.h"
#include "platform/pump/MainThread.h"
#include "platform/audio/tests/support/TestSoundServer.h"

namespace orvane {
namespace {

using testing::TestSoundServer;
using testing::TonePlayer;

TEST(CaptureCount, LongRecordingLosesNothing) {
  TestSoundServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
  const char* env = getenv("ORVANE_CAPTURE_SECONDS");
  const int seconds = env && atoi(env) > 0 ? atoi(env) : 60;

  ASSERT_TRUE(OpenRecordingMixer(0));
  ASSERT_TRUE(SelectRecordingSource(RecordingSourceCount() - 1));  // the output's monitor
  TonePlayer tone(TestSoundServer::kSink, 440);
  ASSERT_TRUE(tone.Playing());

  TAudioIn in;
  in.SetWaveDevice(0);
  in.SetBufferSize(22048);
  in.SetFrameRate(44100);
  in.SetStereo(true);
  std::int64_t bytes = 0;
  bool stopped = false;
  std::chrono::steady_clock::time_point first;
  in.OnBufferFilled = [&](unsigned char*, int& size) {
    if (bytes == 0) first = std::chrono::steady_clock::now();
    bytes += size;
    return true;
  };
  in.OnStop = [&](TAudioIO&) { stopped = true; };
  ASSERT_TRUE(in.Start()) << in.ErrorText();
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::int64_t lost = 0;
  while (std::chrono::steady_clock::now() < end) {
    platform::WaitAndRunPostedTasks(100);
    lost = in.LostBytes();
  }
  in.StopNow();
  const auto stop = std::chrono::steady_clock::now();
  while (!stopped) platform::WaitAndRunPostedTasks(100);

  // The null output brings its first sound only after what it had mixed before the
  // stream came (up to two seconds); that time is kept as silence, so the recording
  // runs from the start to the stop.
  const double elapsed = std::chrono::duration<double>(stop - start).count();
  const double flowing = std::chrono::duration<double>(stop - first).count();
  const double expected = elapsed * 176400;
  std::printf("recorded %lld bytes in %.2f s (first buffer after %.2f s); expected about %.0f (%.3f%%); lost %lld\n",
              static_cast<long long>(bytes), elapsed, elapsed - flowing, expected,
              100.0 * static_cast<double>(bytes) / expected, static_cast<long long>(lost));
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(bytes % 4, 0);
  // The server's clock and ours differ a little; the last moments may still be inside
  // the server when the stop comes.
  EXPECT_NEAR(static_cast<double>(bytes), expected, expected * 0.005 + 176400 * 0.25);
  CloseRecordingMixer();
}

}  // namespace
}  // namespace orvane
