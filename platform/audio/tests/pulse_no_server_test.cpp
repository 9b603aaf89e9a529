// Without a sound server every capture and mixer call fails at once with a text or a
// false answer: nothing hangs, nothing claims success.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "platform/audio/Capture.h"
#include "platform/pump/MainThread.h"
#include "platform/mixer/Mixer.h"

namespace orvane::platform {
namespace {

struct NullListener : CaptureListener {
  void CaptureOpened() override { ++events; }
  void CaptureBufferDone(unsigned char*, int) override { ++events; }
  void CaptureClosed() override { ++events; }
  int events = 0;
};

TEST(PulseWithoutServer, EverythingFailsQuickly) {
  // The nonexistent socket path makes every connection attempt fail, and the final 1 overwrites
  // any PULSE_SERVER already in the environment.
  setenv("PULSE_SERVER", "unix:/nonexistent/orvane/native", 1);
  const auto start = std::chrono::steady_clock::now();

  EXPECT_TRUE(Capture().DeviceNames().empty());
  auto listener = std::make_shared<NullListener>();
  std::string error;
  // Device -1 with 44100 Hz, 16-bit stereo is a format the second test does not refuse, so this
  // open reaches the server and must fail with a message.
  EXPECT_EQ(Capture().Open(-1, PcmFormat{44100, 16, 2}, listener, error), nullptr);
  EXPECT_FALSE(error.empty());

  std::vector<MixerSource> sources;
  EXPECT_FALSE(Mixer().ListSources(0, sources));
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(Mixer().DefaultSource(0), "");
  int volume = -1;
  EXPECT_FALSE(Mixer().GetMasterVolume(volume));
  EXPECT_FALSE(Mixer().SetMasterVolume(1000));
  EXPECT_FALSE(Mixer().GetSourceVolume(0, "x", volume));
  EXPECT_FALSE(Mixer().SetSourceVolume(0, "x", 1));

  // A call that waited for a server instead of failing at once would push the elapsed time past
  // this ten-second bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Runs whatever the failed calls posted to the main thread, so a late listener callback would be
  // counted before events is checked.
  RunPostedTasks();
  EXPECT_EQ(listener->events, 0);
}

TEST(PulseWithoutServer, FormatsOutsideTheLayerAreRefusedBeforeConnecting) {
  auto listener = std::make_shared<NullListener>();
  // Each format here must get the format message: a rate of zero or below, 12 bits, three
  // channels, and a rate of one hundred million.
  for (PcmFormat f : {PcmFormat{0, 16, 2}, PcmFormat{-5, 16, 1}, PcmFormat{44100, 12, 1}, PcmFormat{44100, 16, 3},
                      PcmFormat{100000000, 8, 1}}) {
    std::string error;
    EXPECT_EQ(Capture().Open(0, f, listener, error), nullptr);
    EXPECT_EQ(error, "The specified format is not supported") << f.rate << " " << f.bits << " " << f.channels;
  }
  std::string error;
  // Device 3 with a default-constructed format must get the range message instead.
  EXPECT_EQ(Capture().Open(3, PcmFormat{}, listener, error), nullptr);
  EXPECT_EQ(error, "The specified device ID is out of range");
}

}  // namespace
}  // namespace orvane::platform
