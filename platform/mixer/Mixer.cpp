#include "platform/mixer/Mixer.h"

#include "platform/mixer/PulseMixer.h"

namespace orvane::platform {
namespace {
MixerSystem* installed = nullptr;
}

MixerSystem& Mixer() {
  if (installed) return *installed;
  static PulseMixerSystem pulse;
  return pulse;
}

void SetMixerSystem(MixerSystem* mixer) { installed = mixer; }

}  // namespace orvane::platform
