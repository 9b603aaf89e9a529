// The recorder without a window: the fake capture device hands its buffers back through
// the main-thread queue, the stand-in encoder library turns recordings into "MP3" (a
// copy of the samples ending in its flush). Start, pause, resume and stop; the WAV file
// and its header; the MP3 export and its failure; the failures of the device and of the
// file; the size limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recorder/LameDll.h"
#include "app/recorder/Recorder.h"
#include "app/recorder/tests/support/FakeLameControls.h"
#include "app/recorder/tests/support/RecorderTestFiles.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "platform/audio/FakeCapture.h"
#include "platform/pump/MainThread.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

using testing::Bytes;
using State = Recorder::State;

// Reads four bytes starting at at as a little-endian unsigned value. The top byte is cast before
// the 24-bit shift so that a byte of 0x80 or more is not shifted into the sign bit of an int. For
// example, bytes 0x24 0x0C 0x00 0x00 give 3108. The caller must keep at + 3 inside b.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Reads a two-byte little-endian field. In a WAV header this reads the channel count at 22, the
// block align at 32 and the bits per sample at 34.
std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Rebuilds the bytes the fake device yields at stream positions first to first + count - 1. This
// lets a test compare a file with any span the device produced, including spans that were skipped;
// Pattern(5000, 1500) covers positions 5000 to 6499.
Bytes Pattern(std::int64_t first, std::int64_t count) {
  Bytes b;
  for (std::int64_t n = first; n < first + count; ++n) b.push_back(platform::FakeCaptureSystem::PatternByte(n));
  return b;
}

// Notes what the recorder tells it; encodes as the recorder would without it.
class Log : public RecorderListener {
 public:
  // Appends the state at every notification, so a test can compare the whole sequence of
  // transitions in order.
  void RecorderChanged(Recorder& r) override { states.push_back(r.CurrentState()); }
  // Only the latest report is kept.
  void RecorderProgress(std::int64_t size, std::int64_t s) override {
    fileSize = size;
    seconds = s;
  }
  void RecorderFinished(std::int64_t size) override { finished.push_back(size); }
  void RecorderFailed(const std::string& text) override { failures.push_back(text); }

  std::vector<State> states;
  // -1 until the first progress report, so that "never reported" differs from a reported zero.
  std::int64_t fileSize = -1;
  std::int64_t seconds = -1;
  std::vector<std::int64_t> finished;
  std::vector<std::string> failures;
};

