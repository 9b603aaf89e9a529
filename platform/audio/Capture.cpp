/*
 * Picks the capture system: an installed one, or else a PulseAudio system built on first use and
 * kept for the process. Also remembers, per device number, which source the program chose.
 */
#include "platform/audio/Capture.h"

#include <map>

#include "platform/audio/PulseCapture.h"

namespace orvane::platform {
namespace {
CaptureSystem* installed = nullptr;
std::map<int, std::string>& Sources() {
  static std::map<int, std::string> sources;
  return sources;
}
}  // namespace

CaptureSystem& Capture() {
  if (installed) return *installed;
  static PulseCaptureSystem pulse;
  return pulse;
}

void SetCaptureSystem(CaptureSystem* system) { installed = system; }

void SetCaptureSource(int device, const std::string& source_id) { Sources()[device] = source_id; }

std::string CaptureSource(int device) {
  auto it = Sources().find(device);
  // A device with no choice gives an empty id, meaning its default source.
  return it == Sources().end() ? std::string() : it->second;
}

}  // namespace orvane::platform
