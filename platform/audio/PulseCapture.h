#pragma once
// Capture from a PulseAudio server. The server is one wave-input device (device 0,
// also the default device -1) whose sources are listed by the mixer layer; the source
// a stream records from is the program's choice made through SetCaptureSource.
#include "platform/audio/Capture.h"

namespace orvane::platform {

class PulseCaptureSystem : public CaptureSystem {
 public:
  std::vector<std::string> DeviceNames() override;
  std::unique_ptr<CaptureStream> Open(int device, const PcmFormat& format,
                                      std::shared_ptr<CaptureListener> listener,
                                      std::string& error) override;
  bool KeepReady(int device, const PcmFormat& format) override;
  void EndReady() override;
  bool ReadyHasSound() override;
  ~PulseCaptureSystem() override;

  class Stream;
  // A recording's stream that still runs as it closes: kept ready for the next.
  void Keep(std::unique_ptr<Stream> stream);

 private:
  bool ReadyFor(const std::string& source, const PcmFormat& format) const;

  std::unique_ptr<Stream> ready_;
};

}  // namespace orvane::platform
