// Speaking through the binding: events come back on the main thread, only to the
// receiver of the current paragraph, and never after a stop or the receiver's end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/Globals.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

using testing::FakeSpeechBridge;

// Handles posted events until done() holds or the bound passes; answers done().
template <typename Done>
bool PumpUntil(Done done, int boundMs = 10000) {
  // Handles events in slices of at most 20 ms with a 1 ms sleep between them, so callbacks posted
  // from another thread get delivered. done() is checked again after the loop, so a condition met
  // at the last moment still counts.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < boundMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return done();
}

// Lets every event already posted be handled.
void Drain() {
  // Several rounds give events posted during an earlier round their turn too.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// What one receiver got, and on which thread.
struct Record {
  std::vector<std::int32_t> words;
  int paragraphEnds = 0;
  // Set by the first callback that runs on a thread other than the application's; the |= keeps it
  // true from then on.
  bool offMainThread = false;
};

// The lambdas hold r by reference, so the Record must outlive every event delivered to them.
SpeechReceiver ReceiverFor(QObject* owner, Record& r) {
  SpeechReceiver receiver;
  receiver.owner = owner;
  receiver.word = [&r](std::int32_t offset) {
    r.offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    r.words.push_back(offset);
  };
  receiver.paragraphEnd = [&r] {
    r.offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    ++r.paragraphEnds;
  };
  return receiver;
}

class SpeechBindingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Picks the offscreen platform unless the environment already names one. argc and argv are
    // static because QCoreApplication keeps them for its whole life, and one application serves
    // the whole process.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "speech_binding_gui_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  // The bridge member is built before SetUp runs, so LoadSpeechEngine finds the fake's table
  // already installed.
  void SetUp() override { ASSERT_NE(LoadSpeechEngine(), nullptr); }
  // Delivers leftover events while bridge, reader and record still exist.
  void TearDown() override { Drain(); }

  FakeSpeechBridge bridge;
  QObject reader;
  Record record;
};

TEST_F(SpeechBindingTest, EventsReachTheReceiverOnTheMainThreadInOrder) {
  ASSERT_TRUE(SpeechBinding::Speak("uno due tre", ReceiverFor(&reader, record)));
  ASSERT_EQ(bridge.spoken, std::vector<std::string>{"uno due tre"});
  // The final -1 is expected to arrive unchanged and after the other offsets.
  for (std::int32_t offset : {0, 4, 8, -1}) bridge.FireWord(offset);
  bridge.FireParagraphEnd();

  ASSERT_TRUE(PumpUntil([&] { return record.paragraphEnds > 0; }));
  Drain();
  EXPECT_EQ(record.words, (std::vector<std::int32_t>{0, 4, 8, -1}));
  EXPECT_EQ(record.paragraphEnds, 1);
  EXPECT_FALSE(record.offMainThread);
}

TEST_F(SpeechBindingTest, StopDropsEventsOfTheStoppedParagraph) {
  ASSERT_TRUE(SpeechBinding::Speak("uno due tre", ReceiverFor(&reader, record)));
  // No events are processed before Stop, so this one is still undelivered, and the test expects it
  // dropped as well.
  bridge.FireWord(0);  // already on its way when the reader stops
  SpeechBinding::Stop();
  bridge.FireWord(4);  // a late one the bridge still sends
  bridge.FireParagraphEnd();
  Drain();
  EXPECT_TRUE(record.words.empty());
  EXPECT_EQ(record.paragraphEnds, 0);
  EXPECT_EQ(bridge.stopCalls, 1);
}

TEST_F(SpeechBindingTest, ANewParagraphDropsTheEventsOfTheOneBefore) {
  ASSERT_TRUE(SpeechBinding::Speak("primo", ReceiverFor(&reader, record)));
  // A copy is kept because the second Speak overwrites what LastParagraph returns.
  const FakeSpeechBridge::Paragraph first = bridge.LastParagraph();
  FakeSpeechBridge::FireWord(first, 0);

  QObject other;
  Record second;
  ASSERT_TRUE(SpeechBinding::Speak("secondo", ReceiverFor(&other, second)));
  // Late events of the first paragraph, fired after the second Speak; they must reach neither
  // receiver.
  FakeSpeechBridge::FireWord(first, 3);
  FakeSpeechBridge::FireParagraphEnd(first);
  bridge.FireWord(0);
  bridge.FireParagraphEnd();

  ASSERT_TRUE(PumpUntil([&] { return second.paragraphEnds > 0; }));
  Drain();
  EXPECT_TRUE(record.words.empty());
  EXPECT_EQ(record.paragraphEnds, 0);
  EXPECT_EQ(second.words, std::vector<std::int32_t>{0});
  EXPECT_EQ(second.paragraphEnds, 1);
}

TEST_F(SpeechBindingTest, ADestroyedReceiverGetsNothing) {
  auto owner = std::make_unique<QObject>();
  bool called = false;
  SpeechReceiver receiver;
  receiver.owner = owner.get();
  receiver.word = [&called](std::int32_t) { called = true; };
  receiver.paragraphEnd = [&called] { called = true; };
  ASSERT_TRUE(SpeechBinding::Speak("ciao", std::move(receiver)));
  bridge.FireWord(0);
  // The owner dies with one event already queued and more still to come; none of them may reach
  // the lambdas.
  owner.reset();
  bridge.FireWord(-1);
  bridge.FireParagraphEnd();
  Drain();
  EXPECT_FALSE(called);
}

