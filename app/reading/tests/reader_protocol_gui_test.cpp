// The reader protocol over a text held in a string, with the fake speech bridge, the
// manual clock and the main window's real recorder buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using testing::FakeSpeechBridge;

// A reader text in a string: what the protocol selected and whether it was reading.
class FakeText final : public ReaderText {
 public:
  // What Text returns; tests rewrite it between events to mimic an edited text.
  std::string text;
  // Returned by SelStart; Select moves it to each selection's start.
  int caret = 0;
  // Set through SetReading; the tests read it to see that the protocol began and ended the
  // reading.
  bool reading = false;
  struct Selection {
    int start;
    int length;
    bool operator==(const Selection&) const = default;
  };
  // Every Select call in order; tests clear it before each event they check.
  std::vector<Selection> selections;

  std::string_view Text() override { return text; }
  int Length() override { return static_cast<int>(text.size()); }
  bool IsEmpty() override { return text.empty(); }
  int SelStart() override { return caret; }
  void Select(int start, int length) override {
    EXPECT_GE(start, 0);
    EXPECT_GE(length, 0);
    // Any selection running past the text fails here, which the tests of changed and clipped texts
    // rely on.
    EXPECT_LE(start + length, Length()) << "a selection beyond the text";
    selections.push_back({start, length});
    caret = start;
  }
  void SetReading(bool r) override { reading = r; }
};

void PrintTo(const FakeText::Selection& s, std::ostream* os) { *os << "(" << s.start << ", " << s.length << ")"; }

// One reader window: its owner object, its text and its protocol.
struct Reader {
  // Text and caret are set before UpdateButtons, so Buttons.read already reflects a non-empty text
  // when a test presses Read.
  explicit Reader(const std::string& text, int caret = 0) {
    this->text.text = text;
    this->text.caret = caret;
    protocol.UpdateButtons();
  }
  // Abandon lets go of any reading this window still owns, which the test of a window gone without
  // closing checks.
  ~Reader() { protocol.Abandon(); }

  QObject owner;
  FakeText text;
  // Declared after owner and text, so both exist when the protocol is built with them and outlive
  // it when the Reader is destroyed.
  ReaderProtocol protocol{&owner, text};
};

// What the engine was asked, in order, for the tests that care about the order.
std::vector<std::string> engineLog;

// Lets the events the bridge posted be handled.
void Deliver() {
  // Several rounds, since an event handled may post another one.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class ReaderProtocolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::orvane::platform::testing::EnsureApplication();
  }

  void SetUp() override {
    // The fake bridge is installed by the fixture member, so loading the engine must find it
    // before any test reads.
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    // Waits pump events and let the manual clock move on, 10 ms a round.
    platform::SetPumpHandler([this] {
      QCoreApplication::processEvents();
      clock_.Advance(10);
    });
    // These globals are shared by every Reader and every test, so each test starts from no
    // reading, a compatible voice and no recorder rules.
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    RegistrazioneAvvioAutomatico = false;
    RegistrazionePausaAutomatica = false;
    RegistrazioneStopAutomatico = false;
    RecordingActive = false;
    engineLog.clear();
    // Each click is logged by name, so tests can check which recorder buttons were pressed and in
    // what order.
    QObject::connect(panel_.BitBtn11, &QPushButton::clicked, [this] { presses_.push_back("BitBtn11"); });
    QObject::connect(panel_.BitBtn16, &QPushButton::clicked, [this] { presses_.push_back("BitBtn16"); });
    QObject::connect(panel_.BitBtn13, &QPushButton::clicked, [this] { presses_.push_back("BitBtn13"); });
  }

  void TearDown() override {
    // Pending bridge events are handled while the pump handler still advances the clock, before
    // the handler is removed.
    Deliver();
    platform::SetPumpHandler(nullptr);
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    RecordingActive = false;
  }

  void UseRecorder(Reader& r) {
    // Without this a Reader has no recorder, and no recorder rule presses anything.
    r.protocol.recorder = [this] { return &panel_; };
  }
  void EnableRecorderButtons() {
    panel_.BitBtn11->setEnabled(true);
    panel_.BitBtn16->setEnabled(true);
    panel_.BitBtn13->setEnabled(true);
  }

  // The word event at offset of the paragraph spoken last, handled on the main thread.
  void Word(std::int32_t offset) {
    // FireWord belongs to the paragraph spoken last; the event is posted, so Deliver is needed
    // before the selection can change.
    bridge_.FireWord(offset);
    Deliver();
  }
  void ParagraphEnd() {
    bridge_.FireParagraphEnd();
    Deliver();
  }

  // Logs resume, stop and pause in engineLog.
  void LogEngineCalls() {
    bridge_.Table().EngineResume = [] { engineLog.push_back("resume"); };
    bridge_.Table().EngineStop = [] { engineLog.push_back("stop"); };
    bridge_.Table().EnginePause = [] { engineLog.push_back("pause"); };
    // The table is changed after the bridge was installed, so it is installed again and the engine
    // reloaded to pick up the logging functions.
    bridge_.Reinstall();
    ASSERT_NE(LoadSpeechEngine(), nullptr);
  }

  FakeSpeechBridge bridge_;
  // The clock starts at 100000 ms; only the pump handler and the tests move it.
  platform::ManualClock clock_{100000};
  RecorderPanel panel_;
  std::vector<std::string> presses_;
};

