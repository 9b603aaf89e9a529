// The bridge loaded as the program loads it, with ORVANE_SPEECH_AUDIO=none: no sound
// server, the events as fast as synthesis goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "speech/SpeechText.h"
#include "speech/tests/support/Bridge.h"

namespace orvane::speech::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kShort = 20s;    // a short paragraph's events, on a loaded machine
constexpr auto kQuiet = 300ms;  // how long "nothing more comes" is watched
// The offsets of "uno", "due" and "tre" at bytes 0, 4 and 8, then the -1 marker that ends the word
// events.
const std::vector<int32_t> kUnoDueTre = {0, 4, 8, -1};

// The tests share one loaded bridge through static members: it is loaded once per suite, and each
// test starts and ends with the same calls, so a paragraph or setting left by one test does not
// reach the next one.
class BridgeNoAudioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The variable is set before the bridge is loaded, so it is already in place when the bridge
    // first starts.
    setenv("ORVANE_SPEECH_AUDIO", "none", 1);
    std::string error;
    loaded_ = bridge_.Load(error);
    // The error is kept so that each test's SetUp can report why loading failed.
    load_error_ = error;
    if (loaded_) bridge_.f2();
  }
  static void TearDownTestSuite() {
    if (loaded_) bridge_.f3();
    // Unload runs even when Load failed.
    bridge_.Unload();
  }
  void SetUp() override {
    // When the suite could not load the bridge, each test stops here with the load error as its
    // message.
    ASSERT_TRUE(loaded_) << load_error_;
    bridge_.f7();
    bridge_.fb(100);
    bridge_.fe(10);
  }
  void TearDown() override {
    if (loaded_) bridge_.f7();
  }

  // Each offset is the first character of a word of text, and they rise strictly.
  static void ExpectWordStarts(const std::string& text, const std::vector<int32_t>& offsets) {
    // Starting at -1 lets a first offset of 0 pass the check that offsets rise.
    int32_t previous = -1;
    for (int32_t offset : offsets) {
      // The -1 end marker is not a word start and is skipped.
      if (offset < 0) continue;
      ASSERT_LT(static_cast<std::size_t>(offset), text.size());
      EXPECT_GT(offset, previous);
      const auto at = static_cast<unsigned char>(text[static_cast<std::size_t>(offset)]);
      EXPECT_TRUE(IsWordByte(at)) << "offset " << offset << " byte " << int{at};
      // Offset 0 has no byte before it. Any other offset must follow a byte that is not a word
      // byte. This rejects a report inside a word: in "uno due", offset 5 lands on 'u' right after
      // 'd'.
      if (offset > 0) {
        EXPECT_FALSE(IsWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(offset) - 1])))
            << "offset " << offset << " is inside a word";
      }
      previous = offset;
    }
  }

  static Bridge bridge_;
  static bool loaded_;
  static std::string load_error_;
};

Bridge BridgeNoAudioTest::bridge_;
bool BridgeNoAudioTest::loaded_ = false;
std::string BridgeNoAudioTest::load_error_;

TEST_F(BridgeNoAudioTest, SpeaksWordOffsetsThenTheEndMarkerThenOneParagraphEnd) {
  EventLog log;
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForEnds(1, kShort));
  // Waiting for one more event than has come returns false only when nothing arrives within
  // kQuiet.
  EXPECT_FALSE(log.WaitForCount(log.Count() + 1, kQuiet));
  EXPECT_EQ(log.Offsets(), kUnoDueTre);
  const auto events = log.Events();
  // The five events are three words, the -1 marker and one paragraph end.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events.back().kind, SpeechEvent::kEnd);
  // Delivered on the bridge's thread, which the program must post from.
  EXPECT_NE(events.front().thread, std::this_thread::get_id());
}

