#pragma once
// The mixer over a PulseAudio server (see Mixer.h for the source list it gives).
#include "platform/mixer/Mixer.h"

namespace orvane::platform {

class PulseMixerSystem : public MixerSystem {
 public:
  bool ListSources(int card, std::vector<MixerSource>& sources) override;
  std::string DefaultSource(int card) override;
  bool GetSourceVolume(int card, const std::string& id, int& volume) override;
  bool SetSourceVolume(int card, const std::string& id, int volume) override;
  bool GetMasterVolume(int& volume) override;
  bool SetMasterVolume(int volume) override;
  bool GetOwnPlaybackVolume(int& left, int& right) override;
  bool SetOwnPlaybackVolume(int volume) override;
};

}  // namespace orvane::platform
