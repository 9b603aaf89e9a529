// The free-text window reading what was typed into it: with the fake speech bridge and the
// manual clock, inside the main window with its recorder panel, and through the real
// bridge built beside the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main/Pri.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/speech/SpeechBinding.h"
#include "app/reading/TestoLibero.h"
#include "app/controls/MemoAdapter.h"
#include "app/controls/TAntiPan.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/Globals.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/files/Files.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using testing::FakeSpeechBridge;

// Shared by the fixture and by the real-bridge test, which has no fixture.
void EnsureApplication() {
  ::orvane::platform::testing::EnsureApplication();
}

// Five rounds let events posted while earlier ones are handled be delivered too, such as a bridge
// event whose handler posts more.
void DeliverTyped() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Deletes what deleteLater() left, as the event loop would.
void RunDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DeliverTyped();
}

struct Selection {
  int start;
  int length;
  bool operator==(const Selection&) const = default;
};
// Lets gtest print a Selection as (start, length) in failure messages.
void PrintTo(const Selection& s, std::ostream* os) { *os << "(" << s.start << ", " << s.length << ")"; }

// Positions come through the adapter, so they count within its text, where CR LF is two
// characters.
Selection SelectionOf(TTestoLibero& w) {
  MemoAdapter& a = w.ReaderTextOf().Adapter();
  return {a.SelStart(), a.SelLength()};
}

class TestoLiberoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    // The typed texts of these tests are dropped when their windows close.
    dialogs_.SetDefaultAnswer(platform::DialogAnswer::No);
    // Each pump call handles events and moves the manual clock on by 10 ms. Waits that go through
    // the pump therefore pass without real time: 350 ms takes 35 pumps.
    platform::SetPumpHandler([this] {
      QCoreApplication::processEvents();
      clock_.Advance(10);
    });
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    RegistrazioneAvvioAutomatico = false;
    RegistrazionePausaAutomatica = false;
    RegistrazioneStopAutomatico = false;
    RecordingActive = false;
  }

  void TearDown() override {
    // Windows closed during the test are destroyed while the pump handler is still set.
    RunDeferredDeletes();
    platform::SetPumpHandler(nullptr);
    ReadingState = kReadingIdle;
    RegistrazioneAvvioAutomatico = false;
  }

  // A shown free-text window holding text, its buttons refreshed as its timer would.
  TTestoLibero* NewWindow(const std::string& text) {
    auto* w = new TTestoLibero;
    w->resize(600, 400);
    w->show();
    w->ReaderTextOf().Adapter().SetText(text);
    w->UpdateButtons();
    return w;
  }

  void Word(std::int32_t offset) {
    bridge_.FireWord(offset);
    DeliverTyped();
  }
  void ParagraphEnd() {
    bridge_.FireParagraphEnd();
    DeliverTyped();
  }

  FakeSpeechBridge bridge_;
  // The manual clock starts at 5000 and moves only through the pump handler.
  platform::ManualClock clock_{5000};
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
};

TEST_F(TestoLiberoTest, ReadsTypedTextWithTheSpokenWordSelected) {
  QPointer<TTestoLibero> w = NewWindow("uno due\r\ntre");
  // Timer1 is running as soon as the window exists.
  EXPECT_TRUE(w->Reader().Timer1->isActive());
  ASSERT_TRUE(w->TalButton1->isEnabled());
  EXPECT_FALSE(w->TalButton2->isEnabled());
  EXPECT_FALSE(w->TalButton3->isEnabled());

  w->TalButton1->click();
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_TRUE(w->txt->isReadOnly());
  EXPECT_FALSE(w->TalButton1->isEnabled());
  EXPECT_TRUE(w->TalButton2->isEnabled());
  EXPECT_TRUE(w->TalButton3->isEnabled());
  EXPECT_TRUE(w->TalButton4->isEnabled());
  EXPECT_TRUE(w->TalButton5->isEnabled());
  EXPECT_FALSE(w->AntiPan2->isEnabled()) << "no editing while the window reads";
  // Only the first paragraph is handed to the bridge, up to and including its CR: "uno due\r".
  ASSERT_EQ(bridge_.spoken, (std::vector<std::string>{"uno due\r"}));

  // Word offsets count from the paragraph's start; the word at 0, "uno", is 3 characters.
  Word(0);
  EXPECT_EQ(SelectionOf(*w), (Selection{0, 3}));
  Word(4);
  EXPECT_EQ(SelectionOf(*w), (Selection{4, 3}));
  ParagraphEnd();
  // The second paragraph starts at the LF, position 8. Word(1) therefore selects position 9,
  // "tre".
  ASSERT_EQ(bridge_.spoken.back(), "\ntre");
  Word(1);
  EXPECT_EQ(SelectionOf(*w), (Selection{9, 3})) << "positions count CR LF as two";
  ParagraphEnd();

  // The end of the last paragraph ends the reading. The memo becomes editable again with no
  // selection.
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_FALSE(w->txt->isReadOnly());
  EXPECT_EQ(SelectionOf(*w).length, 0);
  EXPECT_TRUE(w->TalButton1->isEnabled());
  EXPECT_FALSE(w->TalButton3->isEnabled());
  EXPECT_TRUE(w->AntiPan2->isEnabled());
  w->close();
}