TEST_F(ReaderProtocolTest, ReadingBeginsAtTheCaretAndGoesOnToTheEndOfTheText) {
  struct Case {
    const char* name;
    std::string text;
    int caret;
    std::vector<std::string> spoken;
  };
  // Carets are 0-based: 4 falls on "due", 13 on "quattro"; 19 and 20, the last character and the
  // end, start over at the top.
  const Case cases[] = {
      {"caret at the start", "uno due\r\ntre quattro", 0, {"uno due\r", "\ntre quattro"}},
      {"caret in the middle of a line", "uno due\r\ntre quattro", 4, {"due\r", "\ntre quattro"}},
      {"caret on the second line", "uno due\r\ntre quattro", 13, {"quattro"}},
      {"caret at the end goes to the top", "uno due\r\ntre quattro", 20, {"uno due\r", "\ntre quattro"}},
      {"caret on the last character goes to the top", "uno due\r\ntre quattro", 19, {"uno due\r", "\ntre quattro"}},
      {"blank lines are skipped", "uno\r\n\r\n  \r\ndue\r\n", 0, {"uno\r", "\ndue\r"}},
      {"only blank lines", "\r\n   \r\n\t\r\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge_.spoken.clear();
    Reader r(c.text, c.caret);
    // Each Read raises ReadingCounter by one, and the protocol's ReadingNumber equals it until the
    // reading ends and drops back to 0.
    const std::int32_t counter = ReadingCounter;
    ASSERT_TRUE(r.protocol.Buttons.read);
    r.protocol.Read();
    EXPECT_EQ(ReadingCounter, counter + 1);
    // One paragraph end per expected paragraph, stopping early if the reading ended, so a reading
    // that speaks fewer paragraphs leaves spoken short.
    for (std::size_t i = 0; i < c.spoken.size() && ReadingState == kReadingSpeaking; ++i) {
      EXPECT_TRUE(r.text.reading);
      EXPECT_EQ(r.protocol.ReadingNumber, ReadingCounter);
      ParagraphEnd();
    }
    EXPECT_EQ(bridge_.spoken, c.spoken);
    EXPECT_EQ(ReadingState, kReadingIdle);
    EXPECT_EQ(r.protocol.ReadingNumber, 0);
    EXPECT_FALSE(r.text.reading) << "EndReading ran";
    EXPECT_TRUE(r.protocol.Buttons.read);
    EXPECT_FALSE(r.protocol.Buttons.stop);
  }
}

// With no paragraph the reading ends at once, and because a recording runs and the stop rule is
// on, BitBtn13 alone is pressed.
TEST_F(ReaderProtocolTest, OnlyBlankLinesEndAtOnceAndRunTheRecorderStopRule) {
  Reader r("\r\n  \r\n");
  UseRecorder(r);
  EnableRecorderButtons();
  RegistrazioneStopAutomatico = true;
  RecordingActive = true;
  r.protocol.Read();
  EXPECT_TRUE(bridge_.spoken.empty());
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(presses_, (std::vector<std::string>{"BitBtn13"}));
}

TEST_F(ReaderProtocolTest, WordOffsetsSelectTheWordInTheText) {
  //                  0 1 2-4 5 6 7-9 10 11 12-14
  Reader r("  uno  due\r\ntre");
  r.protocol.Read();
  ASSERT_EQ(bridge_.spoken.back(), "  uno  due\r");
  struct Case {
    const char* name;
    std::int32_t offset;
    FakeText::Selection expected;
    int lastWordOffset;
  };
  // The selection is the paragraph start plus the offset, its length from WordSelectionLength; -1
  // or any negative offset selects the CR at 10, and 99 is clipped to the text length 15 while
  // LastWordOffset keeps 99.
  const Case first[] = {
      {"leading blanks go with the word", 0, {0, 5}, 0},
      {"a word", 2, {2, 3}, 2},
      {"blanks before the second word", 5, {5, 5}, 5},
      {"the second word", 7, {7, 3}, 7},
      {"paragraph end", -1, {10, 0}, 10},
      {"any negative offset is the end", -40, {10, 0}, 10},
      {"offset beyond the text is kept inside it", 99, {15, 0}, 99},
  };
  for (const Case& c : first) {
    r.text.selections.clear();
    Word(c.offset);
    EXPECT_EQ(r.text.selections, (std::vector<FakeText::Selection>{c.expected})) << c.name;
    EXPECT_EQ(r.protocol.LastWordOffset, c.lastWordOffset) << c.name;
  }
  ParagraphEnd();
  ASSERT_EQ(bridge_.spoken.back(), "\ntre");
  r.text.selections.clear();
  Word(1);
  // The second paragraph begins at 11 with its LF, so offset 1 selects "tre" at 12 and offset 0
  // takes the LF with it, 4 characters from 11.
  EXPECT_EQ(r.text.selections, (std::vector<FakeText::Selection>{{12, 3}})) << "second paragraph";
  r.text.selections.clear();
  Word(0);
  EXPECT_EQ(r.text.selections, (std::vector<FakeText::Selection>{{11, 4}})) << "its leading line feed";
  r.text.selections.clear();
  Word(-1);
  EXPECT_EQ(r.text.selections, (std::vector<FakeText::Selection>{{15, 0}}))
      << "the end of a last line without a line break selects nothing, the caret after its last character";
}

TEST_F(ReaderProtocolTest, ASelectionIsKeptInsideATextThatChangedWhilePaused) {
  Reader r("uno due tre\r\nquattro");
  r.protocol.Read();
  r.protocol.Pause();
  ASSERT_EQ(ReadingState, kReadingPaused);
  struct Case {
    const char* name;
    std::string text;
    std::int32_t offset;
    FakeText::Selection expected;
  };
  // A selection past the shortened text is cut to it: offset 8 in "uno due tr" keeps the 2 letters
  // left, in "uno" it falls to the end at 3, and an empty text gives (0, 0).
  const Case cases[] = {
      {"text cut inside the word", "uno due tr", 8, {8, 2}},
      {"text cut before the word", "uno", 8, {3, 0}},
      {"text emptied", "", 4, {0, 0}},
  };
  for (const Case& c : cases) {
    r.text.text = c.text;
    r.text.selections.clear();
    Word(c.offset);
    EXPECT_EQ(r.text.selections, (std::vector<FakeText::Selection>{c.expected})) << c.name;
  }
}

TEST_F(ReaderProtocolTest, NoWordIsShownOnceTheReadingStopped) {
  Reader r("uno due tre");
  r.protocol.Read();
  const FakeSpeechBridge::Paragraph spoken = bridge_.LastParagraph();
  r.protocol.Stop();
  r.text.selections.clear();
  // The old paragraph's word event through the bridge and a direct OnWordSpoken both come after
  // Stop; neither may select.
  FakeSpeechBridge::FireWord(spoken, 4);
  Deliver();
  r.protocol.OnWordSpoken(4);
  EXPECT_TRUE(r.text.selections.empty());
}

TEST_F(ReaderProtocolTest, PauseThenStopResumesTheEngineBeforeStoppingIt) {
  LogEngineCalls();
  Reader r("uno due tre\r\nquattro");
  r.protocol.Read();
  r.protocol.Pause();
  EXPECT_EQ(ReadingState, kReadingPaused);
  EXPECT_TRUE(r.protocol.Buttons.read) << "Read resumes the window's own pause";
  EXPECT_FALSE(r.protocol.Buttons.pause);
  EXPECT_TRUE(r.protocol.Buttons.stop);
  r.protocol.Stop();
  // The engine is resumed before it is stopped, so a stop never reaches a paused engine.
  EXPECT_EQ(engineLog, (std::vector<std::string>{"pause", "resume", "stop"}));
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(r.protocol.ReadingNumber, 0);
  EXPECT_FALSE(r.text.reading);
}

TEST_F(ReaderProtocolTest, PauseAndReadResumeTheReadingAndTheRecorder) {
  LogEngineCalls();
  Reader r("uno due tre\r\nquattro");
  UseRecorder(r);
  EnableRecorderButtons();
  RegistrazionePausaAutomatica = true;
  r.protocol.Read();
  r.protocol.Pause();
  r.protocol.Read();
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_EQ(engineLog, (std::vector<std::string>{"pause", "resume"}));
  // With the pause rule on, the pause presses BitBtn16 and the resume BitBtn11.
  EXPECT_EQ(presses_, (std::vector<std::string>{"BitBtn16", "BitBtn11"}));
  EXPECT_EQ(bridge_.spoken.size(), 1u) << "resuming speaks nothing new";
}

TEST_F(ReaderProtocolTest, RecorderButtonsArePressedOnlyWhenEnabledAndNeeded) {
  struct Case {
    const char* name;
    bool startSetting;
    bool stopSetting;
    bool recording;  // RecordingActive when the reading begins and ends
    bool enabled;
    std::vector<std::string> presses;
  };
  // A start is pressed only when no recording runs, a stop only when one runs; here Read and Stop
  // happen in one step, so the recording state never changes between them.
  const Case cases[] = {
      {"start and stop with the reading", true, true, false, true, {"BitBtn11"}},
      {"a recording already runs: no start, stop at the end", true, true, true, true, {"BitBtn13"}},
      {"disabled buttons are never pressed", true, true, false, false, {}},
      {"settings off", false, false, true, true, {}},
  };
  for (const Case& c : cases) {
    presses_.clear();
    Reader r("uno");
    UseRecorder(r);
    panel_.BitBtn11->setEnabled(c.enabled);
    panel_.BitBtn13->setEnabled(c.enabled);
    RegistrazioneAvvioAutomatico = c.startSetting;
    RegistrazioneStopAutomatico = c.stopSetting;
    RecordingActive = c.recording;
    r.protocol.Read();
    r.protocol.Stop();
    EXPECT_EQ(presses_, c.presses) << c.name;
  }
}

TEST_F(ReaderProtocolTest, PreviousGoesBackALineOrToTheTopWithinTheFirstTwentyCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int caret;
    std::string previous;  // spoken after "previous paragraph"
  };
  // Caret 7 starts reading at 1-based 8, within the first 20 characters, so previous goes to the
  // top; caret 41 starts at "terzo" and previous goes back to "secondo\r", from its first letter.
  const Case cases[] = {
      {"start of 20 or less goes to the top", "corto\r\nsecondo rigo\r\nterzo", 7, "corto\r"},
      {"start of 20 from the middle of a line", "abcdefghijklmnopqrstuvwxyz", 19, "abcdefghijklmnopqrstuvwxyz"},
      {"the line before", "un primo rigo abbastanza lungo\r\nsecondo\r\nterzo", 41, "secondo\r"},
      {"blank lines skipped", "un primo rigo abbastanza lungo\r\nsecondo\r\n\r\n  \r\nterzo", 47, "secondo\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge_.spoken.clear();
    Reader r(c.text, c.caret);
    r.protocol.Read();
    ASSERT_EQ(bridge_.spoken.size(), 1u);
    ASSERT_TRUE(r.protocol.Buttons.previous);
    const std::int64_t before = clock_.Now();
    r.protocol.PreviousParagraph();
    // The wait is measured on the manual clock, which only the pump handler moves, 10 ms a round.
    EXPECT_GE(clock_.Now() - before, 150) << "the engine gets 150 ms to settle";
    ASSERT_EQ(bridge_.spoken.size(), 2u);
    EXPECT_EQ(bridge_.spoken.back(), c.previous);
    EXPECT_EQ(ReadingState, kReadingSpeaking);
    EXPECT_TRUE(r.protocol.Buttons.previous);
    EXPECT_TRUE(r.protocol.Timer1->isActive());
    r.protocol.Stop();
  }
}

TEST_F(ReaderProtocolTest, NextSkipsTheRestOfTheParagraphAndIgnoresItsEvents) {
  LogEngineCalls();
  Reader r("uno due\r\ntre\r\nquattro");
  r.protocol.Read();
  const FakeSpeechBridge::Paragraph interrupted = bridge_.LastParagraph();
  r.protocol.Pause();
  engineLog.clear();
  // After a pause the next button is off; Read resumes and turns it on again.
  ASSERT_FALSE(r.protocol.Buttons.next) << "next is only for a running reading";
  r.protocol.Read();
  ASSERT_TRUE(r.protocol.Buttons.next);
  engineLog.clear();
  r.protocol.NextParagraph();
  EXPECT_EQ(bridge_.spoken, (std::vector<std::string>{"uno due\r", "\ntre\r"}));
  // Moving on from a running reading only stops the engine, then speaks the next paragraph.
  EXPECT_EQ(engineLog, (std::vector<std::string>{"stop"}));
  // The interrupted paragraph's end arrives late: it must not skip "tre".
  FakeSpeechBridge::FireParagraphEnd(interrupted);
  Deliver();
  r.protocol.SpeakNextParagraph();  // what a late callback would do, unfiltered by the binding
  EXPECT_EQ(bridge_.spoken.size(), 3u) << "only the direct call speaks on";
  EXPECT_EQ(bridge_.spoken.back(), "\nquattro");
}

TEST_F(ReaderProtocolTest, AMoveFromAPauseResumesTheEngineFirst) {
  LogEngineCalls();
  Reader r("uno\r\ndue\r\ntre");
  r.protocol.Read();
  r.protocol.Pause();
  // The button states lag behind by up to one refresh; the handler still acts.
  r.protocol.Buttons.next = true;
  engineLog.clear();
  r.protocol.NextParagraph();
  // From a pause the engine is resumed before the stop that ends the paragraph, and the reading is
  // speaking again afterwards.
  EXPECT_EQ(engineLog, (std::vector<std::string>{"resume", "stop"}));
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_EQ(bridge_.spoken.back(), "\ndue\r");
}

TEST_F(ReaderProtocolTest, AWindowCannotStartWhileAnotherReadsOrIsPaused) {
  Reader a("testo di a\r\nsecondo");
  Reader b("testo di b");
  Reader empty("");
  EXPECT_FALSE(empty.protocol.Buttons.read) << "nothing to read";
  ASSERT_TRUE(a.protocol.Buttons.read);
  ASSERT_TRUE(b.protocol.Buttons.read);

  a.protocol.Read();
  // Each window refreshes its buttons only when told, so b is refreshed after each change in a.
  b.protocol.UpdateButtons();
  EXPECT_FALSE(b.protocol.Buttons.read) << "while a reads";
  EXPECT_FALSE(a.protocol.Buttons.read);
  EXPECT_FALSE(b.protocol.Buttons.stop);

  a.protocol.Pause();
  b.protocol.UpdateButtons();
  EXPECT_FALSE(b.protocol.Buttons.read) << "while a is paused";
  EXPECT_TRUE(a.protocol.Buttons.read);

  // Read pressed in b all the same (a stale button state) neither starts nor resumes.
  const std::int32_t counter = ReadingCounter;
  b.protocol.Buttons.read = true;
  b.protocol.Read();
  // The counter is unchanged and a's pause holds, so b's Read checks the shared reading state, not
  // only its button.
  EXPECT_EQ(ReadingCounter, counter);
  EXPECT_EQ(ReadingState, kReadingPaused);
  EXPECT_EQ(bridge_.spoken.size(), 1u);

  a.protocol.Stop();
  b.protocol.UpdateButtons();
  EXPECT_TRUE(a.protocol.Buttons.read);
  EXPECT_TRUE(b.protocol.Buttons.read);
}

TEST_F(ReaderProtocolTest, AStaleParagraphEndOfTheOtherWindowIsIgnored) {
  Reader a("uno di a\r\ndue di a");
  Reader b("uno di b\r\ndue di b");
  a.protocol.Read();
  const FakeSpeechBridge::Paragraph ofA = bridge_.LastParagraph();
  a.protocol.Stop();
  b.protocol.UpdateButtons();
  b.protocol.Read();
  ASSERT_EQ(bridge_.spoken.back(), "uno di b\r");

  // Through the bridge, and as a direct call that bypasses the binding's filter.
  FakeSpeechBridge::FireParagraphEnd(ofA);
  Deliver();
  a.protocol.SpeakNextParagraph();
  a.protocol.OnWordSpoken(4);
  EXPECT_EQ(bridge_.spoken, (std::vector<std::string>{"uno di a\r", "uno di b\r"}));
  EXPECT_TRUE(a.text.selections.empty());
  // b is still on its first paragraph, starting at 1.
  EXPECT_EQ(b.protocol.ParagraphStart, 1);
  EXPECT_TRUE(b.protocol.OwnsReading());
  EXPECT_FALSE(a.protocol.OwnsReading());

  // b's own paragraph end still moves it on.
  ParagraphEnd();
  EXPECT_EQ(bridge_.spoken.back(), "\ndue di b");
}

TEST_F(ReaderProtocolTest, AReadingTakenOverDuringAMoveIsLeftToTheOtherWindow) {
  Reader a("uno\r\ndue\r\ntre");
  Reader b("altro testo");
  a.protocol.Read();
  // b's Read is pressed while a waits for the engine to settle.
  bool pressed = false;
  // During a's settling wait, the first pump round makes b start reading.
  platform::SetPumpHandler([&] {
    QCoreApplication::processEvents();
    clock_.Advance(10);
    if (!pressed) {
      pressed = true;
      b.protocol.UpdateButtons();
      b.protocol.Read();
    }
  });
  a.protocol.NextParagraph();
  // a never speaks its next paragraph once b owns the reading; a drops its own reading number and
  // reading flag.
  EXPECT_EQ(bridge_.spoken, (std::vector<std::string>{"uno\r", "altro testo"}));
  EXPECT_TRUE(b.protocol.OwnsReading());
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_EQ(a.protocol.ReadingNumber, 0);
  EXPECT_FALSE(a.text.reading);
  EXPECT_FALSE(a.protocol.Buttons.stop);
  b.protocol.Stop();
  EXPECT_EQ(ReadingState, kReadingIdle);
}

TEST_F(ReaderProtocolTest, WithoutASpeechBridgeAReadingEndsAtOnce) {
  // With the engine freed, Read finds no bridge and ends the reading it began.
  FreeSpeechEngine();
  Reader r("uno due");
  r.protocol.Read();
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(r.protocol.ReadingNumber, 0);
  EXPECT_FALSE(r.text.reading);
}

TEST_F(ReaderProtocolTest, WatchdogMovesOnOnlyAfterTheLastWordAndASilence) {
  struct Case {
    const char* name;
    std::string first;          // the first paragraph
    std::vector<std::int32_t> words;  // reported, in order
    std::int64_t silenceMs;     // after the last word
    bool movesOn;
  };
  // The watchdog moves on only if the last reported word leaves nothing but blanks or punctuation
  // and more than 800 ms have passed since it: 801 moves, 800 does not, and "words left" never
  // moves.
  const Case cases[] = {
      {"last word then 801 ms", "uno due tre", {0, 4, 8}, 801, true},
      {"last word then 800 ms", "uno due tre", {0, 4, 8}, 800, false},
      {"trailing blanks", "uno due tre    ", {0, 4, 8}, 801, true},
      {"an unreported punctuation token", "uno due tre .", {0, 4, 8}, 801, true},
      {"words left", "uno due tre", {0, 4}, 801, false},
      {"words left, long silence", "uno due tre", {0, 4}, 5000, false},
      {"paragraph end reported as a word", "uno due tre", {0, 4, -1}, 801, true},
      {"no word yet", "uno due tre", {}, 801, false},
  };
  VoiceNotFullyCompatible = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge_.spoken.clear();
    Reader r(c.first + "\r\nsecondo paragrafo");
    r.protocol.Read();
    ASSERT_TRUE(r.protocol.FineFraseTimer->isActive());
    for (std::int32_t w : c.words) Word(w);
    clock_.Advance(c.silenceMs);
    r.protocol.WatchdogTimer();
    EXPECT_EQ(bridge_.spoken.size(), c.movesOn ? 2u : 1u);
    // Once more than 800 ms have passed the paragraph is judged and LastWordTime is reset to now,
    // moved on or not; otherwise it stays at the last word's time.
    EXPECT_EQ(r.protocol.LastWordTime, c.silenceMs > 800 ? clock_.Now() : clock_.Now() - c.silenceMs)
        << "a paragraph judged gets another 800 ms";
    r.protocol.Stop();
  }
}

