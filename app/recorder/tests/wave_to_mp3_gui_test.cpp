// The MP3 export dialog with the stand-in encoder library (which copies the samples it is
// given and logs every call): a finished export, a cancel at chunk k, the close box and
// Esc while working, an encoder error and a failed rename that keep the recording.
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <cstdio>

#include "app/recorder/WaveToMp3Dlg.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/tests/recorder_panel_fixture.h"
#include "app/recorder/tests/support/FakeLameControls.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using testing::Bytes;

// Part of the cancel question, enough to answer it.
constexpr const char* kCancelQuestion = "Interrompere il processo di esportazione";

class WaveToMp3Test : public testing::RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    // This must come before FakeLameControls, which only finds a copy that is already loaded
    // (RTLD_NOLOAD); otherwise script stays null and the next assertion fails.
    ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll"));
    const testing::FakeLameControls fake(FAKE_LAME_DIR);
    ASSERT_NE(fake.script, nullptr);
    script = fake.script;
    log = fake.log;
    // 1000 samples of 16-bit mono a chunk: the recording below is ten chunks.
    script(1000, 16384, 0, -1);
    // 20000 bytes are 10000 16-bit mono samples at 8000 Hz, which is ten chunks of the 1000
    // scripted above, so each chunk moves the bar by 10%.
    samples = testing::PatternBytes(0, 20000);
    wave = testing::WaveFile(1, 8000, samples);
    recording = dir / "rec/Orvane1.mp3";
    waveFile = dir / "rec/Orvane1.wav";
    testing::WriteFileBytes(waveFile, wave);
  }
  void TearDown() override {
    FreeLameLibrary();
    RecorderTest::TearDown();
  }

  // Runs the dialog as the recorder does; progress(dialog, percent) is called at each
  // step of the bar.
  template <typename OnProgress>
  int Export(OnProgress progress) {
    // exec runs the dialog's own event loop, so progress runs inside the export while it works,
    // and kept and temp are copied out only after it closes.
    TWaveToMp3Dlg dialog;
    dialog.FileName = recording;
    dialog.WaveFileName = waveFile;
    dialog.Coder = &coder;
    QObject::connect(dialog.ProgressBar1, &QProgressBar::valueChanged, &dialog,
                     [&](int percent) { progress(dialog, percent); });
    dialog.exec();
    kept = dialog.KeptFileName;
    temp = dialog.TempFileName;
    // Tag holds the outcome, which is kDone, kCancelled or kFailed in these tests.
    return dialog.Tag;
  }
  int Export() {
    return Export([](TWaveToMp3Dlg&, int) {});
  }

  void (*script)(std::uint32_t, std::uint32_t, std::uint32_t, int) = nullptr;
  FakeLameLog* log = nullptr;
  TLameCoder coder;
  Bytes samples;
  Bytes wave;
  std::string recording;
  std::string waveFile;
  std::string kept;
  std::string temp;
};

TEST_F(WaveToMp3Test, AFinishedExportLeavesOneMP3UnderTheRecordingsName) {
  std::vector<int> steps;
  EXPECT_EQ(Export([&](TWaveToMp3Dlg&, int p) { steps.push_back(p); }), TWaveToMp3Dlg::kDone);
  Bytes expected = samples;
  for (char c : std::string("FLUSH")) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(testing::ReadFileBytes(recording), expected);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.mp3"}));
  // The export writes to this name beside the recording and renames it only at the end.
  EXPECT_EQ(temp, recording + "-tmp.mp3");
  EXPECT_EQ(log->encodes, 10);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), 100);
  EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(WaveToMp3Test, ALeftoverTemporaryFileIsReplaced) {
  // 50000 bytes is more than the export writes, so a result of samples plus five bytes shows the
  // leftover was replaced rather than appended to.
  testing::WriteFileBytes(recording + "-tmp.mp3", Bytes(50000, 'x'));
  EXPECT_EQ(Export(), TWaveToMp3Dlg::kDone);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.mp3"}));
  EXPECT_EQ(testing::ReadFileBytes(recording).size(), samples.size() + 5);
}

TEST_F(WaveToMp3Test, CancellingAtChunkKLeavesNeitherFile) {
  // With ten chunks worth 10% each, percent >= k*10 means chunk k is done: k=4 presses cancel at
  // 40%, and k=10 presses it after the last chunk.
  for (int k : {1, 4, 10}) {
    SCOPED_TRACE("cancelled after chunk " + std::to_string(k));
    // Each round starts over: the WAV is written again because a cancel removes it, and script
    // clears the log.
    testing::WriteFileBytes(waveFile, wave);
    script(1000, 16384, 0, -1);
    dialogs.AnswerWhenTextContains(kCancelQuestion, DialogAnswer::Yes);
    bool pressed = false;
    const int tag = Export([&](TWaveToMp3Dlg& d, int percent) {
      if (!pressed && percent >= k * 10) {
        pressed = true;
        d.BitBtn1->click();
      }
    });
    EXPECT_EQ(tag, TWaveToMp3Dlg::kCancelled);
    // The press comes from chunk k's progress step, so the coder stops there with exactly k
    // encodes.
    EXPECT_EQ(log->encodes, k) << "the coder stops after the chunk it is on";
    EXPECT_EQ(log->closes, 1) << "the stream is closed";
    EXPECT_TRUE(dir.Entries("rec").empty());
  }
}

