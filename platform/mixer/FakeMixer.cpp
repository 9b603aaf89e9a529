/*
 * Answers the MixerSystem calls from the public fields. Card calls succeed only for cards -1 to
 * cards-1, source volumes only for ids in sources, and master and own playback only while their
 * flags are set. Setters clamp to 0..65535. A listed source with no entry in volumes reads as 0,
 * since volumes[id] inserts it.
 */
#include "platform/mixer/FakeMixer.h"

#include <algorithm>

namespace orvane::platform {
namespace {
bool Opens(int card, int cards) { return card >= -1 && card < cards; }
bool Lists(const std::vector<MixerSource>& sources, const std::string& id) {
  return std::any_of(sources.begin(), sources.end(), [&](const MixerSource& s) { return s.id == id; });
}
}  // namespace

bool FakeMixerSystem::ListSources(int card, std::vector<MixerSource>& out) {
  // out is emptied first, so a failing card leaves no stale list behind.
  out.clear();
  if (!Opens(card, cards)) return false;
  out = sources;
  return true;
}

std::string FakeMixerSystem::DefaultSource(int card) { return Opens(card, cards) ? default_source : ""; }

bool FakeMixerSystem::GetSourceVolume(int card, const std::string& id, int& volume) {
  if (!Opens(card, cards) || !Lists(sources, id)) return false;
  volume = volumes[id];
  return true;
}

bool FakeMixerSystem::SetSourceVolume(int card, const std::string& id, int volume) {
  if (!Opens(card, cards) || !Lists(sources, id)) return false;
  volumes[id] = std::clamp(volume, 0, 65535);
  return true;
}

bool FakeMixerSystem::GetMasterVolume(int& volume) {
  if (!master_works) return false;
  volume = master;
  return true;
}

bool FakeMixerSystem::SetMasterVolume(int volume) {
  if (!master_works) return false;
  master = std::clamp(volume, 0, 65535);
  return true;
}

bool FakeMixerSystem::GetOwnPlaybackVolume(int& left, int& right) {
  if (!own_playback_works) return false;
  left = own_left;
  right = own_right;
  return true;
}

bool FakeMixerSystem::SetOwnPlaybackVolume(int volume) {
  if (!own_playback_works) return false;
  // Both channels get the same value, so a later get answers left equal to right.
  own_left = own_right = std::clamp(volume, 0, 65535);
  return true;
}

}  // namespace orvane::platform