TEST_F(ReaderProtocolTest, WatchdogMovesOnBetween800And1300MsAfterTheLastWord) {
  VoiceNotFullyCompatible = true;
  for (int phase = 0; phase < 500; phase += 50) {
    SCOPED_TRACE(phase);
    bridge_.spoken.clear();
    Reader r("uno due\r\ntre");
    r.protocol.Read();
    Word(0);
    clock_.Advance(phase);
    Word(4);
    const std::int64_t lastWord = clock_.Now();
    // Ticks every 500 ms, the first one at any point after the word.
    std::int64_t movedAt = -1;
    // Ticks fall every 500 ms, the first 500 - phase after the last word; phase 200 gives 300, 800
    // and 1300, and 800 is not enough, so 1300 is the upper bound.
    for (std::int64_t tick = 500 - phase; tick <= 3000 && movedAt < 0; tick += 500) {
      clock_.Set(lastWord + tick);
      r.protocol.WatchdogTimer();
      if (bridge_.spoken.size() == 2) movedAt = tick;
    }
    EXPECT_GT(movedAt, 800);
    EXPECT_LE(movedAt, 1300);
    r.protocol.Stop();
  }
}

TEST_F(ReaderProtocolTest, WatchdogRunsOnlyWhileTheOwnerSpeaksWithAnIncompatibleVoice) {
  Reader r("uno due\r\ntre");
  r.protocol.Read();
  EXPECT_FALSE(r.protocol.FineFraseTimer->isActive()) << "a fully compatible voice";
  r.protocol.Stop();

  VoiceNotFullyCompatible = true;
  r.protocol.Read();
  EXPECT_TRUE(r.protocol.FineFraseTimer->isActive());
  r.protocol.Pause();
  Word(4);
  clock_.Advance(2000);
  r.protocol.WatchdogTimer();
  EXPECT_FALSE(r.protocol.FineFraseTimer->isActive()) << "paused";
  // Two paragraphs came from the two Reads; the word and the 2000 ms while paused add nothing.
  EXPECT_EQ(bridge_.spoken.size(), 2u) << "nothing moves while paused";
  r.protocol.Read();
  EXPECT_TRUE(r.protocol.FineFraseTimer->isActive()) << "resumed";
  r.protocol.Stop();
  r.protocol.WatchdogTimer();
  EXPECT_FALSE(r.protocol.FineFraseTimer->isActive());
}