// The engine ends each paragraph with an end-of-paragraph word: the caret stops after the
// paragraph's last character (before its line break), and what is typed after the
// reading follows what was read.
TEST_F(TestoLiberoTest, AfterTheReadingTheCaretFollowsWhatWasRead) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::int32_t>> words;  // per paragraph
    std::vector<int> carets;                      // after each paragraph's end word
    const char* typed;                            // the text after typing "ZZ"
  };
  // Case two: the first paragraph ends with the caret at 4, before its CR LF, and the second at
  // 13, the end. Case three: the caret at 5 makes "ZZ" go in before the trailing CR LF.
  const Case cases[] = {
      {"Uno due tre.", {{0, 4, 8}}, {12}, "Uno due tre.ZZ"},
      {"uno.\r\ndue tre", {{0}, {1, 5}}, {4, 13}, "uno.\r\ndue treZZ"},
      {"ciao!\r\n", {{0}}, {5}, "ciao!ZZ\r\n"},
  };
  for (const Case& c : cases) {
    QPointer<TTestoLibero> w = NewWindow(c.text);
    w->TalButton1->click();
    ASSERT_EQ(ReadingState, kReadingSpeaking) << c.text;
    for (std::size_t p = 0; p < c.words.size(); ++p) {
      for (std::int32_t offset : c.words[p]) Word(offset);
      // An offset of -1 is the end-of-paragraph word. It places the caret just after the
      // paragraph's last character.
      Word(-1);
      EXPECT_EQ(SelectionOf(*w), (Selection{c.carets[p], 0})) << c.text << " paragraph " << p;
      ParagraphEnd();
    }
    ASSERT_EQ(ReadingState, kReadingIdle) << c.text;
    EXPECT_EQ(SelectionOf(*w), (Selection{c.carets.back(), 0})) << c.text;
    w->txt->setFocus();
    for (const char* k : {"Z", "Z"}) {
      // Only key presses are sent, each carrying "Z" as its text, which the memo inserts at the
      // caret.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier, QString::fromLatin1(k));
      QApplication::sendEvent(w->txt, &press);
    }
    EXPECT_EQ(w->ReaderTextOf().Adapter().Text(), c.typed);
    w->close();
    RunDeferredDeletes();
  }
}

TEST_F(TestoLiberoTest, AWordOfATextShortenedWhilePausedIsSelectedWithinIt) {
  QPointer<TTestoLibero> w = NewWindow("uno due tre quattro");
  w->TalButton1->click();
  w->TalButton2->click();
  ASSERT_EQ(ReadingState, kReadingPaused);
  // Shortened to 7 characters while paused, the word at 12 lies past the end, so the selection
  // becomes an empty one at 7.
  w->ReaderTextOf().Adapter().SetText("uno due");
  Word(12);
  EXPECT_EQ(SelectionOf(*w), (Selection{7, 0}));
  w->TalButton3->click();
  EXPECT_EQ(ReadingState, kReadingIdle);
  w->close();
}

