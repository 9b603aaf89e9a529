/*
 * Mixer() answers the installed mixer when one is set, else one PulseAudio mixer made on first
 * use.
 */
#include "platform/mixer/Mixer.h"

#include "platform/mixer/PulseMixer.h"

namespace orvane::platform {
namespace {
MixerSystem* installedMixer = nullptr;
}

MixerSystem& Mixer() {
  if (installedMixer) return *installedMixer;
  static PulseMixerSystem pulse;
  return pulse;
}

void SetMixerSystem(MixerSystem* mixer) { installedMixer = mixer; }

}  // namespace orvane::platform