// With ORVANE_SPEECH_LOG set, every paragraph asked for lands in the file as one UTF-8 line.
TEST_F(BridgeNoAudioTest, TheSpeechLogHasOneUtf8LinePerParagraph) {
  // mkdtemp replaces the X's with a fresh name, so the log file lives in a folder of its own.
  char folder[] = "/tmp/orvane-speech-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/detto.txt";
  setenv("ORVANE_SPEECH_LOG", path.c_str(), 1);
  // The first paragraph holds a CR LF pair and a byte above 0x7F. The second paragraph holds byte
  // 0x80. The expected text shows each byte converted to UTF-8 and each of the two line-end bytes
  // turned into a blank.
  for (const char* paragraph : {"La citt\xE0\r\nd'estate", "costa 5 \x80"}) {
    EventLog log;
    Speak(bridge_, paragraph, log);
    ASSERT_TRUE(log.WaitForEnds(1, kShort));
  }
  // The third paragraph is spoken with the variable unset. The expected content has two lines, so
  // it must not be logged.
  unsetenv("ORVANE_SPEECH_LOG");
  EventLog after;
  Speak(bridge_, "non scritto", after);
  ASSERT_TRUE(after.WaitForEnds(1, kShort));
  // The file is read only after the third paragraph has ended, so a write for it would already be
  // there.
  std::ifstream in(path, std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged, "La citt\xC3\xA0  d'estate\ncosta 5 \xE2\x82\xAC\n");
  std::filesystem::remove_all(folder);
}

TEST_F(BridgeNoAudioTest, ListsAnItalianVoiceWithLanguageId1040AndSelectsIt) {
  const int count = bridge_.f0();
  ASSERT_GT(count, 10);
  int italian = 0;
  for (int i = 1; i <= count; ++i) {
    int32_t lang = -1;
    char info[512], name[512];
    // Filling with 'x' means a buffer left without a terminator contains no zero byte, which the
    // memchr checks catch.
    std::memset(info, 'x', sizeof info);
    std::memset(name, 'x', sizeof name);
    bridge_.f1(i, &lang, info, name);
    ASSERT_NE(std::memchr(name, 0, sizeof name), nullptr);
    ASSERT_NE(std::memchr(info, 0, sizeof info), nullptr);
    EXPECT_GT(std::strlen(name), 0u) << "voice " << i;
    // Only a voice with both the language id and the exact name counts. When several voices match,
    // the last index wins.
    if (lang == 1040 && std::strcmp(name, "Italian") == 0) italian = i;
  }
  ASSERT_NE(italian, 0);
  EXPECT_TRUE(bridge_.f4(italian));
  EXPECT_EQ(bridge_.f5(), italian);
  EventLog log;
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForEnds(1, kShort));
  EXPECT_EQ(log.Offsets(), kUnoDueTre);
}

TEST_F(BridgeNoAudioTest, VoiceIndexesOutOfRangeAnswerNothing) {
  const int count = bridge_.f0();
  const int italian = bridge_.VoiceWithLanguage(1040);
  ASSERT_NE(italian, 0);
  ASSERT_TRUE(bridge_.f4(italian));
  // The indexes cover zero, negatives, one past the count and both int32 extremes.
  for (int32_t index : {0, -1, count + 1, INT32_MAX, INT32_MIN}) {
    // The values are made non-empty before the call, so a call that writes nothing fails the
    // checks.
    int32_t lang = 77;
    char info[512] = "stale", name[512] = "stale";
    bridge_.f1(index, &lang, info, name);
    EXPECT_EQ(lang, 0) << index;
    EXPECT_STREQ(name, "") << index;
    EXPECT_STREQ(info, "") << index;
    EXPECT_FALSE(bridge_.f4(index)) << index;
    // A rejected index must leave the voice chosen before still selected.
    EXPECT_EQ(bridge_.f5(), italian) << index;
  }
  // Null pointers must be accepted without a crash; the test only needs these calls to return.
  bridge_.f1(1, nullptr, nullptr, nullptr);
  bridge_.fa(nullptr);
  bridge_.fd(nullptr);
  EXPECT_FALSE(bridge_.fc());
}