TEST_F(ReaderProtocolTest, ClosingTheOwnerStopsTheReadingAndLetsEventsSettle) {
  LogEngineCalls();
  Reader r("uno due\r\ntre");
  Reader other("altro");
  r.protocol.Read();
  r.protocol.Pause();
  // CloseQuery of a window that does not own the reading leaves the pause alone.
  other.protocol.CloseQuery();
  EXPECT_EQ(ReadingState, kReadingPaused) << "closing another window changes nothing";
  const std::int64_t before = clock_.Now();
  r.protocol.CloseQuery();
  // Closing the owner waits at least 350 ms on the manual clock, so events posted by the stop are
  // handled before the window goes.
  EXPECT_GE(clock_.Now() - before, 350);
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(engineLog, (std::vector<std::string>{"pause", "resume", "stop"}));
}

TEST_F(ReaderProtocolTest, AWindowGoneWithoutClosingLetsGoOfItsReading) {
  auto r = std::make_unique<Reader>("uno due\r\ntre");
  Reader other("altro");
  r->protocol.Read();
  // The word event is still posted when the Reader is destroyed and its Abandon runs; Deliver then
  // handles it after the window is gone.
  bridge_.FireWord(4);  // pending when the window goes
  r.reset();
  Deliver();
  EXPECT_EQ(ReadingState, kReadingIdle);
  other.protocol.UpdateButtons();
  // The reading was let go, so another window may start one.
  EXPECT_TRUE(other.protocol.Buttons.read);
}

}  // namespace
}  // namespace orvane
