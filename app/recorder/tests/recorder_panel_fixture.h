/*
 * Sets up the recorder window tests through RecorderTest: SetUp makes or reuses one offscreen
 * QApplication with the Qt pump, points the settings store at a registry file inside a fresh
 * ScratchDir, routes capture and mixer to fakes with two cards and two sources, installs scripted
 * dialogs and resets the recorder's globals. TearDown delivers pending events and then detaches
 * each of these, so work posted by a test still runs against the fakes. The free helpers read and
 * write files as bytes, read little-endian fields, and build the bytes a recording is expected to
 * hold, from the fake device's pattern or as a whole 16-bit WAV file.
 */
#pragma once
// What the recorder's window tests share: an offscreen application with the Qt pump,
// a scratch folder for recordings and settings, the fake capture device and mixer, the
// scripted dialogs, and the recorder's settings reset to known values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "common/Globals.h"
#include "platform/audio/FakeCapture.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/pump/MainThread.h"
#include "platform/pump/Pump.h"
#include "platform/qtpump/QtPump.h"
#include "platform/registry/RegistryStore.h"

namespace orvane::testing {

using Bytes = std::vector<unsigned char>;

// The offscreen platform is used unless the environment names another, so the tests need no
// display; it is set before the QApplication is made. argc and argv are static because
// QApplication keeps them for its lifetime, and only one QApplication is made per process, reused
// by every test.
inline void EnsureRecorderApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "recorder_test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
  platform::InstallQtPump();
}

// Six rounds, not one, so events posted while earlier ones are handled, such as a returned buffer
// that leads to another, are also delivered; it stops after six even if more remain.
inline void DeliverEvents() {
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Handles events until done() or bound_ms of real time have passed.
template <typename Done>
bool PumpUntil(Done done, int bound_ms) {
  const std::int64_t end = platform::ClockMs() + bound_ms;
  while (!done() && platform::ClockMs() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return done();
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/recpanel-XXXXXX";
    // The trailing slash lets operator/ join by plain concatenation, and lets Path() and paths
    // under it serve as folder settings that end in a slash, like WaveNomeDir.
    path_ = std::string(::mkdtemp(pattern.data())) + "/";
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }
  // Sorted file names of a subfolder, to compare with a literal list.
  std::vector<std::string> Entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_ + sub)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Bytes first to first + count - 1 of the fake capture's endless stream; for example
// PatternBytes(5000, 1500) is what the device gives after its first 5000 bytes.
inline Bytes PatternBytes(std::int64_t first, std::int64_t count) {
  Bytes b;
  for (std::int64_t n = first; n < first + count; ++n) b.push_back(platform::FakeCaptureSystem::PatternByte(n));
  return b;
}

// A 44-byte 16-bit PCM header followed by data.
inline Bytes WaveFile(int channels, int rate, const Bytes& data) {
  Bytes b(44);
  // Writes v little-endian in n bytes at the given offset.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  std::copy_n("RIFF", 4, b.begin());
  put(4, static_cast<std::uint32_t>(data.size() + 36), 4);
  std::copy_n("WAVEfmt ", 8, b.begin() + 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, static_cast<std::uint32_t>(channels), 2);
  put(24, static_cast<std::uint32_t>(rate), 4);
  put(28, static_cast<std::uint32_t>(rate * channels * 2), 4);
  put(32, static_cast<std::uint32_t>(channels * 2), 2);
  put(34, 16, 2);
  std::copy_n("data", 4, b.begin() + 36);
  put(40, static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRecorderApplication();
    // The settings store lives in the scratch folder, so no test touches the user's own settings.
    store = std::make_unique<platform::RegistryStore>(dir / "registry");
    UseSettingsStore(store.get());
    platform::SetCaptureSystem(&capture);
    platform::SetMixerSystem(&mixer);
    platform::SetCaptureSource(0, "");
    platform::SetCaptureSource(1, "");
    // Two cards, each with a device; the default source is the microphone, so a recording of the
    // playback mix shows that the recorder chose the "Mix wave" source itself.
    mixer.cards = 2;
    capture.devices = {"Scheda uno", "Scheda due"};
    mixer.sources = {{"in.mic", "Microfono", true}, {"out.monitor", "Mix wave (Uscita)", true}};
    mixer.default_source = "in.mic";
    mixer.volumes = {{"in.mic", 40000}, {"out.monitor", 13107}};
    // Held in a unique_ptr so TearDown can end the override before the ScriptedDialogs member
    // goes.
    useDialogs = std::make_unique<platform::DialogsOverride>(dialogs);

    std::filesystem::create_directory(dir / "rec");
    WaveNomeDir = dir / "rec/";
    RecordingFileName = "Orvane1.wav";
    WaveFormatoFile = "wav";
    WaveDeviceID = 0;
    WaveInputDeviceID = -1;
    // 8000 Hz 16-bit mono is 16000 bytes a second, which the time and size checks count on.
    WaveFrequenza = 8000;
    WaveStereo = false;
    WaveNumBit = 16;
    MP3Frequenza = 8000;
    MP3Stereo = false;
    MP3BitRate = 32;
    MP3PercorsoLame_Enc.clear();
    WaveDimensioneMassimaFile = 640 * 1048576;
    RegistrazioneCambiaNomeFile = false;
    RegistrazioneAvvioAutomatico = false;
    RegistrazionePausaAutomatica = false;
    RegistrazioneStopAutomatico = false;
    RecordingActive = false;
    RecordingPaused = false;
    LameLoaded = false;
  }

  // Events are delivered first, while the fakes and the store are still installed, since posted
  // work may still use them.
  void TearDown() override {
    DeliverEvents();
    useDialogs.reset();
    platform::SetCaptureSystem(nullptr);
    platform::SetMixerSystem(nullptr);
    UseSettingsStore(nullptr);
    RecordingActive = false;
    RecordingPaused = false;
    LameLoaded = false;
  }

  ScratchDir dir;
  std::unique_ptr<platform::RegistryStore> store;
  platform::FakeCaptureSystem capture;
  platform::FakeMixerSystem mixer;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<platform::DialogsOverride> useDialogs;
};

}  // namespace orvane::testing