TEST_F(BridgeNoAudioTest, SpeedAndVolumeRoundTripAndAreClamped) {
  for (int32_t speed = 0; speed <= 20; ++speed) {
    bridge_.fe(speed);
    int32_t got = -1;
    bridge_.fd(&got);
    EXPECT_EQ(got, speed);
  }
  // A step of 7 tries 0, 7, ... up to 98.
  for (int32_t volume = 0; volume <= 100; volume += 7) {
    bridge_.fb(volume);
    int32_t got = -1;
    bridge_.fa(&got);
    EXPECT_EQ(got, volume);
  }
  // Values outside the range come back as the nearest bound. The int32 extremes check that
  // clamping does not overflow.
  const std::pair<int32_t, int32_t> speeds[] = {{-4, 0}, {21, 20}, {INT32_MIN, 0}, {INT32_MAX, 20}};
  for (const auto& [set, want] : speeds) {
    bridge_.fe(set);
    int32_t got = -1;
    bridge_.fd(&got);
    EXPECT_EQ(got, want) << set;
  }
  const std::pair<int32_t, int32_t> volumes[] = {{-1, 0}, {101, 100}, {INT32_MIN, 0}, {INT32_MAX, 100}};
  for (const auto& [set, want] : volumes) {
    bridge_.fb(set);
    int32_t got = -1;
    bridge_.fa(&got);
    EXPECT_EQ(got, want) << set;
  }
}

TEST_F(BridgeNoAudioTest, PauseHoldsTheEventsAndResumeReleasesThem) {
  // 2000 words keep the paragraph going long after its first event.
  const std::string text = ItalianWords(2000);
  EventLog log;
  Speak(bridge_, text, log);
  ASSERT_TRUE(log.WaitForCount(1, kShort));
  bridge_.f8();
  // Nothing may be delivered after this count, and no paragraph end, until f9.
  const std::size_t held = log.Count();
  EXPECT_FALSE(log.WaitForCount(held + 1, kQuiet));
  EXPECT_EQ(log.Ends(), 0);
  bridge_.f9();
  ASSERT_TRUE(log.WaitForEnds(1, 120s));
  // More than a thousand further events show that the rest of the paragraph was held rather than
  // dropped.
  EXPECT_GT(log.Count(), held + 1000);
  const auto offsets = log.Offsets();
  EXPECT_EQ(offsets.back(), -1);
  ExpectWordStarts(text, offsets);
}

TEST_F(BridgeNoAudioTest, PauseFromInsideAWordCallbackHoldsTheRest) {
  EventLog log;
  log.SetHook([&](const SpeechEvent& e) {
    // The hook fires on "due" at offset 4, so two events arrive and "tre" at 8 must wait for f9.
    if (e.kind == SpeechEvent::kWord && e.offset == 4) bridge_.f8();
  });
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForCount(2, kShort));
  EXPECT_FALSE(log.WaitForCount(3, kQuiet));
  bridge_.f9();
  ASSERT_TRUE(log.WaitForEnds(1, kShort));
  EXPECT_EQ(log.Offsets(), kUnoDueTre);
}

TEST_F(BridgeNoAudioTest, NothingComesAfterStop) {
  EventLog log;
  Speak(bridge_, ItalianWords(2000), log);
  ASSERT_TRUE(log.WaitForCount(1, kShort));
  bridge_.f7();
  const std::size_t n = log.Count();
  EXPECT_FALSE(log.WaitForCount(n + 1, kQuiet));
  EXPECT_EQ(log.Ends(), 0);
}

TEST_F(BridgeNoAudioTest, StopFromInsideAWordCallbackEndsTheParagraph) {
  EventLog log;
  // The hook runs on every event, yet only the first word may arrive: no later word, no -1 and no
  // end.
  log.SetHook([&](const SpeechEvent&) { bridge_.f7(); });
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForCount(1, kShort));
  EXPECT_FALSE(log.WaitForCount(2, kQuiet));
  EXPECT_EQ(log.Offsets(), std::vector<int32_t>{0});
}