TEST_F(WaveToMp3Test, NoToTheQuestionLetsTheExportGoOn) {
  dialogs.AnswerWhenTextContains(kCancelQuestion, DialogAnswer::No);
  bool pressed = false;
  EXPECT_EQ(Export([&](TWaveToMp3Dlg& d, int percent) {
              if (!pressed && percent >= 30) {
                pressed = true;
                d.BitBtn1->click();
              }
            }),
            TWaveToMp3Dlg::kDone);
  EXPECT_EQ(dialogs.MessagesContaining(kCancelQuestion), 1);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.mp3"}));
}

TEST_F(WaveToMp3Test, TheCloseBoxDoesNothingWhileWorkingAndEscAsks) {
  dialogs.AnswerWhenTextContains(kCancelQuestion, DialogAnswer::No);
  bool tried = false;
  bool closed = true;
  bool visible = false;
  const int tag = Export([&](TWaveToMp3Dlg& d, int percent) {
    // Once the bar reaches 30%, the close box, reject() and Esc are each tried while the export is
    // still working.
    if (tried || percent < 30) return;
    tried = true;
    closed = d.close();
    d.reject();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &esc);
    // The dialog is still shown after all three, because Esc only raised the question, which was
    // answered No.
    visible = d.isVisible();
  });
  EXPECT_FALSE(closed);
  EXPECT_TRUE(visible);
  EXPECT_EQ(dialogs.MessagesContaining(kCancelQuestion), 1) << "Esc is the cancel button; the close box is nothing";
  EXPECT_EQ(tag, TWaveToMp3Dlg::kDone);
}

TEST_F(WaveToMp3Test, AnEncoderErrorKeepsTheRecordingAsWaveAndSaysWhere) {
  // The third beEncodeChunk call fails, so the export must end as kFailed, with the partial MP3
  // removed and the WAV kept.
  script(1000, 16384, 0, 3);
  EXPECT_EQ(Export(), TWaveToMp3Dlg::kFailed);
  EXPECT_EQ(kept, dir / "rec/Orvane1.wav");
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.wav"})) << "the partial MP3 is gone";
  EXPECT_EQ(testing::ReadFileBytes(kept), wave) << "the recording is whole";
  const auto messages = dialogs.CallsOf(DialogKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  // The single message names the failing call and the file that was kept.
  EXPECT_NE(messages[0].text.find("beEncodeChunk fallito 77"), std::string::npos) << messages[0].text;
  EXPECT_NE(messages[0].text.find(kept), std::string::npos) << messages[0].text;
}

TEST_F(WaveToMp3Test, AFailedExportLeavesAnEarlierFileOfTheRecordingsNameAlone) {
  const Bytes other = {'a', 'l', 't', 'r', 'o'};
  testing::WriteFileBytes(recording, other);
  script(1000, 16384, 5, -1);  // the stream does not even open
  // beInitStream answering 5 fails the export before any chunk, and a file already under the
  // recording's name must survive that failure.
  EXPECT_EQ(Export(), TWaveToMp3Dlg::kFailed);
  EXPECT_EQ(kept, waveFile);
  EXPECT_EQ(testing::ReadFileBytes(waveFile), wave);
  EXPECT_EQ(testing::ReadFileBytes(recording), other);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.mp3", "Orvane1.wav"}));
}

TEST_F(WaveToMp3Test, AFailedRenameIsAFailureAndTheRecordingIsKept) {
  bool removed = false;
  const int tag = Export([&](TWaveToMp3Dlg& d, int percent) {
    // Deleting the temporary file halfway leaves the final rename nothing to move; std::remove
    // answers 0 on success.
    if (!removed && percent >= 50) removed = std::remove(d.TempFileName.c_str()) == 0;
  });
  ASSERT_TRUE(removed);
  EXPECT_EQ(tag, TWaveToMp3Dlg::kFailed);
  EXPECT_EQ(kept, dir / "rec/Orvane1.wav");
  EXPECT_EQ(testing::ReadFileBytes(kept), wave);
  EXPECT_EQ(dir.Entries("rec"), (std::vector<std::string>{"Orvane1.wav"}));
  EXPECT_EQ(dialogs.MessagesContaining("Cannot rename"), 1);
}

}  // namespace
}  // namespace orvane
