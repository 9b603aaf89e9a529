// The recorder panel with the fake capture device, the fake mixer and the scripted
// dialogs: what reaches the recording file, the size limit, the name rules, the MP3 path
// through the stand-in encoder, failures of the device and of the disk, and the main
// window closing while a recording runs.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <csignal>
#include <random>

#include "app/recorder/ImpoRegistratore.h"
#include "app/services/LifetimeServices.h"
#include "app/main/Pri.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/tests/recorder_panel_fixture.h"
#include "app/recorder/tests/support/FakeLameControls.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using testing::Bytes;
using testing::DeliverEvents;
using testing::Le32;
using testing::PatternBytes;
using testing::ReadFileBytes;

// The buffer size of 1000 bytes makes each 1000 bytes the fake device produces one whole buffer.
// The source is chosen before the panel is updated, as at start-up.
class RecorderPanelTest : public testing::RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    panel = std::make_unique<RecorderPanel>();
    panel->AttachRecorder();
    panel->AudioIn1.SetBufferSize(1000);
    panel->ChooseRecordingSource();
    panel->UpdateRecorderPanel();
  }
  void TearDown() override {
    // The panel goes first, while the fakes and the settings store it uses are still installed.
    panel.reset();
    RecorderTest::TearDown();
  }

  // The device records n bytes, a buffer at a time, each handled as it comes back.
  void Produce(std::int64_t n) {
    while (n > 0) {
      const std::int64_t part = std::min<std::int64_t>(n, 1000);
      capture.Produce(part);
      DeliverEvents();
      n -= part;
    }
  }
  // BitBtn11 is the record button here; the device's error text is shown if no recording started.
  void Start() {
    ASSERT_TRUE(panel->BitBtn11->isEnabled());
    panel->BitBtn11->click();
    DeliverEvents();
    ASSERT_TRUE(RecordingActive) << panel->AudioIn1.ErrorText();
  }
  void Stop() {
    ASSERT_TRUE(panel->BitBtn13->isEnabled());
    panel->BitBtn13->click();
    DeliverEvents();
    ASSERT_FALSE(RecordingActive);
  }
  std::string Recording() const { return WaveNomeDir + RecordingFileName; }

  // The file is a finished WAV recording holding exactly data.
  void ExpectRecording(const std::string& path, const Bytes& data) {
    const Bytes file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), data.size() + 44) << path;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(file, 4), data.size() + 36);
    EXPECT_EQ(Le32(file, 40), data.size());
    EXPECT_TRUE(Bytes(file.begin() + 44, file.end()) == data) << "the samples are the kept buffers, in order";
  }

  std::unique_ptr<RecorderPanel> panel;
};

// Record, Pause, Resume and Stop in turn, with the buttons each state enables, and the file
// holding only what came while not paused.
TEST_F(RecorderPanelTest, TheFileHoldsExactlyTheBuffersKeptAcrossPauseAndResume) {
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_FALSE(panel->BitBtn16->isEnabled());
  EXPECT_FALSE(panel->BitBtn13->isEnabled());
  EXPECT_FALSE(panel->BitBtn14->isEnabled());
  Start();
  EXPECT_FALSE(panel->BitBtn11->isEnabled());
  EXPECT_FALSE(panel->BitBtn15->isEnabled());
  EXPECT_TRUE(panel->BitBtn16->isEnabled());
  EXPECT_TRUE(panel->BitBtn13->isEnabled());
  EXPECT_EQ(capture.opened_format.rate, 8000);
  EXPECT_EQ(capture.opened_format.bits, 16);
  EXPECT_EQ(capture.opened_format.channels, 1);
  EXPECT_EQ(capture.opened_source, "out.monitor") << "the playback mix is recorded";

  Produce(3000);
  panel->BitBtn16->click();
  EXPECT_TRUE(RecordingPaused);
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_FALSE(panel->BitBtn16->isEnabled());
  // Bytes 3000 to 4999 come while paused, so the file skips from 2999 to 5000.
  Produce(2000);  // dropped
  panel->BitBtn11->click();
  EXPECT_FALSE(RecordingPaused);
  EXPECT_FALSE(panel->BitBtn11->isEnabled());
  Produce(1500);  // one buffer back at once, half of one more at the stop
  Stop();

  Bytes kept = PatternBytes(0, 3000);
  const Bytes resumed = PatternBytes(5000, 1500);
  kept.insert(kept.end(), resumed.begin(), resumed.end());
  ExpectRecording(dir / "rec/Orvane1.wav", kept);
  EXPECT_EQ(capture.opens, 1) << "pausing and resuming keep the device running";
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_TRUE(panel->BitBtn15->isEnabled());
  EXPECT_FALSE(panel->BitBtn16->isEnabled());
  EXPECT_FALSE(panel->BitBtn13->isEnabled());
  EXPECT_TRUE(panel->BitBtn14->isEnabled()) << "the recording can be played";
}