// Each test gets an empty scratch folder and the fake capture system installed as the platform's
// own. The recorder globals (folder, file name, format, encoder flag) outlive a test, so SetUp
// resets all of them.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before any start, so every device the recorder opens is the fake one.
    platform::SetCaptureSystem(&capture);
    std::filesystem::create_directory(dir / "rec");
    // The recorder joins the file name to this folder; the failure text checked in the
    // missing-folder test reads "gone/Orvane1.wav".
    WaveNomeDir = dir / "rec/";
    RecordingFileName = "Orvane1.wav";
    WaveFormatoFile = "wav";
    // Cleared so that TearDown frees only an encoder library this test loaded itself.
    LameLoaded = false;
    setup.device = 0;
    setup.waveRate = 8000;
    setup.waveBits = 16;
    setup.waveStereo = false;
    setup.mp3Rate = 22050;
    setup.mp3Stereo = true;
    setup.mp3BitRate = 64;
    // 640 MiB is far above anything these tests produce, so only the test that lowers it reaches
    // the limit.
    setup.sizeLimit = 640 * 1048576;
    // Matches the 1000-byte steps in which Produce feeds the device.
    recorder.Device().SetBufferSize(1000);
    recorder.SetListener(&log);
  }
  void TearDown() override {
    // Stops any recording a test left running, then drains the queue so the device's close is
    // handled while the fake is still installed.
    recorder.Stop();
    platform::RunPostedTasks();
    platform::SetCaptureSystem(nullptr);
    // LoadFakeEncoder sets the flag right after the load, so the library is freed even when the
    // controls could not be found.
    if (LameLoaded) FreeLameLibrary();
    LameLoaded = false;
  }

  // The device records n bytes, a buffer at a time, each handled as it comes back.
  void Produce(std::int64_t n) {
    // The last step takes the remainder: 2500 bytes are fed as 1000, 1000 and 500. Running the
    // posted tasks after each step makes the recorder write every buffer before the next one
    // arrives.
    for (; n > 0; n -= 1000) {
      capture.Produce(std::min<std::int64_t>(n, 1000));
      platform::RunPostedTasks();
    }
  }
  void Start() {
    // StartOrResume returns before the device has opened; the open result comes back as a posted
    // task, so the state is Starting until the queue runs.
    ASSERT_TRUE(recorder.StartOrResume(setup)) << recorder.Device().ErrorText();
    EXPECT_EQ(recorder.CurrentState(), State::Starting);
    platform::RunPostedTasks();
    ASSERT_EQ(recorder.CurrentState(), State::Recording);
  }
  void Stop() {
    recorder.Stop();
    EXPECT_EQ(recorder.CurrentState(), State::Stopping) << "until the device's close arrives";
    platform::RunPostedTasks();
    ASSERT_EQ(recorder.CurrentState(), State::Stopped);
  }
  // The stand-in encoder, loaded as the real one would be; its call log.
  FakeLameLog* LoadFakeEncoder(int failingChunk = -1) {
    // Loaded through the same loader the recorder uses, so the recorder finds the encoder just as
    // it would find a real one.
    if (!TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll")) return nullptr;
    LameLoaded = true;
    const testing::FakeLameControls fake(FAKE_LAME_DIR);
    if (!fake.script) return nullptr;
    // A failingChunk of -1 is passed on unchanged; the encoder-failure test passes 2 and expects
    // the export to fail.
    fake.script(250, 16384, 0, failingChunk);
    return fake.log;
  }

  // Members are destroyed in reverse order, so the recorder goes before the capture system and the
  // scratch folder it writes into.
  testing::ScratchFolder dir;
  platform::FakeCaptureSystem capture;
  RecordingSetup setup;
  Recorder recorder;
  Log log;
};

TEST_F(RecorderTest, TheFileHoldsExactlyTheBuffersKeptAcrossPauseAndResume) {
  EXPECT_EQ(recorder.CurrentState(), State::Stopped);
  Start();
  EXPECT_TRUE(recorder.Active());
  EXPECT_EQ(capture.opened_format.rate, 8000);
  EXPECT_EQ(capture.opened_format.channels, 1);
  Produce(3000);
  recorder.Pause();
  EXPECT_EQ(recorder.CurrentState(), State::Paused);
  Produce(2000);  // dropped
  ASSERT_TRUE(recorder.StartOrResume(setup));
  EXPECT_EQ(recorder.CurrentState(), State::Recording);
  EXPECT_FALSE(recorder.StartOrResume(setup)) << "a second start while recording does nothing";
  // The device kept counting while paused, so the resumed bytes are positions 5000 to 6499, which
  // is why kept is built from Pattern(0, 3000) and Pattern(5000, 1500).
  Produce(1500);
  Stop();

  EXPECT_EQ(log.states, (std::vector<State>{State::Starting, State::Recording, State::Paused, State::Recording,
                                            State::Stopping, State::Stopped}));
  Bytes kept = Pattern(0, 3000);
  const Bytes resumed = Pattern(5000, 1500);
  kept.insert(kept.end(), resumed.begin(), resumed.end());
  const Bytes file = testing::ReadBytes(dir / "rec/Orvane1.wav");
  // 44 is the size of the WAV header before the samples.
  ASSERT_EQ(file.size(), kept.size() + 44);
  // The RIFF size at offset 4 is the file size minus 8, and the data size at 40 is the sample
  // count in bytes. With 4500 sample bytes these give 4536, 4500 and a 4544-byte file.
  EXPECT_EQ(Le32(file, 4), kept.size() + 36);
  EXPECT_EQ(Le32(file, 40), kept.size());
  EXPECT_TRUE(Bytes(file.begin() + 44, file.end()) == kept);
  EXPECT_EQ(capture.opens, 1) << "pausing and resuming keep the device running";
  EXPECT_EQ(log.finished, (std::vector<std::int64_t>{static_cast<std::int64_t>(file.size())}));
  EXPECT_FALSE(recorder.Active());
  EXPECT_FALSE(recorder.Paused());
  EXPECT_TRUE(log.failures.empty());
}