TEST_F(TestoLiberoTest, ClosingAReadingWindowWithEventsPendingNeverReachesIt) {
  QPointer<TTestoLibero> w = NewWindow("uno due\r\ntre");
  w->TalButton1->click();
  Word(0);
  // Events of the paragraph being spoken, posted but not yet handled.
  bridge_.FireWord(4);
  bridge_.FireParagraphEnd();
  const std::int64_t before = clock_.Now();
  ASSERT_TRUE(w->close());
  // The close waits through the pump, and each pump advances the manual clock 10 ms. At least 35
  // pumps therefore pass before the close returns.
  EXPECT_GE(clock_.Now() - before, 350) << "closing lets events settle for 350 ms";
  EXPECT_EQ(ReadingState, kReadingIdle);
  RunDeferredDeletes();
  EXPECT_TRUE(w.isNull());
  // Late events of the stopped paragraph, after the window is gone.
  bridge_.FireWord(8);
  bridge_.FireParagraphEnd();
  DeliverTyped();
  // Only the first paragraph was ever spoken. The paragraph end posted before the close did not
  // start the next one.
  EXPECT_EQ(bridge_.spoken.size(), 1u);
  EXPECT_EQ(ReadingState, kReadingIdle);
}

TEST_F(TestoLiberoTest, AWindowFreedWithoutClosingLetsTheOthersRead) {
  TTestoLibero* reading = NewWindow("uno due\r\ntre");
  QPointer<TTestoLibero> other = NewWindow("altro testo");
  reading->TalButton1->click();
  other->UpdateButtons();
  // While one window reads, another window cannot start reading.
  EXPECT_FALSE(other->TalButton1->isEnabled());
  bridge_.FireWord(4);
  bridge_.FireParagraphEnd();
  delete reading;  // as its main window's destruction would
  DeliverTyped();
  EXPECT_EQ(ReadingState, kReadingIdle);
  // The deleted window's pending events start nothing, and the reading state returns to idle.
  EXPECT_EQ(bridge_.spoken.size(), 1u);
  other->UpdateButtons();
  EXPECT_TRUE(other->TalButton1->isEnabled());
  other->close();
}

TEST_F(TestoLiberoTest, ARefusedCloseKeepsTheReadingGoing) {
  QPointer<TTestoLibero> w = NewWindow("uno due\r\ntre");
  bool mayClose = false;
  // canClose is a hook that can refuse the close. While it refuses, the reading continues and the
  // window still owns it.
  w->canClose = [&] { return mayClose; };
  w->TalButton1->click();
  EXPECT_FALSE(w->close());
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_TRUE(w->Reader().OwnsReading());
  mayClose = true;
  EXPECT_TRUE(w->close());
  EXPECT_EQ(ReadingState, kReadingIdle);
}

TEST_F(TestoLiberoTest, TheMainWindowsRecorderButtonsArePressedWhenEnabled) {
  LifetimeServices services;
  TPri pri(services);
  pri.show();
  ASSERT_NE(pri.RegSuoPan, nullptr);
  RecorderPanel& panel = *pri.RegSuoPan;
  // The three recorder buttons start disabled, so the first reading must press none of them.
  for (QPushButton* b : {panel.BitBtn11, panel.BitBtn16, panel.BitBtn13}) {
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " starts disabled";
  }
  auto* w = new TTestoLibero;
  pri.MdiArea()->addSubWindow(w);
  w->show();
  // Once inside the MDI area, the window finds the main window's recorder panel and takes the
  // shared reading font.
  EXPECT_EQ(RecorderPanel::Of(w), &panel);
  EXPECT_EQ(w->txt->font(), pri.ReadingFont) << "the shared reading font";
  w->ReaderTextOf().Adapter().SetText("uno due");
  w->UpdateButtons();

  std::vector<std::string> presses;
  QObject::connect(panel.BitBtn11, &QPushButton::clicked, [&] { presses.push_back("BitBtn11"); });
  QObject::connect(panel.BitBtn13, &QPushButton::clicked, [&] { presses.push_back("BitBtn13"); });
  // With automatic start and stop on, starting and stopping a reading press the recorder buttons,
  // but only when they are enabled.
  RegistrazioneAvvioAutomatico = true;
  RegistrazioneStopAutomatico = true;
  w->TalButton1->click();
  w->TalButton3->click();
  EXPECT_TRUE(presses.empty()) << "disabled buttons are not pressed";

  panel.BitBtn11->setEnabled(true);
  panel.BitBtn13->setEnabled(true);
  w->UpdateButtons();
  w->TalButton1->click();
  // Stopping presses BitBtn13 only while RecordingActive is set.
  RecordingActive = true;  // what the recorder would have set
  w->TalButton3->click();
  EXPECT_EQ(presses, (std::vector<std::string>{"BitBtn11", "BitBtn13"}));
  RegistrazioneStopAutomatico = false;
  w->close();
  RunDeferredDeletes();
}

