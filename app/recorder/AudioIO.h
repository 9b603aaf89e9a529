#pragma once
// The recorder's capture component. TAudioIO holds the PCM format and up to four
// capture buffers, allocated once and reused; TAudioIn records from a wave-input
// device of the capture layer into them; TCallBackWinIn receives the device's events
// (opened, buffer filled, closed), which arrive on the main thread, and passes them to
// its TAudioIn. Failures leave a text in ErrorText() and answer false; nothing raises.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Capture.h"

namespace orvane {

class TAudioIO {
 public:
  using TNotifyEvent = std::function<void(TAudioIO& sender)>;

  TAudioIO();
  virtual ~TAudioIO();
  TAudioIO(const TAudioIO&) = delete;
  TAudioIO& operator=(const TAudioIO&) = delete;

  // Requested bytes per buffer, at least 512; the buffers are made again on each set.
  int BufferSize() const { return requested_size_; }
  void SetBufferSize(int value);
  // The most sound one buffer may hold, in milliseconds; 0 (the default) sets no bound.
  // Shorter buffers are handed on sooner: what a buffer holds reaches its listener only
  // once the buffer is full, whatever the format makes of the requested bytes.
  int MaxBufferMilliseconds() const { return max_buffer_ms_; }
  void SetMaxBufferMilliseconds(int value);
  // 2 to 4.
  int NumBuffers() const { return num_buffers_; }
  void SetNumBuffers(int value);
  int FrameRate() const { return format_.rate; }
  void SetFrameRate(int value);
  bool Stereo() const { return format_.channels == 2; }
  void SetStereo(bool value);
  // 8 or 16 bits per sample.
  int Quantization() const { return format_.bits; }
  void SetQuantization(int value);
  // Device number; -1 is the default device.
  int WaveDevice() const { return wave_device_; }
  void SetWaveDevice(int value) { wave_device_ = value; }

  // Run on the main thread when the device has opened and when it has closed; every
  // OnStart is followed by an OnStop.
  TNotifyEvent OnStart;
  TNotifyEvent OnStop;

  const platform::PcmFormat& Format() const { return format_; }
  int BlockAlign() const { return block_align_; }
  std::int64_t BytesPerSecond() const { return bytes_per_second_; }
  // The requested size, within MaxBufferMilliseconds, rounded down to whole sample frames
  // (one at least): what each buffer carries.
  int EffectiveBufferSize() const { return effective_size_; }
  const std::string& ErrorText() const { return error_; }

  bool IsRecording() const { return recording_; }
  bool IsActive() const { return active_; }
  int ProcessedBuffers() const { return processed_count_; }
  int QueuedBuffers() const { return queued_count_; }
  int FilledBuffers() const { return filled_count_; }

  // Stops at once.
  virtual void StopNow();
  // Stops handing buffers on; the device closes once the queued ones are back.
  virtual void StopWhenDone();

 protected:
  // True while a device may write into the buffers; they are then made again only once
  // it has let go of them (ReallocatePending).
  virtual bool BuffersInUse() const { return false; }
  void ReallocatePending();
  void RecomputeFormat();
  bool AllocateBuffers();
  void FreeBuffers();
  unsigned char* Buffer(int index) const { return buffers_[static_cast<std::size_t>(index)].get(); }
  // Bytes a queued buffer may take: the effective size, never more than was allocated.
  int QueueSize() const { return effective_size_ < allocated_size_ ? effective_size_ : allocated_size_; }

  int effective_size_ = 0;
  int requested_size_ = 8192;
  int max_buffer_ms_ = 0;
  int num_buffers_ = 4;
  platform::PcmFormat format_;
  int block_align_ = 2;
  std::int64_t bytes_per_second_ = 0;
  int wave_device_ = -1;
  std::array<std::unique_ptr<unsigned char[]>, 4> buffers_;
  int allocated_size_ = 0;
  std::string error_;
  bool recording_ = false;
  int processed_count_ = 0;
  int queued_count_ = 0;
  int filled_count_ = 0;
  bool active_ = false;
  bool reallocate_pending_ = false;
};

class TAudioIn;

// The device's events for one open of a TAudioIn. A new one is made for every open, so
// events of a device closed since are told apart from those of the current one.
class TCallBackWinIn : public platform::CaptureListener {
 public:
  explicit TCallBackWinIn(TAudioIn* owner) : owner_(owner) {}
  // The owner is going away: later events are dropped.
  void Release() { owner_ = nullptr; }

  void CaptureOpened() override;
  void CaptureBufferDone(unsigned char* data, int bytes_recorded) override;
  void CaptureClosed() override;

 private:
  TAudioIn* owner_;
};

class TAudioIn : public TAudioIO {
 public:
  // Gets each filled buffer and its size (which the handler may change); answers true
  // to go on recording.
  using TBufferEvent = std::function<bool(unsigned char* Buffer, int& Size)>;

  TAudioIn() = default;
  ~TAudioIn() override;

  TBufferEvent OnBufferFilled;

  // Opens the device and starts recording into the buffers.
  bool Start();
  // While the device is closed: keeps it recording in the current format, so that the
  // next Start takes the sound from that moment on (see platform::CaptureSystem::KeepReady).
  bool KeepReady();
  void EndReady();
  // Stops at once: the device hands back its buffers with what they hold, which still
  // reach OnBufferFilled (the end of the recording), then the device closes.
  void StopNow() override;
  // Stops handing buffers on; they come back unheard and the device closes after the
  // last one.
  void StopWhenDone() override;

  bool IsOpen() const { return open_; }
  // Bytes the device recorded while it had no free buffer (lost), for the open device.
  std::int64_t LostBytes() const { return device_ ? device_->LostBytes() : 0; }

 protected:
  bool BuffersInUse() const override { return open_; }
  virtual bool BufferFilled(unsigned char* buffer, int& size);
  virtual void Close();
  virtual bool Open();

 private:
  friend class TCallBackWinIn;
  bool StartDevice();
  bool QueueBuffer(unsigned char* buffer);
  void DeviceOpened();
  void DeviceBufferDone(TCallBackWinIn* from, unsigned char* data, int bytes_recorded);
  void DeviceClosed();

  std::unique_ptr<platform::CaptureStream> device_;
  bool open_ = false;
  // After StopNow: buffers still coming back carry the end of the recording.
  bool flushing_ = false;
  std::shared_ptr<TCallBackWinIn> window_;
  // Listeners of earlier opens whose last events may still be on their way.
  std::vector<std::shared_ptr<TCallBackWinIn>> old_windows_;
};

}  // namespace orvane
