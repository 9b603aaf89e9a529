// Recording that follows the reading, end to end: a private PulseAudio daemon with a null
// output, the real speech bridge playing into it, the main window with its recorder
// attached as at start-up choosing the output's monitor, and a free-text window reading
// two paragraphs with the recorder's automatic start and stop on. The WAV recording must
// hold the speech, about as long as the reading; in MP3 the result is one MP3 file that
// decodes, with no temporary file left.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/services/LifetimeServices.h"
#include "app/main/Pri.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/reading/TestoLibero.h"
#include "app/speech/VoiceList.h"
#include "app/controls/MemoAdapter.h"
#include "app/recorder/GestioneMixer.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/tests/recorder_panel_fixture.h"
#include "app/recorder/tests/support/Mp3Decode.h"
#include "common/FileRoutines.h"
#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/files/Files.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

using testing::Bytes;

struct Sound {
  double seconds = 0;
  double rms = 0;
  double loudShare = 0;  // share of 20 ms stretches whose level is well above silence
};

// Mono or stereo 16-bit samples: length, level and how much of it is not silence.
Sound Measure(const std::vector<std::int16_t>& samples, int channels, int rate) {
  Sound s;
  if (samples.empty()) return s;
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  s.seconds = static_cast<double>(frames) / rate;
  double energy = 0;
  for (std::int16_t v : samples) energy += static_cast<double>(v) * v;
  s.rms = std::sqrt(energy / static_cast<double>(samples.size()));
  const std::size_t window = static_cast<std::size_t>(rate / 50) * static_cast<std::size_t>(channels);
  int windows = 0, loud = 0;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    double e = 0;
    for (std::size_t i = at; i < at + window; ++i) e += static_cast<double>(samples[i]) * samples[i];
    ++windows;
    if (std::sqrt(e / static_cast<double>(window)) > 300) ++loud;
  }
  s.loudShare = windows ? static_cast<double>(loud) / windows : 0;
  return s;
}

class RecordingE2ETest : public testing::RecorderTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
    const std::string bin = platform::ExeFolderPath();
    if (!std::filesystem::exists(bin + "libOrvane2.so") || !std::filesystem::exists(bin + "liblame_enc.so"))
      GTEST_SKIP() << "libOrvane2.so or liblame_enc.so is not built beside the tests";
    ::unsetenv("ORVANE_SPEECH_AUDIO");
    RecorderTest::SetUp();
    // The real layers, not the fakes.
    platform::SetCaptureSystem(nullptr);
    platform::SetMixerSystem(nullptr);
    savedExe = ExeFolder;
    ExeFolder = bin;
    MP3PercorsoLame_Enc = bin;
    IDVoceAttuale = 0;
    WaveFrequenza = 22050;
    WaveStereo = false;
    WaveNumBit = 16;
    MP3Frequenza = 22050;
    MP3Stereo = false;
    MP3BitRate = 64;
    RegistrazioneCambiaNomeFile = true;
    RegistrazioneAvvioAutomatico = true;
    RegistrazioneStopAutomatico = true;
    NextRecordingFileName();
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    started = true;
  }

  void TearDown() override {
    if (!started) return;
    SpeechBinding::Finalize();
    FreeSpeechEngine();
    FreeLameLibrary();
    CloseRecordingMixer();
    platform::SetCaptureSource(0, "");
    ExeFolder = savedExe;
    RecorderTest::TearDown();
  }

  // Reads the window's text once, with the recorder following; answers how long the
  // reading took in seconds, or a negative number when it did not end.
  double ReadAndRecord(TTestoLibero& w) {
    EXPECT_TRUE(w.TalButton1->isEnabled());
    QElapsedTimer clock;
    clock.start();
    w.TalButton1->click();
    const bool ended = testing::PumpUntil([] { return ReadingState == kReadingIdle; }, 60000);
    const double seconds = clock.elapsed() / 1000.0;
    if (!ended) {
      w.TalButton3->click();
      return -1;
    }
    // The stop pressed at the end of reading closes the device; an MP3 export follows.
    EXPECT_TRUE(testing::PumpUntil([] { return !RecordingActive; }, 60000)) << "the recording did not stop";
    return seconds;
  }

  orvane::testing::TestSoundServer server;
  std::string savedExe;
  bool started = false;
};