// 33000 bytes at 16000 bytes a second is 2.06 s, shown as 00:00:02; the size shown is of the file,
// so 44 header bytes are added.
TEST_F(RecorderPanelTest, TimeAndSizeFollowTheFile) {
  Start();
  EXPECT_EQ(panel->Label8->text(), "00:00:00");
  Produce(16000 * 2 + 1000);  // two seconds and a bit of 8 kHz 16-bit mono
  EXPECT_EQ(panel->Label8->text(), "00:00:02");
  EXPECT_EQ(panel->Label10->text(), QString::fromStdString(FormatFileSize(false, 16000 * 2 + 1000 + 44)));
  Stop();
  // The folder, shortened in its middle when it is long (the test's own is).
  const QString shown = panel->Label9->text();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("Orvane1.wav")) && !shown.startsWith(QStringLiteral("/.."))) << shown.toStdString();
  // Whatever precedes the ellipsis (U+2026) in the label must be the start of the real path.
  EXPECT_TRUE(QString::fromStdString(dir / "rec/Orvane1.wav").startsWith(shown.section(QChar(0x2026), 0, 0)))
      << shown.toStdString();
}

// The home folder becomes ~ only when it is a whole leading folder of the path; an empty home or
// "/" replaces nothing, and a trailing slash on the home makes no difference.
TEST(RecordingName, ThePanelNamesTheRealFile) {
  const struct {
    const char *folder, *home, *shown;
  } cases[] = {
      {"/home/ada/", "/home/ada", "~/Orvane1.wav"},
      {"/home/ada/Musica/", "/home/ada/", "~/Musica/Orvane1.wav"},
      {"/home/adamo/", "/home/ada", "/home/adamo/Orvane1.wav"},  // only a whole folder name is home
      {"/srv/voci/", "/home/ada", "/srv/voci/Orvane1.wav"},
      {"/srv/voci/", "", "/srv/voci/Orvane1.wav"},
      {"/srv/voci/", "/", "/srv/voci/Orvane1.wav"},
      {"/", "/home/ada", "/Orvane1.wav"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShownRecordingName(c.folder, "Orvane1.wav", c.home), c.shown) << c.folder << " home " << c.home;
}

// Buffers are 1000 bytes: after two the file holds 2000 data bytes (2044 in all), under 2500; the
// third brings 3000 (3044) and passes it, so that buffer is kept and the recording stops there.
TEST_F(RecorderPanelTest, TheSizeLimitStopsTheRecordingAfterTheBufferThatPassesIt) {
  WaveDimensioneMassimaFile = 2500;
  Start();
  Produce(10000);
  DeliverEvents();
  EXPECT_FALSE(RecordingActive) << "the limit stopped the recording";
  ExpectRecording(Recording(), PatternBytes(0, 3000));
  EXPECT_FALSE(capture.IsOpen());
}

TEST_F(RecorderPanelTest, AnExistingRecordingIsKeptOrReplacedByTheRenameSetting) {
  struct Case {
    bool rename;
    bool exists;
    const char* recordedAs;
  };
  // Rename on with the file present moves to the next number; rename off overwrites; rename on
  // with no file keeps the name.
  for (const Case c : {Case{true, true, "Orvane2.wav"}, Case{false, true, "Orvane1.wav"}, Case{true, false, "Orvane1.wav"}}) {
    SCOPED_TRACE(std::string("rename ") + (c.rename ? "on" : "off") + ", file " + (c.exists ? "exists" : "missing"));
    std::filesystem::remove_all(dir / "rec");
    std::filesystem::create_directory(dir / "rec");
    RecordingFileName = "Orvane1.wav";
    const Bytes old = {'o', 'l', 'd'};
    if (c.exists) testing::WriteFileBytes(dir / "rec/Orvane1.wav", old);
    RegistrazioneCambiaNomeFile = c.rename;
    Start();
    Produce(1000);
    Stop();
    EXPECT_EQ(RecordingFileName, c.recordedAs);
    // The fake's produced counter runs across cases, so the last 1000 bytes it produced are this
    // case's recording.
    ExpectRecording(dir / "rec/" + c.recordedAs, PatternBytes(capture.produced - 1000, 1000));
    if (c.exists && c.rename) {
      EXPECT_EQ(ReadFileBytes(dir / "rec/Orvane1.wav"), old) << "the old recording stays";
    }
  }
}

TEST_F(RecorderPanelTest, TheRecordingSourceIsTheSavedOneOrThePlaybackMix) {
  struct Case {
    std::vector<platform::MixerSource> sources;
    int saved;
    int chosen;
    const char* recorded;
  };
  const std::vector<platform::MixerSource> both = {{"in.mic", "Microfono", true}, {"out.monitor", "Mix wave (Uscita)", true}};
  const std::vector<platform::MixerSource> noMix = {{"in.mic", "Microfono", true}, {"in.line", "Linea", true}};
  // A saved index in range is kept; none saved or out of range picks the mix; with no mix, source
  // 0 is chosen but nothing is set on the card.
  const Case cases[] = {
      {both, -1, 1, "out.monitor"},   // none saved: the playback mix
      {both, 0, 0, "in.mic"},         // a valid saved index is selected
      {both, 7, 1, "out.monitor"},    // out of range: chosen again
      {noMix, -1, 0, ""},             // no mix: the card's current source, left as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("saved " + std::to_string(c.saved));
    // Clearing the card's source first lets the fourth case's empty source show that it was left
    // untouched.
    platform::SetCaptureSource(0, "");
    mixer.sources = c.sources;
    WaveInputDeviceID = c.saved;
    panel->ChooseRecordingSource();
    EXPECT_EQ(WaveInputDeviceID, c.chosen);
    Start();
    EXPECT_EQ(capture.opened_source, c.recorded);
    Stop();
  }
}

// Without the encoder, Record falls back to WAV: the format, the name's extension and the rate
// (11025, the WAV setting, not 22050) all change.
TEST_F(RecorderPanelTest, MP3IsRefusedWhileTheEncoderIsNotLoaded) {
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  WaveFrequenza = 11025;
  MP3Frequenza = 22050;
  Start();
  EXPECT_EQ(WaveFormatoFile, "wav");
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
  EXPECT_EQ(capture.opened_format.rate, 11025) << "the WAV settings apply";
  Produce(1000);
  Stop();
  ExpectRecording(dir / "rec/Orvane1.wav", PatternBytes(0, 1000));
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.wav"}));
}

TEST_F(RecorderPanelTest, AnMP3RecordingIsEncodedWhenItStops) {
  ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll"));
  const testing::FakeLameControls fake(FAKE_LAME_DIR);
  ASSERT_NE(fake.script, nullptr);
  FakeLameLog* log = fake.log;
  // The same script as the failing-export test, except -1 in the last place where 2 makes the
  // encoder fail at its second chunk.
  fake.script(250, 16384, 0, -1);
  LameLoaded = true;
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  MP3Stereo = true;
  MP3Frequenza = 22050;
  Start();
  EXPECT_EQ(capture.opened_format.bits, 16);
  EXPECT_EQ(capture.opened_format.channels, 2);
  EXPECT_EQ(capture.opened_format.rate, 22050);
  Produce(3000);
  panel->BitBtn13->click();
  // The export dialog runs (modally, 400 ms after it shows) inside the device's close.
  ASSERT_TRUE(testing::PumpUntil([] { return !RecordingActive; }, 20000));

  // The stand-in encoder copies the samples and ends with its flush.
  Bytes expected = PatternBytes(0, 3000);
  for (char c : std::string("FLUSH")) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(ReadFileBytes(dir / "rec/Orvane1.mp3"), expected);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.mp3"})) << "no temporary file is left";
  // The fake keeps the 331-byte configuration it was given; the rate is read at byte 12 and 0 at
  // byte 20 marks stereo.
  EXPECT_EQ(Le32(Bytes(log->config, log->config + 331), 12), 22050u);
  EXPECT_EQ(Le32(Bytes(log->config, log->config + 331), 20), 0u) << "stereo";
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  // Unloaded here so later tests start with no encoder library.
  FreeLameLibrary();
}

// When encoding fails, the WAV capture is kept under its own name and the panel switches to it:
// 3000 data bytes give 3044.
TEST_F(RecorderPanelTest, AFailedMP3ExportLeavesThePanelOnTheKeptWaveFile) {
  ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll"));
  const testing::FakeLameControls fake(FAKE_LAME_DIR);
  ASSERT_NE(fake.script, nullptr);
  fake.script(250, 16384, 0, 2);  // the encoder fails at its second chunk
  LameLoaded = true;
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  Start();
  Produce(3000);
  panel->BitBtn13->click();
  ASSERT_TRUE(testing::PumpUntil([] { return !RecordingActive; }, 20000));
  DeliverEvents();

  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.wav"}));
  EXPECT_TRUE(panel->Label9->text().endsWith(QStringLiteral("/Orvane1.wav"))) << panel->Label9->text().toStdString();
  EXPECT_EQ(panel->Label10->text().toStdString(), FormatFileSize(false, 3044));
  EXPECT_TRUE(panel->BitBtn14->isEnabled()) << "the kept recording can be played";
  FreeLameLibrary();
}

TEST_F(RecorderPanelTest, ADeviceThatVanishesEndsTheRecordingWithWhatItHad) {
  Start();
  Produce(2500);
  // The vanished device ends the recording with the 2500 bytes already handed back, and the panel
  // returns to idle.
  capture.FailDevice();
  DeliverEvents();
  EXPECT_FALSE(RecordingActive);
  ExpectRecording(Recording(), PatternBytes(0, 2500));
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_FALSE(panel->BitBtn13->isEnabled());
}

TEST_F(RecorderPanelTest, AFullDiskEndsTheRecordingWithTheBuffersWritten) {
  Start();
  Produce(2000);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // After 2000 data bytes the file is 2044; the next 1000-byte buffer would make 3044 and pass the
  // 2500-byte cap.
  small.rlim_cur = 2500;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  capture.Produce(1000);
  DeliverEvents();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  DeliverEvents();
  EXPECT_FALSE(RecordingActive);
  ExpectRecording(Recording(), PatternBytes(0, 2000));
  // Exactly one message, naming the file, whatever the number of refused writes.
  ASSERT_EQ(dialogs.CallsOf(DialogKind::Message).size(), 1u);
  EXPECT_NE(dialogs.CallsOf(DialogKind::Message)[0].text.find("Orvane1.wav"), std::string::npos);
}

TEST_F(RecorderPanelTest, AFolderThatCannotTakeTheFileLeavesThePanelIdle) {
  // The folder does not exist, so Create fails after the device has been asked to open.
  WaveNomeDir = dir / "gone/";
  panel->BitBtn11->click();
  DeliverEvents();
  EXPECT_FALSE(RecordingActive);
  EXPECT_FALSE(capture.IsOpen()) << "the device is let go";
  ASSERT_EQ(dialogs.CallsOf(DialogKind::Message).size(), 1u);
  EXPECT_NE(dialogs.CallsOf(DialogKind::Message)[0].text.find("gone/Orvane1.wav"), std::string::npos);
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_TRUE(panel->BitBtn15->isEnabled());
  EXPECT_FALSE(panel->BitBtn13->isEnabled());
}

TEST_F(RecorderPanelTest, ARecordingWhoseFolderIsDeletedEndsAndSaysSo) {
  Start();
  Produce(1000);
  std::filesystem::remove_all(dir / "rec");
  Produce(1000);
  Stop();
  // Message 9 is shown once, and nothing is left to play.
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(9)), 1);
  EXPECT_TRUE(panel->BitBtn11->isEnabled());
  EXPECT_FALSE(panel->BitBtn14->isEnabled()) << "nothing to play";
}

