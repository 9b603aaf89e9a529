// The recorder's whole capture path on a private PulseAudio daemon: the mixer lists
// the null output's monitor, the recorder's rule for the playback mix ("ix wave")
// picks it, and TAudioIn records the 440 Hz tone played into that output; a recording in
// WAV and in MP3 holds the sound from the moment Record is pressed to the moment Stop is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/recorder/AudioIO.h"
#include "app/recorder/GestioneMixer.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/Recorder.h"
#include "app/recorder/tests/support/Mp3Decode.h"
#include "app/recorder/tests/support/RecorderTestFiles.h"
#include "common/Globals.h"
#include "platform/pump/MainThread.h"
#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

using testing::TestSoundServer;
using testing::TonePlayer;
using Clock = std::chrono::steady_clock;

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

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs posted events until the moment comes.
void RunTo(Clock::time_point when) {
  while (Clock::now() < when) platform::WaitAndRunPostedTasks(10);
}

struct Heard {
  double seconds = 0;
  double onset = -1;  // where the tone begins, in seconds; -1 when it never does
  double endRms = 0;  // level of the last 50 ms
};

// Length, where the tone first sounds (the first 10 ms stretch well above silence) and
// how loud the end is, of mono samples.
Heard Listen(const std::vector<std::int16_t>& samples, int rate) {
  Heard h;
  h.seconds = static_cast<double>(samples.size()) / rate;
  auto rms = [&](std::size_t from, std::size_t n) {
    double e = 0;
    for (std::size_t i = from; i < from + n; ++i) e += static_cast<double>(samples[i]) * samples[i];
    return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
  };
  const std::size_t window = static_cast<std::size_t>(rate / 100);
  for (std::size_t at = 0; at + window <= samples.size(); at += window / 4) {
    if (rms(at, window) > 2000) {
      h.onset = static_cast<double>(at) / rate;
      break;
    }
  }
  const std::size_t tail = static_cast<std::size_t>(rate / 20);
  if (samples.size() >= tail) h.endRms = rms(samples.size() - tail, tail);
  return h;
}

// The mono recording in a WAV file of 8 or 16 bits, or in an MP3 file, as 16-bit samples.
std::vector<std::int16_t> SamplesOf(const std::string& path, const std::string& format, int& rate) {
  const testing::Bytes file = testing::ReadBytes(path);
  std::vector<std::int16_t> samples;
  if (format == "mp3") {
    testing::DecodedMp3 d = testing::DecodeMp3(file);
    rate = d.rate;
    return d.samples;
  }
  if (file.size() < 44) return samples;
  rate = file[24] | file[25] << 8 | file[26] << 16;
  const int bits = file[34];
  for (std::size_t i = 44; i + (bits == 8 ? 0 : 1) < file.size(); i += bits == 8 ? 1 : 2)
    samples.push_back(bits == 8 ? static_cast<std::int16_t>((file[i] - 128) * 256)
                                : static_cast<std::int16_t>(file[i] | file[i + 1] << 8));
  return samples;
}

// A tone starts a second after Record, with something already playing through the
// server's default two-second buffer: an output then mixes that far ahead, and a
// recording that connected only at Record got the first sound up to two seconds late,
// with all before it lost (the file short by that much, the tone at its very start).
// The recording must run from Record to Stop, with the tone where it was played and to
// the end. The bounds are wide against a busy machine; the fault was seconds.
TEST_F(RecorderTest, ARecordingHoldsTheSoundFromRecordToStop) {
  const std::string lameLibrary = std::string(REAL_LAME_DIR) + "liblame_enc.so";
  ASSERT_TRUE(OpenRecordingMixer(0));
  ASSERT_TRUE(SelectRecordingSource(PlaybackMixSource()));
  for (const char* format : {"wav", "mp3"}) {
    SCOPED_TRACE(format);
    testing::ScratchFolder dir;
    WaveNomeDir = dir / "";
    WaveFormatoFile = format;
    RecordingFileName = std::string("Orvane1.") + format;
    LameLoaded = WaveFormatoFile == "mp3" && TLameCoder::LoadEncoderLibrary(lameLibrary);
    ASSERT_EQ(LameLoaded, WaveFormatoFile == "mp3");
    RecordingSetup setup;  // the settings' defaults
    setup.device = 0;
    setup.waveRate = setup.mp3Rate = 11025;
    setup.waveBits = 8;
    setup.waveStereo = setup.mp3Stereo = false;
    setup.mp3BitRate = 64;
    setup.sizeLimit = 640 * 1048576;

    Recorder recorder;
    // As at start-up: the recorder is ready once the monitor brings sound.
    recorder.KeepReady(setup);
    ASSERT_TRUE(RunUntil([] { return platform::Capture().ReadyHasSound(); }));
    TonePlayer background(TestSoundServer::kSink, 0, 44100, 0);
    ASSERT_TRUE(background.Playing());

    const Clock::time_point record = Clock::now();
    ASSERT_TRUE(recorder.StartOrResume(setup)) << recorder.Device().ErrorText();
    RunTo(record + std::chrono::seconds(1));
    const Clock::time_point toneAsked = Clock::now();
    TonePlayer tone(TestSoundServer::kSink, 440, 44100, 0);
    ASSERT_TRUE(tone.Playing());
    const Clock::time_point tonePlaying = Clock::now();
    RunTo(toneAsked + std::chrono::seconds(2));
    const Clock::time_point stop = Clock::now();
    recorder.Stop();
    ASSERT_TRUE(RunUntil([&] { return recorder.Idle(); }, 60000));

    int rate = 0;
    const std::vector<std::int16_t> samples = SamplesOf(recorder.Path(), format, rate);
    ASSERT_EQ(rate, 11025);
    const Heard heard = Listen(samples, rate);
    const double between = Seconds(stop - record);
    std::printf("%s: Record to Stop %.3f s, recording %.3f s; tone asked at %.3f s, playing at %.3f s, heard at %.3f s\n",
                format, between, heard.seconds, Seconds(toneAsked - record), Seconds(tonePlaying - record),
                heard.onset);
    // An MP3's tag frame has the coder's delay and its last frame's padding trimmed.
    EXPECT_NEAR(heard.seconds, between, 0.35);
    EXPECT_GE(heard.onset, Seconds(toneAsked - record) - 0.1);
    EXPECT_LE(heard.onset, Seconds(tonePlaying - record) + 0.3);
    if (WaveFormatoFile == "wav") EXPECT_GT(heard.endRms, 2000) << "the end of the recording is not the tone";
  }
  FreeLameLibrary();
  LameLoaded = false;
}

}  // namespace
}  // namespace orvane