TEST_F(SpeechBindingTest, AParagraphEndHandlerCanSpeakTheNextParagraph) {
  const std::vector<std::string> paragraphs = {"uno", "due", "tre"};
  std::size_t next = 1;
  std::vector<std::string> ended;
  // makeReceiver reaches itself through the captured std::function, so each paragraph-end handler
  // can build the next receiver; next runs from 1 to 3.
  std::function<SpeechReceiver()> makeReceiver = [&]() {
    SpeechReceiver r;
    r.owner = &reader;
    r.paragraphEnd = [&] {
      // Takes the text just ended before Speak appends the next one.
      ended.push_back(bridge.spoken.back());
      if (next < paragraphs.size()) SpeechBinding::Speak(paragraphs[next++], makeReceiver());
    };
    return r;
  };
  ASSERT_TRUE(SpeechBinding::Speak(paragraphs[0], makeReceiver()));
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::size_t before = ended.size();
    // Round 0 ends "uno" and speaks "due", and round 1 ends "due" and speaks "tre". Round 2 ends
    // "tre" with next already 3, so nothing more is spoken.
    bridge.FireParagraphEnd();
    ASSERT_TRUE(PumpUntil([&] { return ended.size() > before; }));
  }
  EXPECT_EQ(ended, paragraphs);
  EXPECT_EQ(bridge.spoken, paragraphs);
}

TEST_F(SpeechBindingTest, AnEngineThatFailsToStopStillCountsAsStopped) {
  ASSERT_TRUE(SpeechBinding::Speak("uno", ReceiverFor(&reader, record)));
  // Set after Speak so that only Stop throws; Stop must swallow the exception and still drop later
  // events.
  bridge.stopThrows = true;
  EXPECT_NO_THROW(SpeechBinding::Stop());
  bridge.FireWord(0);
  Drain();
  EXPECT_TRUE(record.words.empty());
}

TEST_F(SpeechBindingTest, FinalizeDropsPendingEvents) {
  ASSERT_TRUE(SpeechBinding::Speak("uno", ReceiverFor(&reader, record)));
  bridge.FireWord(0);
  SpeechBinding::Finalize();
  Drain();
  EXPECT_TRUE(record.words.empty());
  EXPECT_EQ(bridge.finalizeCalls, 1);
}

TEST_F(SpeechBindingTest, NothingIsCalledWhileTheBridgeIsNotLoaded) {
  // Frees the engine SetUp loaded while the fake's table stays installed, so its counters show
  // whether any call still got through.
  FreeSpeechEngine();
  EXPECT_FALSE(SpeechBinding::Speak("uno", ReceiverFor(&reader, record)));
  SpeechBinding::Pause();
  SpeechBinding::Resume();
  SpeechBinding::Stop();
  SpeechBinding::Finalize();
  EXPECT_TRUE(bridge.spoken.empty());
  EXPECT_EQ(bridge.pauseCalls + bridge.resumeCalls + bridge.stopCalls + bridge.finalizeCalls, 0);
}

TEST_F(SpeechBindingTest, ASpeakWithoutAReceiverIsRefused) {
  // A default receiver has no owner and no callbacks; Speak must refuse it before reaching the
  // bridge.
  EXPECT_FALSE(SpeechBinding::Speak("uno", SpeechReceiver()));
  EXPECT_TRUE(bridge.spoken.empty());
}

// The bridge built beside the tests, without a sound server: the same events, paced by
// synthesis alone.
TEST(RealSpeechBridge, SpeaksThreeWordsWithTheirOffsets) {
  const std::string folder = platform::ExeFolderPath();
  if (!std::filesystem::exists(folder + "libOrvane2.so"))
    GTEST_SKIP() << "libOrvane2.so is not built beside the tests (target Orvane2)";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "speech_binding_gui_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  ::setenv("ORVANE_SPEECH_AUDIO", "none", 1);
  const std::string savedExe = ExeFolder;
  // Points LoadSpeechEngine at the folder holding the built library; the old value is put back
  // after the engine is freed.
  ExeFolder = folder;
  ASSERT_NE(LoadSpeechEngine(), nullptr) << "libOrvane2.so lacks one of its fifteen entry points";
  // The real engine is initialised directly through the loaded table before anything is spoken.
  SpeechEngine.EngineInitialize();

  QObject reader;
  Record record;
  ASSERT_TRUE(SpeechBinding::Speak("uno due tre", ReceiverFor(&reader, record)));
  EXPECT_TRUE(PumpUntil([&] { return record.paragraphEnds > 0; }, 30000));
  Drain();
  SpeechBinding::Finalize();
  FreeSpeechEngine();
  ExeFolder = savedExe;

  // "uno due tre" gives words starting at 0, 4 and 8, plus the final negative offset, so at least
  // four events.
  ASSERT_GE(record.words.size(), 4u);
  EXPECT_EQ(std::vector<std::int32_t>(record.words.begin(), record.words.begin() + 3),
            (std::vector<std::int32_t>{0, 4, 8}));
  EXPECT_LT(record.words.back(), 0);
  EXPECT_EQ(record.paragraphEnds, 1);
  EXPECT_FALSE(record.offMainThread);
}

}  // namespace
}  // namespace orvane