// No sound server, or a card that will not start: the panel stays as it was and the user
// is told, with the system's reason.
TEST_F(RecorderPanelTest, ADeviceThatDoesNotOpenLeavesThePanelIdleAndSaysWhy) {
  struct Case {
    const char* openError;
    const char* startError;
    const char* reason;
  };
  // An open error is reported as it is; a start error comes wrapped in "Error starting wave
  // record: ".
  const Case cases[] = {{"Connection refused", "", "Connection refused"},
                        {"", "Access denied", "Error starting wave record: Access denied"}};
  for (const Case& c : cases) {
    dialogs.ClearCalls();
    capture.open_error = c.openError;
    capture.start_error = c.startError;
    const QString name = panel->Label9->text();
    panel->BitBtn11->click();
    DeliverEvents();
    EXPECT_FALSE(RecordingActive) << c.reason;
    EXPECT_EQ(panel->AudioIn1.ErrorText(), c.reason);
    EXPECT_TRUE(panel->BitBtn11->isEnabled());
    EXPECT_TRUE(panel->BitBtn15->isEnabled());
    EXPECT_FALSE(panel->BitBtn16->isEnabled()) << "nothing to pause";
    EXPECT_FALSE(panel->BitBtn13->isEnabled()) << "nothing to stop";
    EXPECT_EQ(panel->Label8->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(panel->Label9->text(), name);
    const auto messages = dialogs.CallsOf(DialogKind::Message);
    ASSERT_EQ(messages.size(), 1u) << "a recording that could not start told nothing: " << c.reason;
    // Message 269 filled with the reason, captioned with message 1.
    EXPECT_EQ(messages[0].text, FormatMessage(GetMessageText(269), {c.reason}));
    EXPECT_EQ(messages[0].caption, GetMessageText(1));
    // A device that opened before it failed to start has reported its opening, and so
    // a recording, by then; one that never opened leaves no file.
    if (*c.openError) {
      EXPECT_FALSE(platform::FileExists(WaveNomeDir + "Orvane1.wav")) << c.reason;
    }
  }
}

// Record, Record again and Pause all come before the device opens: the second press is ignored and
// the pause holds, so the first 1000 bytes are dropped and only bytes 1000 to 1999, after Resume,
// are kept.
TEST_F(RecorderPanelTest, PausedBeforeTheDeviceOpenedTheRecordingCanStillResume) {
  panel->BitBtn11->click();
  panel->BitBtn11->click();  // a second press before the device opened starts nothing
  panel->BitBtn16->click();
  DeliverEvents();
  ASSERT_TRUE(RecordingActive);
  EXPECT_TRUE(dialogs.CallsOf(DialogKind::Message).empty()) << "a second press is no failure";
  EXPECT_EQ(capture.opens, 1);
  ASSERT_TRUE(panel->BitBtn11->isEnabled());
  Produce(1000);
  panel->BitBtn11->click();
  Produce(1000);
  Stop();
  ExpectRecording(Recording(), PatternBytes(1000, 1000));
}

// 400 random steps, each pressing Record, Pause or Stop if enabled, producing 700 bytes or
// delivering events. The seed is fixed, so every run replays the same sequence. 700 is not a whole
// 1000-byte buffer, so buffers straddle steps. Rename on gives each recording its own file.
TEST_F(RecorderPanelTest, ButtonsPressedInAnyOrderKeepEveryFileAWholeRecording) {
  RegistrazioneCambiaNomeFile = true;
  std::mt19937 random(20240611);
  QPushButton* buttons[] = {panel->BitBtn11, panel->BitBtn16, panel->BitBtn13};
  for (int step = 0; step < 400; ++step) {
    const int action = static_cast<int>(random() % 5);
    if (action < 3)
      RecorderPanel::PressIfEnabled(buttons[action]);
    else if (action == 3)
      Produce(700);
    else
      DeliverEvents();
    // Holds after every step: a recording is active exactly while its file is open.
    ASSERT_EQ(RecordingActive, panel->RecordingFile.IsOpen()) << "step " << step;
    if (!RecordingActive && !capture.IsOpen()) {
      ASSERT_FALSE(panel->BitBtn13->isEnabled()) << "step " << step;
      ASSERT_TRUE(panel->BitBtn11->isEnabled()) << "step " << step;
    }
  }
  RecorderPanel::PressIfEnabled(panel->BitBtn13);
  DeliverEvents();
  ASSERT_FALSE(RecordingActive);
  const std::vector<std::string> files = dir.Entries("rec");
  EXPECT_GT(files.size(), 3u) << "the sequence made several recordings";
  for (const std::string& name : files) {
    const Bytes b = ReadFileBytes(dir / "rec/" + name);
    ASSERT_GE(b.size(), 44u) << name;
    // Each file's header sizes match its length and it ends on a whole sample.
    EXPECT_EQ(Le32(b, 4), b.size() - 8) << name;
    EXPECT_EQ(Le32(b, 40), b.size() - 44) << name;
    EXPECT_EQ((b.size() - 44) % 2, 0u) << name << ": whole 16-bit samples";
  }
}

TEST_F(RecorderPanelTest, TheNameChosenInTheSaveDialog) {
  LameLoaded = true;
  // Filter 2 with no extension and the encoder loaded gives voce.mp3 and switches the format to
  // mp3.
  dialogs.QueueFileName(dir / "rec/voce", 2);
  panel->Label9Click();
  ASSERT_EQ(dialogs.CallsOf(DialogKind::SaveFile).size(), 1u);
  const platform::FileDialogSetup setup = dialogs.CallsOf(DialogKind::SaveFile)[0].file;
  EXPECT_EQ(setup.initialDir, dir / "rec/");
  EXPECT_EQ(setup.fileName, "Orvane1.wav");
  EXPECT_EQ(setup.filterIndex, 1);
  EXPECT_EQ(setup.title, GetMessageText(164));
  EXPECT_EQ(setup.filter, GetMessageText(165));
  EXPECT_TRUE(setup.overwritePrompt);
  EXPECT_EQ(WaveNomeDir, dir / "rec/");
  EXPECT_EQ(RecordingFileName, "voce.mp3");
  EXPECT_EQ(WaveFormatoFile, "mp3");
  EXPECT_TRUE(panel->Label9->text().endsWith(QStringLiteral("/voce.mp3"))) << panel->Label9->text().toStdString();

  // Another extension: told, and asked again (now proposing MP3).
  dialogs.ClearCalls();
  std::filesystem::create_directory(dir / "altro");
  // The .txt name brings message 166 and a second dialog; the .WAV answer is taken by its
  // extension although filter 3 is chosen.
  dialogs.QueueFileName(dir / "altro/nota.txt", 3);
  dialogs.QueueFileName(dir / "altro/nota.WAV", 3);
  panel->Label9Click();
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(166)), 1);
  ASSERT_EQ(dialogs.CallsOf(DialogKind::SaveFile).size(), 2u);
  EXPECT_EQ(dialogs.CallsOf(DialogKind::SaveFile)[0].file.filterIndex, 2);
  EXPECT_EQ(WaveNomeDir, dir / "altro/");
  EXPECT_EQ(RecordingFileName, "nota.WAV");
  EXPECT_EQ(WaveFormatoFile, "wav");

  // MP3 without the encoder: No asks again; a cancelled dialog changes nothing.
  LameLoaded = false;
  dialogs.ClearCalls();
  dialogs.QueueFileName(dir / "rec/x.mp3");
  dialogs.QueueFileCancel();
  // No to the question about the encoder library reopens the dialog, which is cancelled, so name
  // and format stay as they were.
  dialogs.AnswerWhenTextContains("liblame_enc.so", DialogAnswer::No);
  panel->Label9Click();
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(167)), 1);
  EXPECT_EQ(dialogs.CallsOf(DialogKind::SaveFile).size(), 2u);
  EXPECT_EQ(RecordingFileName, "nota.WAV");
  EXPECT_EQ(WaveFormatoFile, "wav");
}

