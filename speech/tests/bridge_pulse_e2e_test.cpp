// The bridge speaking through a real sound server: a private PulseAudio server with a null
// sink, whose monitor the test records to hear what the voice played.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/tests/support/Bridge.h"
#include "speech/tests/support/PulseTestDaemon.h"

namespace orvane::speech::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
// Integer division gives 441 samples per window; at two bytes per mono sample that is the 882-byte
// fragment requested in Start.
constexpr int kWindow = kRate / 50;  // 20 ms
// A 20 ms window louder than this (RMS of 16-bit samples) is sound, not silence.
constexpr double kSoundRms = 200.0;

// Records a source in 20 ms windows, each with the time it arrived.
class MonitorRecorder {
 public:
  // One record per read: at is taken when pa_simple_read returns, so it marks arrival rather than
  // playback, and sum_squares is kept so Energy can add up whole utterances.
  struct Window {
    Clock::time_point at;
    double rms;
    double sum_squares;
  };

  // Joins the reader before the members go, since destroying a joinable std::thread calls
  // std::terminate.
  ~MonitorRecorder() { Stop(); }

  // Starts recording afresh: windows of an earlier recording are dropped.
  bool Start(const std::string& source, std::string& error) {
    Stop();
    {
      std::lock_guard lock(mutex_);
      windows_.clear();
    }
    stop_ = false;
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // Fragments of one window, in bytes, keep the server delivering data in 20 ms steps.
    attr.fragsize = kWindow * 2;
    int code = 0;
    simple_ = pa_simple_new(nullptr, "orvane speech test", PA_STREAM_RECORD, source.c_str(), "monitor", &spec,
                            nullptr, &attr, &code);
    if (!simple_) {
      error = pa_strerror(code);
      return false;
    }
    // The reader fills one window per blocking read and appends it under the mutex; a failed read
    // ends the loop and keeps the windows gathered so far.
    thread_ = std::thread([this] {
      std::vector<int16_t> buffer(kWindow);
      // stop_ is seen only between reads, so Stop's join waits for the read in progress to finish.
      while (!stop_) {
        int code = 0;
        if (pa_simple_read(simple_, buffer.data(), buffer.size() * 2, &code) < 0) break;
        double sum = 0;
        for (int16_t s : buffer) sum += static_cast<double>(s) * s;
        std::lock_guard lock(mutex_);
        // RMS is the square root of the mean square over the 441 samples: a window of constant
        // amplitude 300 gives RMS 300, above kSoundRms.
        windows_.push_back({Clock::now(), std::sqrt(sum / kWindow), sum});
      }
    });
    return true;
  }

  void Stop() {
    if (!simple_) return;
    stop_ = true;
    thread_.join();
    pa_simple_free(simple_);
    simple_ = nullptr;
  }

  std::vector<Window> Windows() {
    std::lock_guard lock(mutex_);
    return windows_;
  }

  // Windows of sound among those that arrived in [from, to).
  int SoundWindows(Clock::time_point from = Clock::time_point::min(), Clock::time_point to = Clock::time_point::max()) {
    int n = 0;
    for (const Window& w : Windows()) n += w.at >= from && w.at < to && w.rms > kSoundRms;
    return n;
  }

  double Energy() {
    double sum = 0;
    for (const Window& w : Windows()) sum += w.sum_squares;
    return sum;
  }

 private:
  pa_simple* simple_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Window> windows_;
};

class BridgePulseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("ORVANE_SPEECH_AUDIO");
    daemon_ = new PulseTestDaemon;
    // On failure loaded_ stays false and SetUp skips each test with the daemon's error; a
    // successful Start has already exported the script's variables into this process before the
    // library loads.
    if (!daemon_->Start("orvane_speech_test")) return;
    std::string error;
    loaded_ = bridge_.Load(error);
    load_error_ = error;
    // f2 runs once for the whole suite and only when every entry point resolved; TearDownTestSuite
    // pairs it with f3 under the same condition.
    if (loaded_) bridge_.f2();
  }
  static void TearDownTestSuite() {
    if (loaded_) bridge_.f3();
    bridge_.Unload();
    delete daemon_;  // stops the server by its pid
    daemon_ = nullptr;
  }
  void SetUp() override {
    if (!daemon_->Error().empty()) GTEST_SKIP() << "no PulseAudio test server could start: " << daemon_->Error();
    ASSERT_TRUE(loaded_) << load_error_;
    const int italian = bridge_.VoiceWithLanguage(1040);
    ASSERT_NE(italian, 0);
    ASSERT_TRUE(bridge_.f4(italian));
    bridge_.fb(100);
    bridge_.fe(10);
    std::string error;
    // The recorder starts last, after the voice settings, so its windows begin with this test.
    ASSERT_TRUE(recorder_.Start(daemon_->Monitor(), error)) << error;
  }
  void TearDown() override {
    if (loaded_) bridge_.f7();
    recorder_.Stop();
  }

  static PulseTestDaemon* daemon_;
  static Bridge bridge_;
  static bool loaded_;
  static std::string load_error_;
  MonitorRecorder recorder_;
};

PulseTestDaemon* BridgePulseTest::daemon_ = nullptr;
Bridge BridgePulseTest::bridge_;
bool BridgePulseTest::loaded_ = false;
std::string BridgePulseTest::load_error_;

