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
};

}  // namespace orvane::platform