TEST_F(RecorderPanelTest, AnMP3NameWithoutTheEncoderOffersTheEncoderPage) {
  dialogs.QueueFileName(dir / "rec/x.mp3");
  dialogs.AnswerWhenTextContains("liblame_enc.so", DialogAnswer::Yes);
  int page = -1;
  // The timer fires inside the modal loop of the settings window, notes the page it opened on and
  // presses Button10 to end it.
  QTimer::singleShot(0, [&] {
    auto* settings = qobject_cast<TImpoRegistratore*>(QApplication::activeModalWidget());
    if (!settings) return;
    page = settings->PageControl1->currentIndex();
    settings->Button10->click();
  });
  panel->Label9Click();
  EXPECT_EQ(page, 1) << "the settings open on the format page";
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
}

TEST_F(RecorderPanelTest, TheNameCannotChangeWhileRecording) {
  Start();
  // The name is queued but never asked for: no save dialog opens while recording.
  dialogs.QueueFileName(dir / "rec/nuovo.wav");
  panel->Label9Click();
  EXPECT_TRUE(dialogs.CallsOf(DialogKind::SaveFile).empty());
  Stop();
}

TEST_F(RecorderPanelTest, SettingsAppliedInAnotherFormatChooseAFreshName) {
  LameLoaded = true;
  // Runs inside the settings window's modal loop: Edit1 cleared, ComboBox1 set to index 1, Button8
  // pressed.
  QTimer::singleShot(0, [&] {
    auto* settings = qobject_cast<TImpoRegistratore*>(QApplication::activeModalWidget());
    if (!settings) return;
    settings->Edit1->clear();
    settings->ComboBox1->setCurrentIndex(1);
    settings->Button8->click();
  });
  panel->BitBtn15->click();
  EXPECT_EQ(WaveFormatoFile, "mp3");
  EXPECT_EQ(RecordingFileName, "Orvane1.mp3");
}