TEST_F(BridgePulseTest, SpeaksUnoDueTreIntoTheSink) {
  EventLog log;
  const auto start = Clock::now();
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForEnds(1, 30s));
  EXPECT_FALSE(log.WaitForCount(log.Count() + 1, 300ms));
  // The offsets are the byte positions of uno, due and tre, and the -1 is the word event marking
  // the paragraph's end.
  EXPECT_EQ(log.Offsets(), (std::vector<int32_t>{0, 4, 8, -1}));
  EXPECT_EQ(log.Ends(), 1);
  // About 0.7 s of voice: at least a quarter of a second of it must be sound.
  EXPECT_GE(recorder_.SoundWindows(), 12);
  // Word events follow the playback, not the synthesis (which takes a few milliseconds).
  const auto events = log.Events();
  ASSERT_EQ(events.size(), 5u);
  // events[0] is uno and events[2] is tre, so at least 250 ms must pass between the first and
  // third words.
  EXPECT_GE(events[2].at - events[0].at, 250ms);
  EXPECT_GE(events.back().at - start, 500ms);
  // The paragraph end comes after the last sound was played.
  const auto windows = recorder_.Windows();
  Clock::time_point last_sound{};
  for (const auto& w : windows) {
    if (w.rms > kSoundRms) last_sound = w.at;
  }
  // Windows are stamped on arrival, so the last loud one may trail the final event by up to 150
  // ms.
  EXPECT_LE(last_sound - events.back().at, 150ms);
}

TEST_F(BridgePulseTest, VolumeScalesTheSamples) {
  // Each measurement restarts the recorder so Energy covers only the utterance spoken after fb
  // receives the given value.
  auto energy_at = [&](int32_t volume) {
    recorder_.Stop();
    std::string error;
    EXPECT_TRUE(recorder_.Start(daemon_->Monitor(), error)) << error;
    bridge_.fb(volume);
    EventLog log;
    Speak(bridge_, "uno due tre", log);
    EXPECT_TRUE(log.WaitForEnds(1, 30s));
    std::this_thread::sleep_for(100ms);  // let the last windows arrive
    recorder_.Stop();
    return recorder_.Energy();
  };
  const double full = energy_at(100);
  const double quarter = energy_at(25);
  const double none = energy_at(0);
  ASSERT_GT(full, 0);
  // Energy is a sum of squares, so its square root is an amplitude ratio: samples scaled to a
  // quarter give 0.0625 of the full energy and a ratio of 0.25.
  const double ratio = std::sqrt(quarter / full);
  EXPECT_NEAR(ratio, 0.25, 0.08);
  EXPECT_LT(none, full * 1e-6);
}

TEST_F(BridgePulseTest, StopSilencesTheVoiceAtOnce) {
  EventLog log;
  Speak(bridge_, ItalianWords(60), log);
  ASSERT_TRUE(log.WaitForCount(4, 30s));
  bridge_.f7();
  const auto stopped = Clock::now();
  const std::size_t n = log.Count();
  EXPECT_FALSE(log.WaitForCount(n + 1, 800ms));
  EXPECT_GE(recorder_.SoundWindows(Clock::time_point::min(), stopped), 10);
  // Loud windows may still arrive for 250 ms after the call, but none later.
  EXPECT_EQ(recorder_.SoundWindows(stopped + 250ms), 0);
}

TEST_F(BridgePulseTest, PauseCorksThePlaybackAndResumeGoesOn) {
  EventLog log;
  Speak(bridge_, ItalianWords(12), log);
  ASSERT_TRUE(log.WaitForCount(3, 30s));
  bridge_.f8();
  const auto paused = Clock::now();
  const std::size_t n = log.Count();
  EXPECT_FALSE(log.WaitForCount(n + 1, 800ms));
  const auto resumed = Clock::now();
  // Only windows arriving between 250 ms after f8 and the end of the 800 ms wait must be silent.
  EXPECT_EQ(recorder_.SoundWindows(paused + 250ms, resumed), 0);
  bridge_.f9();
  ASSERT_TRUE(log.WaitForEnds(1, 30s));
  EXPECT_GE(recorder_.SoundWindows(resumed), 10);
  const auto offsets = log.Offsets();
  EXPECT_EQ(offsets.size(), 13u);
  EXPECT_EQ(offsets.back(), -1);
}

TEST_F(BridgePulseTest, EmptyParagraphEndsAtOnceAndChainsFromItsEnd) {
  EventLog log;
  // The hook runs on the bridge's thread after the end event is stored, so Ends() already counts
  // it; only the first end starts a second paragraph, from inside its own callback.
  log.SetHook([&](const SpeechEvent& e) {
    if (e.kind == SpeechEvent::kEnd && log.Ends() == 1) Speak(bridge_, "uno due tre", log);
  });
  Speak(bridge_, "", log);
  ASSERT_TRUE(log.WaitForEnds(2, 30s));
  EXPECT_EQ(log.Offsets(), (std::vector<int32_t>{-1, 0, 4, 8, -1}));
  EXPECT_GE(recorder_.SoundWindows(), 12);
}

}  // namespace
}  // namespace orvane::speech::testing