TEST_F(RecorderTest, TheHeaderFollowsTheWaveSettingsAndTheTimeTheData) {
  struct Case {
    int rate;
    int bits;
    bool stereo;
    std::int64_t bytes;    // recorded
    std::int64_t seconds;  // shown after them
  };
  // Seconds are the bytes divided by rate times block align, truncated. 17000 / 8000 gives 2;
  // 17000 / 16000 gives 1; 45000 / 44100 gives 1; 44000 / 44100 and 4000 / 176400 both give 0.
  const Case cases[] = {
      {8000, 8, false, 17000, 2},  {8000, 16, false, 17000, 1}, {11025, 16, true, 45000, 1},
      {22050, 8, true, 44000, 0},  {44100, 16, true, 4000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.bits) + " bit " + (c.stereo ? "stereo" : "mono"));
    setup.waveRate = c.rate;
    setup.waveBits = c.bits;
    setup.waveStereo = c.stereo;
    // Every case starts a new recording in the same folder, so the file is found through
    // recorder.Path() rather than a fixed name.
    Start();
    EXPECT_EQ(log.fileSize, 0) << "the figures start from nothing as the device opens";
    Produce(c.bytes);
    // The block align is channels times bytes per sample: 16-bit stereo gives 4, so 11025 Hz makes
    // a byte rate of 44100.
    const std::int64_t align = (c.stereo ? 2 : 1) * c.bits / 8;
    EXPECT_EQ(log.fileSize, c.bytes + 44);
    EXPECT_EQ(log.seconds, c.seconds);
    Stop();
    const Bytes f = testing::ReadBytes(recorder.Path());
    ASSERT_EQ(static_cast<std::int64_t>(f.size()), c.bytes + 44);
    EXPECT_EQ(Le16(f, 22), c.stereo ? 2u : 1u);
    EXPECT_EQ(Le32(f, 24), static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(Le32(f, 28), static_cast<std::uint32_t>(c.rate * align));
    EXPECT_EQ(Le16(f, 32), static_cast<std::uint32_t>(align));
    EXPECT_EQ(Le16(f, 34), static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(Le32(f, 4), f.size() - 8);
    EXPECT_EQ(Le32(f, 40), f.size() - 44);
  }
}

TEST_F(RecorderTest, AnMP3RecordingIsEncodedWhenItStops) {
  FakeLameLog* lame = LoadFakeEncoder();
  ASSERT_NE(lame, nullptr);
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  Start();
  // The device opens with the MP3 rate and channel settings, not the WAV ones (8000 Hz mono).
  EXPECT_EQ(capture.opened_format.rate, 22050);
  EXPECT_EQ(capture.opened_format.channels, 2);
  EXPECT_EQ(capture.opened_format.bits, 16);
  Produce(3000);
  Stop();

  Bytes expected = Pattern(0, 3000);
  // The fake encoder's output is the samples as given, followed by its flush text.
  for (char c : std::string("FLUSH")) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.mp3"), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "rec/Orvane1.mp3-tmp.mp3"));
  EXPECT_EQ(log.finished, (std::vector<std::int64_t>{static_cast<std::int64_t>(expected.size())}));
  const Bytes config(lame->config, lame->config + 331);
  // The expected rate and stereo flag are read from the configuration bytes the fake encoder
  // logged when it was set up.
  EXPECT_EQ(Le32(config, 12), 22050u);
  EXPECT_EQ(Le32(config, 20), 0u) << "stereo";
  EXPECT_TRUE(log.failures.empty());
}

// Until the encoding is finished the samples stand in a WAV file under a WAV name, its
// header brought up to date as they come, so a program killed meanwhile leaves a file that
// plays and says what it is; the MP3 name is taken only by the finished MP3. A WAV file
// that has the name already (an earlier recording) is never recorded over.
TEST_F(RecorderTest, AnMP3RecordingIsCapturedUnderAWaveNameUntilItIsEncoded) {
  struct Case {
    bool earlierWave;
    const char* capture;
  };
  ASSERT_NE(LoadFakeEncoder(), nullptr);
  const Bytes earlier = {'a', 'l', 't', 'r', 'o'};
  // The fake device is shared by both cases, so the second recording holds positions 3000 to 5999.
  std::int64_t produced = 0;  // the device's pattern runs on from one recording to the next
  for (const Case& c : {Case {false, "Orvane1.wav"}, Case {true, "Orvane1 (2).wav"}}) {
    SCOPED_TRACE(c.capture);
    WaveFormatoFile = "mp3";
    RecordingFileName = "Orvane1.mp3";
    std::filesystem::remove(dir / "rec/Orvane1.mp3");
    // An earlier WAV file under the plain name pushes the capture file to the "(2)" name.
    if (c.earlierWave) testing::WriteBytes(dir / "rec/Orvane1.wav", earlier);
    Start();
    Produce(3000);
    EXPECT_EQ(recorder.CapturePath(), dir / (std::string("rec/") + c.capture));
    EXPECT_FALSE(std::filesystem::exists(dir / "rec/Orvane1.mp3")) << "WAV data under the MP3 name";
    const Bytes during = testing::ReadBytes(dir / (std::string("rec/") + c.capture));
    // 3000 sample bytes plus the 44-byte header are already on disk before Stop.
    ASSERT_EQ(during.size(), 3044u);
    EXPECT_EQ(std::string(during.begin(), during.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(during, 40), 3000u) << "the header follows the samples";
    Stop();
    Bytes expected = Pattern(produced, 3000);
    produced += 3000;
    for (char ch : std::string("FLUSH")) expected.push_back(static_cast<unsigned char>(ch));
    EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.mp3"), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string("rec/") + c.capture))) << "the WAV data outlived the MP3";
    EXPECT_FALSE(std::filesystem::exists(dir / "rec/Orvane1.mp3-tmp.mp3"));
    if (c.earlierWave) {
      EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.wav"), earlier);
    }
    // The global name returns to the MP3 name once the encoding has taken it.
    EXPECT_EQ(RecordingFileName, "Orvane1.mp3");
    EXPECT_EQ(recorder.Path(), dir / "rec/Orvane1.mp3");
    EXPECT_TRUE(log.failures.empty());
  }
}

TEST_F(RecorderTest, AnEncoderFailureKeepsTheRecordingAsWave) {
  // The fake encoder is told to fail at chunk 2, so the export fails after the capture is
  // complete.
  ASSERT_NE(LoadFakeEncoder(2), nullptr);
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  Start();
  Produce(3000);
  Stop();
  const Bytes wave = testing::ReadBytes(dir / "rec/Orvane1.wav");
  ASSERT_EQ(wave.size(), 3044u);
  EXPECT_EQ(Le32(wave, 40), 3000u);
  EXPECT_FALSE(std::filesystem::exists(dir / "rec/Orvane1.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir / "rec/Orvane1.mp3-tmp.mp3"));
  ASSERT_EQ(log.failures.size(), 1u);
  EXPECT_NE(log.failures[0].find("Orvane1.wav"), std::string::npos) << log.failures[0];
  // The recording is the kept file from now on: its name and size are what is shown.
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
  EXPECT_EQ(recorder.Path(), dir / "rec/Orvane1.wav");
  // The finished size reported is that of the kept WAV file: 3000 plus 44.
  EXPECT_EQ(log.finished, (std::vector<std::int64_t>{3044}));

  // The next MP3 recording goes under an MP3 name, never over the kept file.
  Start();
  Produce(1000);
  EXPECT_EQ(LowerCase(ExtensionOf(RecordingFileName)), "mp3") << RecordingFileName;
  // The kept file keeps its 3044 bytes while the new recording runs.
  EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.wav").size(), 3044u);
}

TEST_F(RecorderTest, MP3WithoutTheEncoderIsRecordedAsWaveUnderAWaveName) {
  WaveFormatoFile = "mp3";
  RecordingFileName = "Orvane1.mp3";
  // No encoder was loaded, so starting switches both the format global and the file name to WAV.
  Start();
  EXPECT_EQ(WaveFormatoFile, "wav");
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
  EXPECT_EQ(capture.opened_format.rate, 8000) << "the WAV settings apply";
  Produce(1000);
  Stop();
  // 1000 sample bytes plus the header.
  EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.wav").size(), 1044u);
}

TEST_F(RecorderTest, ADeviceThatDoesNotOpenIsAFailureAndLeavesTheRecorderStopped) {
  capture.open_error = "busy";
  // The open fails, so StartOrResume reports false; the queue is drained to show that no late task
  // moves the state on.
  EXPECT_FALSE(recorder.StartOrResume(setup));
  platform::RunPostedTasks();
  EXPECT_EQ(recorder.CurrentState(), State::Stopped);
  EXPECT_EQ(recorder.Device().ErrorText(), "busy");
  recorder.Pause();
  EXPECT_FALSE(recorder.Paused()) << "nothing to pause";
  // Clearing the error and starting again shows the recorder can be used after a failed open.
  capture.open_error.clear();
  Start();
  Stop();
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsReportedAndTheDeviceLetGo) {
  // This folder is never created, so the recording file cannot be made. StartOrResume still
  // returns true, and the failure appears only once the posted tasks run.
  WaveNomeDir = dir / "gone/";
  ASSERT_TRUE(recorder.StartOrResume(setup));
  platform::RunPostedTasks();
  EXPECT_EQ(recorder.CurrentState(), State::Stopped);
  EXPECT_FALSE(recorder.Active());
  EXPECT_FALSE(capture.IsOpen());
  ASSERT_EQ(log.failures.size(), 1u);
  EXPECT_NE(log.failures[0].find("gone/Orvane1.wav"), std::string::npos) << log.failures[0];
}

TEST_F(RecorderTest, AnExistingFileIsKeptOrReplacedByTheRenameSetting) {
  for (bool rename : {true, false}) {
    SCOPED_TRACE(rename ? "rename" : "replace");
    RecordingFileName = "Orvane1.wav";
    testing::WriteBytes(dir / "rec/Orvane1.wav", {'o', 'l', 'd'});
    // Removing the second name keeps one case from seeing the file the other case made.
    std::filesystem::remove(dir / "rec/Orvane2.wav");
    setup.renameExisting = rename;
    Start();
    Produce(1000);
    Stop();
    EXPECT_EQ(RecordingFileName, rename ? "Orvane2.wav" : "Orvane1.wav");
    EXPECT_EQ(recorder.Path(), dir / ("rec/" + RecordingFileName));
    // With renaming, the old 3-byte file survives next to Orvane2.wav; without it, the old file is
    // replaced by 1000 bytes plus the header.
    EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.wav").size(), rename ? 3u : 1044u);
  }
}

TEST_F(RecorderTest, TheSizeLimitStopsTheRecordingAfterTheBufferThatPassesIt) {
  setup.sizeLimit = 2500;
  Start();
  // After two buffers the file holds 2044 bytes, under 2500; the third buffer brings it to 3044,
  // past the limit, so the recording stops there and the remaining 7000 bytes are never written.
  Produce(10000);
  // Runs the tasks left after Produce, among them the device's close.
  platform::RunPostedTasks();
  EXPECT_EQ(recorder.CurrentState(), State::Stopped);
  EXPECT_EQ(testing::ReadBytes(dir / "rec/Orvane1.wav").size(), 3044u);
  EXPECT_FALSE(capture.IsOpen());
}

TEST_F(RecorderTest, PausedBeforeTheDeviceOpenedTheRecordingResumesLater) {
  // Pause is called before the queue has delivered the device's open, yet the state after the
  // queue runs is Paused.
  ASSERT_TRUE(recorder.StartOrResume(setup));
  EXPECT_FALSE(recorder.StartOrResume(setup)) << "a second start before the device opened";
  recorder.Pause();
  platform::RunPostedTasks();
  EXPECT_EQ(recorder.CurrentState(), State::Paused);
  EXPECT_TRUE(recorder.Active());
  // These bytes, positions 0 to 999, arrive while paused and are dropped; the file holds only
  // positions 1000 to 1999.
  Produce(1000);
  ASSERT_TRUE(recorder.StartOrResume(setup));
  Produce(1000);
  Stop();
  EXPECT_EQ(capture.opens, 1);
  const Bytes f = testing::ReadBytes(dir / "rec/Orvane1.wav");
  EXPECT_TRUE(Bytes(f.begin() + 44, f.end()) == Pattern(1000, 1000));
}

TEST_F(RecorderTest, ARecordingStillRunningIsFinishedWhenTheRecorderGoes) {
  {
    // A recorder with no listener is destroyed while still recording; its destruction must finish
    // the file with the header counting 2000 bytes.
    Recorder alone;
    alone.Device().SetBufferSize(1000);
    ASSERT_TRUE(alone.StartOrResume(setup));
    platform::RunPostedTasks();
    capture.Produce(2000);
    platform::RunPostedTasks();
  }
  // Drains whatever the destroyed recorder left posted before the file is read.
  platform::RunPostedTasks();
  const Bytes f = testing::ReadBytes(dir / "rec/Orvane1.wav");
  ASSERT_EQ(f.size(), 2044u);
  EXPECT_EQ(Le32(f, 40), 2000u);
}

// A recording whose process is killed keeps what its header counts: in every format,
// with the buffers the recorder makes by itself, the header never falls a second behind
// what the device has recorded.
TEST_F(RecorderTest, TheHeaderCountsAllButTheLastSecondWhileRecording) {
  struct Case {
    int rate;
    int bits;
    bool stereo;
  };
  for (const Case c : {Case{8000, 8, false}, Case{11025, 8, false}, Case{22050, 16, true}, Case{44100, 16, true}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.bits) + " bit " + (c.stereo ? "stereo" : "mono"));
    setup.waveRate = c.rate;
    setup.waveBits = c.bits;
    setup.waveStereo = c.stereo;
    Recorder alone;
    // No buffer size is set, so the recorder's own default buffers are used.
    ASSERT_TRUE(alone.StartOrResume(setup));
    platform::RunPostedTasks();
    ASSERT_EQ(alone.CurrentState(), State::Recording);
    // One second of audio in bytes. At 11025 Hz, 8-bit mono, that is 11025, and each step feeds
    // 1102 bytes.
    const std::int64_t second = static_cast<std::int64_t>(c.rate) * c.bits / 8 * (c.stereo ? 2 : 1);
    std::int64_t produced = 0;
    for (int tenth = 1; tenth <= 50; ++tenth) {
      capture.Produce(second / 10);
      produced += second / 10;
      platform::RunPostedTasks();
      std::ifstream file(alone.Path(), std::ios::binary);
      Bytes header(44);
      ASSERT_TRUE(file.read(reinterpret_cast<char*>(header.data()), 44)) << "after " << tenth << " tenths";
      // The header read from disk may lag behind what was produced, but never by more than one
      // second.
      EXPECT_GE(Le32(header, 40), produced - second) << "after " << tenth << " tenths";
      // The RIFF size is compared only once some data has been counted.
      if (Le32(header, 40) > 0) {
        EXPECT_EQ(Le32(header, 4), Le32(header, 40) + 36);
      }
      // The file on disk is at least as long as its header claims, so the header never counts
      // bytes that have not been written yet.
      EXPECT_GE(static_cast<std::int64_t>(std::filesystem::file_size(alone.Path())), Le32(header, 40) + 44);
    }
    alone.Stop();
    platform::RunPostedTasks();
  }
}

}  // namespace
}  // namespace orvane
