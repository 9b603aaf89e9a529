// The bridge with no sound server to talk to: it must neither crash nor hang, and reading
// keeps the pace of the voice as if it played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "speech/tests/support/Bridge.h"

namespace orvane::speech::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class BridgeNoServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("ORVANE_SPEECH_AUDIO");
    // A server address where nothing listens.
    setenv("PULSE_SERVER", "unix:/nonexistent/orvane-no-sound-server", 1);
    std::string error;
    loaded_ = bridge_.Load(error);
    load_error_ = error;
    if (loaded_) bridge_.f2();
  }
  static void TearDownTestSuite() {
    if (loaded_) bridge_.f3();
    bridge_.Unload();
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_) << load_error_;
    const int italian = bridge_.VoiceWithLanguage(1040);
    ASSERT_NE(italian, 0);
    ASSERT_TRUE(bridge_.f4(italian));
    bridge_.fe(10);
  }
  void TearDown() override {
    if (loaded_) bridge_.f7();
  }

  // Time from speaking "uno due tre" to its paragraph end.
  std::chrono::milliseconds SpeakAndTime(EventLog& log) {
    const auto start = Clock::now();
    Speak(bridge_, "uno due tre", log);
    EXPECT_TRUE(log.WaitForEnds(1, 30s));
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }

  static Bridge bridge_;
  static bool loaded_;
  static std::string load_error_;
};

Bridge BridgeNoServerTest::bridge_;
bool BridgeNoServerTest::loaded_ = false;
std::string BridgeNoServerTest::load_error_;

TEST_F(BridgeNoServerTest, EventsComeAtTheVoicesPace) {
  EventLog log;
  const auto took = SpeakAndTime(log);
  EXPECT_EQ(log.Offsets(), (std::vector<int32_t>{0, 4, 8, -1}));
  // "uno due tre" lasts about 0.7 s at the normal rate; "tre" starts about 0.4 s in.
  EXPECT_GE(took, 500ms);
  const auto events = log.Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_GE(events[2].at - events[0].at, 250ms);
}

TEST_F(BridgeNoServerTest, SpeedChangesThePace) {
  bridge_.fe(0);
  EventLog slow;
  const auto slow_time = SpeakAndTime(slow);
  bridge_.fe(20);
  EventLog fast;
  const auto fast_time = SpeakAndTime(fast);
  EXPECT_GT(slow_time, fast_time * 2) << slow_time.count() << " ms against " << fast_time.count() << " ms";
}

TEST_F(BridgeNoServerTest, PauseHoldsThePacedEvents) {
  EventLog log;
  log.SetHook([&](const SpeechEvent& e) {
    if (e.kind == SpeechEvent::kWord && e.offset == 0) bridge_.f8();
  });
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForCount(1, 30s));
  EXPECT_FALSE(log.WaitForCount(2, 1000ms));
  bridge_.f9();
  ASSERT_TRUE(log.WaitForEnds(1, 30s));
  EXPECT_EQ(log.Offsets(), (std::vector<int32_t>{0, 4, 8, -1}));
}

}  // namespace
}  // namespace orvane::speech::testing
