#include "app/recorder/Recorder.h"

#include "app/recorder/Mp3Export.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/text/Strings.h"

namespace orvane {

bool LameLoaded = false;

std::string RecorderListener::RecorderEncode(Recorder& recorder, const std::string& wave, const std::string& path) {
  return recorder.EncodeToMp3(wave, path);
}

Recorder::Recorder() {
  device_.SetBufferSize(22048);
  // The file's header is brought up to date after each buffer, so a process killed while
  // recording leaves a file that plays all but its last buffer or two: at low rates the
  // 22048 bytes would last seconds.
  device_.SetMaxBufferMilliseconds(250);
  device_.SetFrameRate(44100);
  device_.SetStereo(true);
  coder_.SetDefaultExt(".mp3");
  device_.OnStart = [this](TAudioIO&) { AudioIn1Start(); };
  device_.OnStop = [this](TAudioIO&) { AudioIn1Stop(); };
  device_.OnBufferFilled = [this](unsigned char* buffer, int& size) { return AudioIn1BufferFilled(buffer, size); };
}

Recorder::~Recorder() {
  // The device's close will not be heard: the file is finished here.
  device_.OnStart = nullptr;
  device_.OnStop = nullptr;
  device_.OnBufferFilled = nullptr;
  device_.StopNow();
  device_.EndReady();
  if (file_.IsOpen()) file_.Finish();
}

Recorder::State Recorder::CurrentState() const {
  if (Idle()) return State::Stopped;
  // The device was stopped and its close is on its way, or being handled.
  if (!device_.IsOpen()) return State::Stopping;
  if (paused_) return State::Paused;
  return active_ ? State::Recording : State::Starting;
}

void Recorder::ApplyRecordingFormat(const RecordingSetup& setup) {
  device_.SetWaveDevice(setup.device);
  if (WaveFormatoFile == "mp3" && !LameLoaded) {
    // Without the encoder the recording could never become MP3: it is made as WAV,
    // under a WAV name.
    WaveFormatoFile = "wav";
    NextRecordingFileName();
    Changed();
  }
  SetDeviceFormat(setup, WaveFormatoFile);
  if (WaveFormatoFile == "mp3") {
    coder_.SetBitrate(setup.mp3BitRate);
    coder_.SetMode(setup.mp3Stereo ? TLameMode::STEREO : TLameMode::MONO);
    coder_.SetSampleRate(setup.mp3Rate);
  }
}

void Recorder::SetDeviceFormat(const RecordingSetup& setup, const std::string& format) {
  if (format == "wav") {
    device_.SetFrameRate(setup.waveRate);
    device_.SetQuantization(setup.waveBits);
    device_.SetStereo(setup.waveStereo);
  } else if (format == "mp3") {
    device_.SetFrameRate(setup.mp3Rate);
    device_.SetQuantization(16);
    device_.SetStereo(setup.mp3Stereo);
  }
}

void Recorder::KeepReady(const RecordingSetup& setup) {
  ready_ = setup;
  keepReady_ = true;
  if (!Idle()) return;
  device_.SetWaveDevice(setup.device);
  // As the start will make it: MP3 only with the encoder.
  SetDeviceFormat(setup, WaveFormatoFile == "mp3" && !LameLoaded ? "wav" : WaveFormatoFile);
  device_.KeepReady();
}

bool Recorder::StartOrResume(const RecordingSetup& setup) {
  if (paused_) {
    // Resuming needs nothing of the device.
    paused_ = false;
    Changed();
    return true;
  }
  // A second press before the device reported opening, or while the last recording is
  // still being finished, starts nothing more.
  if (!Idle()) return false;
  ApplyRecordingFormat(setup);
  sizeLimit_ = RecordingSizeLimit(setup.sizeLimit);
  renameExisting_ = setup.renameExisting;
  if (!device_.Start()) return false;
  awaitingClose_ = true;
  Changed();
  return true;
}

void Recorder::Pause() {
  if (Idle() || paused_) return;
  paused_ = true;
  Changed();
}

void Recorder::Stop() { device_.StopNow(); }

void Recorder::AudioIn1Start() {
  opened_ = true;
  listener_->RecorderProgress(0, 0);
  // A name of the other format (the WAV data of a failed MP3 export is kept under a
  // ".wav" name, which the panel then shows) is never recorded into: MP3 data would go
  // under a ".wav" name, and the kept recording would be overwritten.
  if (LowerCase(ExtensionOf(RecordingFileName)) != WaveFormatoFile) NextRecordingFileName();
  if (renameExisting_ && platform::FileExists(WaveNomeDir + RecordingFileName)) NextRecordingFileName();
  stopping_ = false;
  path_ = WaveNomeDir + RecordingFileName;
  format_ = WaveFormatoFile;
  // An MP3 name is taken only by a finished encoding: a program killed while recording
  // leaves WAV data under a WAV name, which plays.
  capture_ = format_ == "mp3" ? Mp3CaptureName(path_) : path_;
  const platform::PcmFormat& f = device_.Format();
  if (!file_.Create(capture_, f.channels, f.rate, f.bits)) {
    stopping_ = true;
    Changed();
    listener_->RecorderFailed(file_.Error());
    device_.StopNow();
    return;
  }
  active_ = true;
  Changed();
}

bool Recorder::AudioIn1BufferFilled(unsigned char* buffer, int& size) {
  if (!active_ || paused_ || stopping_ || !file_.IsOpen()) return true;
  if (!file_.Append(buffer, size)) {
    // A full disk or a vanished folder: the recording ends with what was written.
    stopping_ = true;
    listener_->RecorderFailed(file_.Error());
    Stop();
    return true;
  }
  const std::int64_t fileSize = file_.Size();
  listener_->RecorderProgress(fileSize, RecordingSeconds(fileSize - WaveRecordingFile::kHeaderSize, file_.Channels(),
                                                         file_.Bits(), file_.Rate()));
  if (fileSize > sizeLimit_) {
    // The file may pass the limit by this one buffer, by no more.
    stopping_ = true;
    Stop();
  }
  return true;
}

void Recorder::AudioIn1Stop() {
  // The recording stays active until an MP3 export is over: a start meanwhile would
  // begin a recording this stop then ends.
  awaitingClose_ = false;
  opened_ = false;
  Changed();
  const bool hadFile = active_ && file_.IsOpen();
  if (hadFile && !file_.Finish()) listener_->RecorderFailed(file_.Error());
  // Its folder deleted while the recording ran: the data went with it.
  if (hadFile && !platform::FileExists(capture_))
    listener_->RecorderFailed(GetMessageText(9) + "\r" + Utf8ToCp1252(capture_));
  std::string now = capture_;
  if (hadFile && capture_ != path_ && LameLoaded && platform::FileExists(capture_)) {
    const std::weak_ptr<char> alive = alive_;
    now = listener_->RecorderEncode(*this, capture_, path_);
    if (alive.expired()) return;
  }
  if (hadFile && !now.empty() && now != path_) {
    // Kept as WAV under its own name: that is the recording the panel names and plays
    // from now on.
    path_ = now;
    if (FolderOf(now) == WaveNomeDir) RecordingFileName = FileNameOf(now);
  }
  listener_->RecorderFinished(GetFileSize64(path_));
  active_ = false;
  paused_ = false;
  stopping_ = false;
  // Ready for the next start.
  if (keepReady_) KeepReady(ready_);
  Changed();
}

std::string Recorder::EncodeToMp3(const std::string& wave, const std::string& path) {
  std::string error;
  if (ExportRecordingToMp3(coder_, wave, path, error) == Mp3ExportResult::Done) return path;
  std::string kept;
  listener_->RecorderFailed(AbandonMp3Export(wave, path, error, kept));
  return kept;
}

}  // namespace orvane