TEST_F(RecorderPanelTest, DraggingMovesThePanelByTheMouse) {
  panel->move(10, 20);
  // The move is measured from the press point, not from the last move: (130, 95) is (+30, -5) from
  // (100, 100), so (10, 20) becomes (40, 15), and (131, 97) then gives (41, 17).
  panel->RegSuoPanMouseDown(QPoint(100, 100));
  panel->RegSuoPanMouseMove(Qt::LeftButton, QPoint(130, 95));
  EXPECT_EQ(panel->pos(), QPoint(40, 15));
  panel->RegSuoPanMouseMove(Qt::RightButton, QPoint(300, 300));
  EXPECT_EQ(panel->pos(), QPoint(40, 15)) << "only the left button drags";
  panel->RegSuoPanMouseMove(Qt::LeftButton, QPoint(131, 97));
  EXPECT_EQ(panel->pos(), QPoint(41, 17));
}

// A child of the main window that notes, as it closes, whether the recording was over.
class WatchingChild : public QMdiSubWindow {
 public:
  // Starts true, so a child that is never closed also fails the check.
  bool closedWhileRecording = true;
  std::uint32_t dataSizeAtClose = 0;
  std::string file;

 protected:
  void closeEvent(QCloseEvent* event) override {
    closedWhileRecording = RecordingActive;
    const Bytes b = ReadFileBytes(file);
    // The data size read from the header on disk at the moment the child closes.
    if (b.size() >= 44) dataSizeAtClose = Le32(b, 40);
    QMdiSubWindow::closeEvent(event);
  }
};

