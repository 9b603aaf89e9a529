#pragma once
// A capture system for tests: nothing is recorded until the test calls Produce, which
// fills the queued buffers with a known byte pattern and hands them back through the
// main-thread queue exactly as the sound server's streams do. Failures are scripted.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Capture.h"

namespace orvane::platform {

class FakeCaptureStream;

class FakeCaptureSystem : public CaptureSystem {
 public:
  // Byte number n of everything the fake ever records; tests check continuity with it.
  static unsigned char PatternByte(std::int64_t n) { return static_cast<unsigned char>((n * 7 + n / 251) & 0xFF); }

  std::vector<std::string> DeviceNames() override { return devices; }
  std::unique_ptr<CaptureStream> Open(int device, const PcmFormat& format,
                                      std::shared_ptr<CaptureListener> listener,
                                      std::string& error) override;

  // Records n bytes into the open stream's queued buffers; bytes with no queued buffer
  // are lost. Full buffers come back in order.
  void Produce(std::int64_t n);
  // The device goes away: queued buffers come back with what they hold and no buffer
  // is accepted any more.
  void FailDevice();

  bool IsOpen() const { return current_ != nullptr; }
  int QueuedBuffers() const;

  // Script.
  std::vector<std::string> devices{"Fake card"};
  std::string open_error;   // Open fails with this text
  std::string start_error;  // Start fails with this text
  int add_buffer_limit = -1;  // AddBuffer fails once this many buffers were accepted

  // Observations.
  int opened_device = -2;
  std::string opened_source;
  PcmFormat opened_format;
  int opens = 0;
  int closes = 0;
  int buffers_added = 0;
  std::int64_t produced = 0;

 private:
  friend class FakeCaptureStream;
  FakeCaptureStream* current_ = nullptr;
};

}  // namespace orvane::platform
