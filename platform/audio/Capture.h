#pragma once
// The audio capture layer: wave-input devices that record PCM into buffers the caller
// queues. A device is opened with a format, the caller queues its buffers, starts it,
// and gets each buffer back once it is full; a reset hands back every queued buffer
// with the bytes it really holds. Opening, each returned buffer and closing reach the
// listener as events on the main thread (see MainThread.h), in that order.
//
// Which source of a device is recorded is the program's own choice (SetCaptureSource,
// made through the mixer layer); a device without a choice records its default source.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::platform {

// Interleaved PCM: 8-bit samples are unsigned, 16-bit ones signed little-endian.
struct PcmFormat {
  int rate = 22050;
  int bits = 16;
  int channels = 1;
};

// Receives the events of one open device, always on the main thread.
class CaptureListener {
 public:
  virtual ~CaptureListener() = default;
  virtual void CaptureOpened() = 0;
  // A queued buffer comes back holding bytes_recorded bytes (the whole buffer unless it
  // came back early: reset, close or a failed device).
  virtual void CaptureBufferDone(unsigned char* data, int bytes_recorded) = 0;
  virtual void CaptureClosed() = 0;
};

// One open device. Main thread only. The buffers stay the caller's: they must live
// until they come back (at the latest with Close).
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Queues a buffer of size bytes; false with a text when the device cannot take it.
  virtual bool AddBuffer(unsigned char* data, int size, std::string& error) = 0;
  // Starts recording into the queued buffers.
  virtual bool Start(std::string& error) = 0;
  // Stops recording and hands back every queued buffer with what it holds.
  virtual void Reset() = 0;
  // Resets, then closes the device; CaptureClosed follows the last returned buffer.
  // The stream object may be destroyed right after.
  virtual void Close() = 0;
  // Bytes the device recorded that no buffer took before a reset, so they were lost.
  // Sound that finds no free buffer waits for the next one.
  virtual std::int64_t LostBytes() const = 0;
};

// A family of capture devices: the sound server, or a fake in tests.
class CaptureSystem {
 public:
  virtual ~CaptureSystem() = default;
  // Names of the wave-input devices, numbered from 0. Empty without a server.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Opens device (-1 = the default device) for the format. The listener's
  // CaptureOpened follows a successful open. nullptr with a text when it fails.
  virtual std::unique_ptr<CaptureStream> Open(int device, const PcmFormat& format,
                                              std::shared_ptr<CaptureListener> listener,
                                              std::string& error) = 0;

  // Keeps device recording in format while no stream of it is open, and hands that
  // recording to the next Open of the same device, source and format, so that what it
  // records begins at its Start. A sound server mixes ahead of what is heard (a null
  // output by up to two seconds) and a recording that connects only when it starts gets
  // none of what was mixed before it came: the first moments of its sound are lost.
  // False when the device cannot record; nothing is kept then. Main thread.
  virtual bool KeepReady(int /*device*/, const PcmFormat& /*format*/) { return false; }
  // Ends what KeepReady keeps.
  virtual void EndReady() {}
  // What KeepReady keeps has brought sound since it began.
  virtual bool ReadyHasSound() { return false; }
};

// The capture system in use: PulseAudio unless a test installed another.
CaptureSystem& Capture();
// Installs a capture system (not owned); nullptr returns to PulseAudio.
void SetCaptureSystem(CaptureSystem* system);

// The source device records from: the id of a mixer source, "" for the default.
void SetCaptureSource(int device, const std::string& source_id);
std::string CaptureSource(int device);

}  // namespace orvane::platform