TEST_F(BridgeNoAudioTest, StopWaitsForACallbackInProgress) {
  std::atomic<bool> inside{false};
  std::atomic<bool> entered{false};
  EventLog log;
  log.SetHook([&](const SpeechEvent&) {
    // exchange lets only the first event sleep; later events return at once.
    if (entered.exchange(true)) return;
    inside = true;
    std::this_thread::sleep_for(150ms);  // long enough for the test thread to call f7 meanwhile
    inside = false;
  });
  Speak(bridge_, ItalianWords(500), log);
  ASSERT_TRUE(log.WaitForCount(1, kShort));
  bridge_.f7();
  // inside must be false once f7 returns, which shows that the call waited for the callback
  // running on the bridge's thread.
  EXPECT_FALSE(inside.load());
  const std::size_t n = log.Count();
  EXPECT_FALSE(log.WaitForCount(n + 1, kQuiet));
}

TEST_F(BridgeNoAudioTest, StopWhilePausedThenSpeakAgain) {
  EventLog first;
  Speak(bridge_, ItalianWords(2000), first);
  ASSERT_TRUE(first.WaitForCount(1, kShort));
  bridge_.f8();
  bridge_.f7();
  const std::size_t n = first.Count();
  EXPECT_FALSE(first.WaitForCount(n + 1, kQuiet));
  bridge_.f9();  // resuming with nothing paused does nothing
  EventLog second;
  Speak(bridge_, "uno due tre", second);
  ASSERT_TRUE(second.WaitForEnds(1, kShort));
  EXPECT_EQ(second.Offsets(), kUnoDueTre);
  // The stopped paragraph sent nothing late, not even while the second one ran.
  EXPECT_EQ(first.Count(), n);
}

TEST_F(BridgeNoAudioTest, SpeakWhileSpeakingReplacesTheParagraph) {
  EventLog first, second;
  Speak(bridge_, ItalianWords(2000), first);
  ASSERT_TRUE(first.WaitForCount(1, kShort));
  Speak(bridge_, "uno due tre", second);
  // The count is taken right after the second Speak. The first paragraph must gain no events after
  // that and never reach its end.
  const std::size_t n = first.Count();
  ASSERT_TRUE(second.WaitForEnds(1, kShort));
  EXPECT_EQ(second.Offsets(), kUnoDueTre);
  EXPECT_EQ(first.Count(), n);
  EXPECT_EQ(first.Ends(), 0);
}

TEST_F(BridgeNoAudioTest, SpeakFromInsideTheParagraphEndChainsParagraphs) {
  EventLog log;
  // This counts the paragraphs started. The hook starts another one at each end until there are
  // three.
  std::atomic<int> spoken{1};
  log.SetHook([&](const SpeechEvent& e) {
    if (e.kind == SpeechEvent::kEnd && spoken < 3) {
      ++spoken;
      Speak(bridge_, "uno due tre", log);
    }
  });
  Speak(bridge_, "uno due tre", log);
  ASSERT_TRUE(log.WaitForEnds(3, kShort));
  EXPECT_FALSE(log.WaitForCount(log.Count() + 1, kQuiet));
  const std::vector<int32_t> three = {0, 4, 8, -1, 0, 4, 8, -1, 0, 4, 8, -1};
  EXPECT_EQ(log.Offsets(), three);
  // The last event is the third end, and no fourth paragraph follows.
  EXPECT_EQ(log.Events().back().kind, SpeechEvent::kEnd);
}

TEST_F(BridgeNoAudioTest, SpeakFromInsideAWordCallbackStartsAfresh) {
  EventLog first, second;
  first.SetHook([&](const SpeechEvent&) { Speak(bridge_, "uno due tre", second); });
  Speak(bridge_, ItalianWords(200), first);
  ASSERT_TRUE(second.WaitForEnds(1, kShort));
  EXPECT_EQ(second.Offsets(), kUnoDueTre);
  // The hook calls Speak on every event of the first paragraph, yet that paragraph delivers only
  // its first event.
  EXPECT_EQ(first.Count(), 1u);
}