TEST_F(RecordingE2ETest, TheRecordingFollowsTheReadingInWaveAndInMP3) {
  LifetimeServices services;
  AddSpeechServices(services);
  AddRecorderServices(services);
  TPri pri(services);
  ASSERT_GT(pri.voce_cbx->count(), 0) << "the bridge lists no voice";
  ASSERT_TRUE(LameLoaded) << "liblame_enc.so beside the tests did not load";
  ASSERT_GE(WaveInputDeviceID, 0);
  EXPECT_NE(RecordingSource(WaveInputDeviceID).Name.find("ix wave"), std::string::npos)
      << "start-up chose " << RecordingSource(WaveInputDeviceID).Name;
  pri.show();

  auto* w = new TTestoLibero;
  pri.MdiArea()->addSubWindow(w);
  w->resize(600, 400);
  w->show();
  w->ReaderTextOf().Adapter().SetText(
      "Questo \xE8 il primo paragrafo, letto ad alta voce e registrato.\r\n"
      "Ecco il secondo paragrafo, che chiude la lettura.");
  w->UpdateButtons();

  // WAV.
  const std::string wavName = RecordingFileName;
  ASSERT_EQ(LowerCase(ExtensionOf(wavName)), "wav");
  const double wavReading = ReadAndRecord(*w);
  ASSERT_GT(wavReading, 0) << "the reading did not end";
  const Bytes wav = testing::ReadFileBytes(WaveNomeDir + wavName);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(testing::Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(testing::Le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(testing::Le32(wav, 24), 22050u);
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
  const Sound heard = Measure(samples, 1, 22050);
  EXPECT_GT(heard.rms, 500) << "the recording is silent";
  EXPECT_GT(heard.loudShare, 0.3) << "too little of the recording is speech";
  EXPECT_GT(heard.seconds, wavReading * 0.6) << "reading took " << wavReading << " s";
  EXPECT_LT(heard.seconds, wavReading + 1.5) << "reading took " << wavReading << " s";

  // MP3: the same reading again, encoded when the recording stops.
  WaveFormatoFile = "mp3";
  NextRecordingFileName();
  pri.RegSuoPan->UpdateRecorderPanel();
  const std::string mp3Name = RecordingFileName;
  ASSERT_EQ(LowerCase(ExtensionOf(mp3Name)), "mp3");
  w->UpdateButtons();
  const double mp3Reading = ReadAndRecord(*w);
  ASSERT_GT(mp3Reading, 0) << "the reading did not end";
  std::vector<std::string> expected{wavName, mp3Name};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries("rec"), expected) << "one MP3, no temporary file";
  const Bytes mp3 = testing::ReadFileBytes(WaveNomeDir + mp3Name);
  ASSERT_GT(mp3.size(), 1000u);
  EXPECT_NE(std::string(mp3.begin(), mp3.begin() + 4), "RIFF") << "the recording is still WAV";
  const testing::DecodedMp3 decoded = testing::DecodeMp3(mp3);
  EXPECT_EQ(decoded.rate, 22050);
  EXPECT_EQ(decoded.channels, 1);
  const Sound spoken = Measure(decoded.samples, 1, 22050);
  EXPECT_GT(spoken.rms, 500) << "the MP3 is silent";
  EXPECT_GT(spoken.loudShare, 0.3);
  EXPECT_GT(spoken.seconds, mp3Reading * 0.6) << "reading took " << mp3Reading << " s";
  EXPECT_LT(spoken.seconds, mp3Reading + 1.5) << "reading took " << mp3Reading << " s";

  std::printf("reading %.2f s, WAV %.2f s (rms %.0f); reading %.2f s, MP3 %.2f s (rms %.0f)\n", wavReading,
              heard.seconds, heard.rms, mp3Reading, spoken.seconds, spoken.rms);
  w->Saved = true;  // the text read is not kept: closing asks nothing
  w->close();
  testing::DeliverEvents();
}

}  // namespace
}  // namespace orvane