// Waits for done() with a generous bound, handling events and real time.
template <typename Done>
bool PumpUntil(Done done, int boundMs) {
  // Each round handles events for up to 20 ms and sleeps 1 ms, bounded by real time. The final
  // done() lets a condition met in the last round count.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < boundMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return done();
}

// Splits on space, CR and LF, keeping punctuation with its word: "a, b\r\nc" gives {"a,", "b",
// "c"}.
std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The bridge built beside the tests, without a sound server: the same events, paced by
// synthesis alone.
TEST(TestoLiberoRealBridge, ReadsThreeTypedParagraphsWordByWord) {
  const std::string folder = platform::ExeFolderPath();
  // The test is skipped unless the library was built in the tests' own folder.
  if (!std::filesystem::exists(folder + "libOrvane2.so"))
    GTEST_SKIP() << "libOrvane2.so is not built beside the tests (target Orvane2)";
  EnsureApplication();
  ::setenv("ORVANE_SPEECH_AUDIO", "none", 1);
  // ExeFolder is global, so it is pointed at the tests' folder for the load and restored at the
  // end.
  const std::string savedExe = ExeFolder;
  ExeFolder = folder;
  ASSERT_NE(LoadSpeechEngine(), nullptr) << "libOrvane2.so lacks one of its fifteen entry points";
  SpeechEngine.EngineInitialize();
  // Events are handled on each pump with no manual clock, so pacing comes from the real synthesis.
  platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
  ReadingState = kReadingIdle;
  VoiceNotFullyCompatible = false;

  const std::string text = "Primo paragrafo da leggere.\r\n\r\nSecondo paragrafo, un po' pi\xF9 lungo.\r\nTerzo e ultimo";
  QPointer<TTestoLibero> w = new TTestoLibero;
  w->resize(600, 400);
  w->show();
  MemoAdapter& memo = w->ReaderTextOf().Adapter();
  memo.SetText(text);
  w->UpdateButtons();

  std::vector<std::string> selected;
  // Collects each selected word as it appears. The word is taken from the unedited source text
  // with leading blanks trimmed. A repeated selection of the same word is recorded once.
  QObject::connect(w->txt, &QPlainTextEdit::selectionChanged, w->txt, [&] {
    const int start = memo.SelStart();
    const int length = memo.SelLength();
    if (length <= 0) return;
    std::string word = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    word.erase(0, word.find_first_not_of(" \r\n"));
    if (selected.empty() || selected.back() != word) selected.push_back(word);
  });

  ASSERT_TRUE(w->TalButton1->isEnabled());
  w->TalButton1->click();
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  // Waits up to 60 s of real time for the reading to end by itself.
  const bool finished = PumpUntil([] { return ReadingState == kReadingIdle; }, 60000);
  EXPECT_TRUE(finished) << "the reading did not end";
  // If the reading never ended, it is stopped so the window is idle before it is deleted.
  if (!finished) w->TalButton3->click();
  DeliverTyped();

  // Every word of the three paragraphs must have been selected once, in order.
  EXPECT_EQ(selected, WordsOf(text));
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_FALSE(w->txt->isReadOnly());
  // The window is deleted before the binding is finalized and the engine freed. The global pump
  // handler and ExeFolder are restored last.
  delete w.data();
  SpeechBinding::Finalize();
  FreeSpeechEngine();
  platform::SetPumpHandler(nullptr);
  ExeFolder = savedExe;
}

}  // namespace
}  // namespace orvane