TEST_F(BridgeNoAudioTest, FinaliseWhileSpeakingThenInitialiseAgain) {
  EventLog first;
  Speak(bridge_, ItalianWords(2000), first);
  ASSERT_TRUE(first.WaitForCount(1, kShort));
  bridge_.f3();
  const std::size_t n = first.Count();
  // After f3 no further event of the running paragraph arrives. The bridge is then started again
  // and must list its voices and speak.
  EXPECT_FALSE(first.WaitForCount(n + 1, kQuiet));
  bridge_.f2();
  ASSERT_GT(bridge_.f0(), 10);
  EventLog second;
  Speak(bridge_, "uno due tre", second);
  ASSERT_TRUE(second.WaitForEnds(1, kShort));
  EXPECT_EQ(second.Offsets(), kUnoDueTre);
}

struct BadText {
  const char* label;
  std::string text;
};

class BridgeBadTextTest : public BridgeNoAudioTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(BridgeBadTextTest, EndsWithWordStartsAndOneParagraphEnd) {
  const std::string& text = GetParam().text;
  EventLog log;
  Speak(bridge_, text, log);
  // The timeout is long because the synthesiser may be slow on these texts.
  ASSERT_TRUE(log.WaitForEnds(1, 300s));
  EXPECT_FALSE(log.WaitForCount(log.Count() + 1, kQuiet));
  const auto offsets = log.Offsets();
  ASSERT_FALSE(offsets.empty());
  EXPECT_EQ(offsets.back(), -1);
  // Exactly one -1 arrives, and it is the last offset.
  EXPECT_EQ(std::count(offsets.begin(), offsets.end(), -1), 1);
  ExpectWordStarts(text, offsets);
}

// Each byte from 0x80 to 0x9F is followed by " parola " when its value is divisible by 3,
// otherwise by "x". For example, 0x81 (129) is followed by " parola " and 0x80 (128) by "x". The
// bytes 0x01 to 0x1F and the word "fine" come after them.
std::string HighControls() {
  std::string text;
  for (int b = 0x80; b <= 0x9F; ++b) {
    text.push_back(static_cast<char>(b));
    text += b % 3 == 0 ? " parola " : "x";
  }
  for (int b = 1; b < 0x20; ++b) text.push_back(static_cast<char>(b));
  return text + "fine";
}

std::string Long100k() {
  std::string text = ItalianWords(20000);
  // Cutting the text at exactly 100000 bytes may end it inside a word.
  text.resize(100000);
  return text;
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgeBadTextTest,
                         ::testing::Values(BadText{"empty", ""}, BadText{"blanks", "  \t\r\n  "},
                                           BadText{"symbols", "... !? -- <b>&amp;</b> [[a]]"},
                                           BadText{"bytes_80_to_9F_and_controls", HighControls()}),
                         [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.label); });

TEST_F(BridgeNoAudioTest, EmptyParagraphEndsAtOnce) {
  EventLog log;
  // A null text with callbacks delivers only the -1 marker and the end.
  bridge_.f6(nullptr, &EventLog::OnEnd, log.Context(), &EventLog::OnWord, log.Context());
  ASSERT_TRUE(log.WaitForEnds(1, kShort));
  EXPECT_EQ(log.Offsets(), std::vector<int32_t>{-1});
  // Without callbacks nothing is called and nothing breaks.
  bridge_.f6("uno due tre", nullptr, 0, nullptr, 0);
  EventLog after;
  // A short paragraph spoken afterwards still gives {0, -1}, so the call without callbacks left
  // the bridge working.
  Speak(bridge_, "uno", after);
  ASSERT_TRUE(after.WaitForEnds(1, kShort));
  EXPECT_EQ(after.Offsets(), (std::vector<int32_t>{0, -1}));
}

TEST_F(BridgeNoAudioTest, HundredThousandCharactersReachTheEnd) {
  const std::string text = Long100k();
  EventLog log;
  Speak(bridge_, text, log);
  ASSERT_TRUE(log.WaitForEnds(1, 300s));
  const auto offsets = log.Offsets();
  ASSERT_GE(offsets.size(), 2u);
  // Positions stay exact to the end of a long text.
  EXPECT_GT(offsets[offsets.size() - 2], 99900);
  EXPECT_GT(offsets.size(), 15000u);
  ExpectWordStarts(text, offsets);
}

}  // namespace
}  // namespace orvane::speech::testing
