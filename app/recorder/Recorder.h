#pragma once
// The recorder behind the recorder panel, without widgets: what the sound card plays is
// captured into a PCM WAV file named WaveNomeDir + RecordingFileName or, when the
// recording format is MP3, into a WAV file beside that name (Mp3CaptureName), encoded to
// MP3 under the recording's name as soon as the recording stops. It owns the
// capture device, the MP3 coder and the open recording, and tells a listener (the
// panel) of every change. Main thread only: the device's events arrive there.
//
// States: stopped; starting (the device was asked to open); recording; paused (buffers
// are dropped; also possible while starting); stopping (the device closed, the file is
// being finished and, for MP3, encoded). Start, pause, resume and stop are refused in
// the states where they mean nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "app/recorder/AudioIO.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/WaveRecording.h"

namespace orvane {

// The MP3 encoder library is loaded, so MP3 recording is possible.
extern bool LameLoaded;

class Recorder;

// What a recording is made with, read from the settings before each start.
struct RecordingSetup {
  int device = -1;  // sound card
  int waveRate = 44100;
  int waveBits = 16;
  bool waveStereo = true;
  int mp3Rate = 44100;
  bool mp3Stereo = true;
  int mp3BitRate = 128;
  // Bytes a recording may reach before it stops (RecordingSizeLimit).
  int sizeLimit = 0;
  // A recording whose name is taken by an existing file gets the next free name.
  bool renameExisting = false;
};

// What the recorder tells its owner. Every method has a default that does nothing but
// RecorderEncode, which encodes without a window.
class RecorderListener {
 public:
  virtual ~RecorderListener() = default;
  // The state or the recording's name changed.
  virtual void RecorderChanged(Recorder&) {}
  // The file has fileSize bytes, seconds long: at the device's opening (0, 0) and
  // after every buffer kept.
  virtual void RecorderProgress(std::int64_t /*fileSize*/, std::int64_t /*seconds*/) {}
  // The recording is over; fileSize is what its file holds now (0 when it is gone).
  virtual void RecorderFinished(std::int64_t /*fileSize*/) {}
  // A failure the user must hear of (code page 1252). It comes inside a device event,
  // which must not wait on the user.
  virtual void RecorderFailed(const std::string& /*text*/) {}
  // The stopped recording's WAV data in wave is to be encoded with recorder.Coder() into
  // the recording's MP3 name path. Answers where the recording is afterwards: path, wave
  // when the export failed, or empty when it is gone. The recorder may be gone when
  // this returns.
  virtual std::string RecorderEncode(Recorder& recorder, const std::string& wave, const std::string& path);
};

class Recorder {
 public:
  enum class State { Stopped, Starting, Recording, Paused, Stopping };

  // The device takes buffers of 22048 bytes, 44100 Hz stereo, until a format is applied.
  Recorder();
  // A recording still running is finished here, so its file is a whole WAV file.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Not owned; nullptr for none.
  void SetListener(RecorderListener* listener) { listener_ = listener ? listener : &silent_; }

  // Sets the device and the coder for WaveFormatoFile. MP3 is refused while the encoder
  // is not loaded: the format becomes WAV with a new name.
  void ApplyRecordingFormat(const RecordingSetup& setup);

  // While no recording runs: keeps the device recording in the format setup gives, so
  // that a start takes the sound from the moment it is pressed. Made again after each
  // recording; the owner calls it when the sound card, source or format may have changed.
  void KeepReady(const RecordingSetup& setup);

  // Resumes a paused recording, or opens the device for a new one with setup. False
  // when nothing happened: a recording is under way, or the device did not open (its
  // reason is in Device().ErrorText()).
  bool StartOrResume(const RecordingSetup& setup);
  // Buffers are dropped until StartOrResume; the device keeps running.
  void Pause();
  // Stops the device at once; the buffers it hands back still reach the file, and its
  // close ends the recording.
  void Stop();

  State CurrentState() const;
  // A recording file is open (from the device's opening until the recording is over).
  bool Active() const { return active_; }
  bool Paused() const { return paused_; }
  // Neither a recording nor a device under way: a new start and settings are possible.
  bool Idle() const { return !awaitingClose_ && !active_; }
  // The device reported opening and has not closed yet.
  bool DeviceOpened() const { return opened_; }
  // The file of the recording under way, or of the last one.
  const std::string& Path() const { return path_; }
  // Where the recording under way is written: Path(), or for MP3 the WAV file beside it.
  const std::string& CapturePath() const { return capture_; }

  TAudioIn& Device() { return device_; }
  TLameCoder& Coder() { return coder_; }
  WaveRecordingFile& File() { return file_; }

  // Encodes the stopped recording's WAV data in wave with Coder() into path; a failure
  // keeps the WAV data and is reported through RecorderFailed. Answers where the
  // recording is now, as RecorderEncode does.
  std::string EncodeToMp3(const std::string& wave, const std::string& path);

  // The device's events.
  void AudioIn1Start();
  bool AudioIn1BufferFilled(unsigned char* buffer, int& size);
  void AudioIn1Stop();

 private:
  void Changed() { listener_->RecorderChanged(*this); }
  // Gives the device the format of the recording format (WAV or MP3).
  void SetDeviceFormat(const RecordingSetup& setup, const std::string& format);

  TAudioIn device_;
  TLameCoder coder_;
  WaveRecordingFile file_;
  RecorderListener silent_;
  RecorderListener* listener_ = &silent_;
  // Gone with the recorder: tells a handler whether its listener destroyed it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  bool awaitingClose_ = false;
  bool opened_ = false;
  bool active_ = false;
  bool paused_ = false;
  // The size limit or a failed write stopped the recording: later buffers are dropped.
  bool stopping_ = false;
  // What the recording under way was started with.
  std::string path_;
  std::string capture_;
  std::string format_;
  std::int64_t sizeLimit_ = 0;
  bool renameExisting_ = false;
  // What KeepReady was last given.
  RecordingSetup ready_;
  bool keepReady_ = false;
};

}  // namespace orvane
