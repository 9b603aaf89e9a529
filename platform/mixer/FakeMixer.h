#pragma once
// A mixer for tests: sources and volumes held in memory, failures scripted.
#include <map>

#include "platform/mixer/Mixer.h"

namespace orvane::platform {

class FakeMixerSystem : public MixerSystem {
 public:
  bool ListSources(int card, std::vector<MixerSource>& out) override;
  std::string DefaultSource(int card) override;
  bool GetSourceVolume(int card, const std::string& id, int& volume) override;
  bool SetSourceVolume(int card, const std::string& id, int volume) override;
  bool GetMasterVolume(int& volume) override;
  bool SetMasterVolume(int volume) override;
  bool GetOwnPlaybackVolume(int& left, int& right) override;
  bool SetOwnPlaybackVolume(int volume) override;

  int cards = 1;  // cards 0..cards-1 (and -1) open
  std::vector<MixerSource> sources;
  std::string default_source;
  std::map<std::string, int> volumes;  // by source id
  int master = 0;
  bool master_works = true;
  int own_left = 0, own_right = 0;  // this process's playback, per channel
  bool own_playback_works = true;
};

}  // namespace orvane::platform