TEST_F(RecorderPanelTest, ClosingTheMainWindowFinishesTheRecordingBeforeTheWindowsClose) {
  // The test's own panel is dropped so the only one is the main window's.
  panel.reset();
  // The encoder folder points at rec/, which holds no library, so no encoder loads.
  MP3PercorsoLame_Enc = dir / "rec/";
  LifetimeServices services;
  AddRecorderServices(services);
  auto pri = std::make_unique<TPri>(services);
  RecorderPanel* p = pri->RegSuoPan;
  ASSERT_TRUE(p->RecorderAttached());
  EXPECT_EQ(RecorderPanel::Main(), p);
  EXPECT_EQ(WaveInputDeviceID, 1) << "start-up chose the playback mix";
  EXPECT_FALSE(pri->LameLoaded) << "no encoder library in an empty folder";
  p->AudioIn1.SetBufferSize(1000);
  auto* child = new WatchingChild;
  child->file = dir / "rec/Orvane1.wav";
  pri->MdiArea()->addSubWindow(child);
  pri->show();
  child->show();
  ASSERT_TRUE(p->BitBtn11->isEnabled());
  p->BitBtn11->click();
  DeliverEvents();
  ASSERT_TRUE(RecordingActive);
  // The 2000 bytes are handed back but not yet handled when the window closes, yet they must be in
  // the file before the child closes.
  capture.Produce(2000);  // handed back, not yet handled, as the window closes
  EXPECT_TRUE(pri->close());
  EXPECT_FALSE(child->closedWhileRecording);
  EXPECT_EQ(child->dataSizeAtClose, 2000u);
  pri.reset();
  // Once the main window is gone no main recorder panel is left.
  EXPECT_EQ(RecorderPanel::Main(), nullptr);
}

}  // namespace
}  // namespace orvane
