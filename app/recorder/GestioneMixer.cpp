/*
 * Keeps one program-wide table of one sound card's recording sources in a function-local static.
 * OpenRecordingMixer fills the table and CloseRecordingMixer empties it. Every other function
 * reads the table and passes the stored card number and a source's LineId to the platform mixer
 * and capture calls. The volume functions act on the source GetRecordingSource picks, so they
 * depend on the selection made before them.
 */
#include "app/recorder/GestioneMixer.h"

#include <algorithm>
#include <vector>

#include "platform/audio/Capture.h"
#include "platform/mixer/Mixer.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// The name field of a source holds 63 characters and a terminating zero.
constexpr std::size_t kMaxNameLength = 63;

// Entries past source_count hold default records, because every open starts from a reset state.
struct MixerState {
  bool open = false;
  int card = -1;
  int source_count = 0;
  std::array<TRecordingSource, kMaxRecordingSources> sources;
};

MixerState& State() {
  static MixerState state;
  return state;
}

// Shared empty record for indexes outside the table, so callers always get a valid reference.
const TRecordingSource& NoSource() {
  static const TRecordingSource none;
  return none;
}

}  // namespace

bool OpenRecordingMixer(int wave_device_id) {
  // The state is reset before listing, so a failed ListSources leaves open false and an empty
  // table.
  CloseRecordingMixer();
  MixerState& m = State();
  std::vector<platform::MixerSource> listed;
  if (!platform::Mixer().ListSources(wave_device_id, listed)) return false;
  m.open = true;
  m.card = wave_device_id;
  // A card listing 40 sources keeps the first 32.
  const std::size_t n = std::min<std::size_t>(listed.size(), kMaxRecordingSources);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = Utf8ToCp1252(listed[i].name);
    // Code page 1252 uses one byte per character, so the byte cut is also the 63-character cut.
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    m.sources[i] = {name, listed[i].id, listed[i].has_volume};
  }
  m.source_count = static_cast<int>(n);
  return true;
}

void CloseRecordingMixer() { State() = MixerState(); }

int RecordingSourceCount() { return State().source_count; }

const TRecordingSource& RecordingSource(int index) {
  const MixerState& m = State();
  if (index < 0 || index >= m.source_count) return NoSource();
  return m.sources[static_cast<std::size_t>(index)];
}

int GetRecordingSource() {
  const MixerState& m = State();
  // 0 is also a valid index, so callers cannot tell "first source" from "none".
  if (!m.open || m.source_count == 0) return 0;
  std::string chosen = platform::CaptureSource(m.card);
  if (chosen.empty()) chosen = platform::Mixer().DefaultSource(m.card);
  if (chosen.empty()) return 0;
  // The last matching entry, as the selector reports the last item that is on.
  for (int i = m.source_count - 1; i >= 0; --i)
    if (m.sources[static_cast<std::size_t>(i)].LineId == chosen) return i;
  return 0;
}

bool SelectRecordingSource(int index) {
  const MixerState& m = State();
  if (!m.open || index < 0 || index >= m.source_count) return false;
  platform::SetCaptureSource(m.card, m.sources[static_cast<std::size_t>(index)].LineId);
  return true;
}

int GetSourceVolume() {
  const MixerState& m = State();
  if (!m.open || m.source_count == 0) return 0;
  // When no entry matches, GetRecordingSource answers 0, so the first source's volume is read.
  const TRecordingSource& s = m.sources[static_cast<std::size_t>(GetRecordingSource())];
  int volume = 0;
  if (!s.HasVolume || !platform::Mixer().GetSourceVolume(m.card, s.LineId, volume)) return 0;
  return std::clamp(volume, 0, 65535);
}

bool SetSourceVolume(int volume) {
  const MixerState& m = State();
  // Answers true even without an open mixer, matching the header's promise.
  if (!m.open || m.source_count == 0) return true;
  const TRecordingSource& s = m.sources[static_cast<std::size_t>(GetRecordingSource())];
  if (s.HasVolume) platform::Mixer().SetSourceVolume(m.card, s.LineId, std::clamp(volume, 0, 65535));
  return true;
}

// Does not use the table and works whether or not a card's mixer is open.
int GetMasterVolume() {
  int volume = 0;
  if (!platform::Mixer().GetMasterVolume(volume)) return 0;
  return std::clamp(volume, 0, 65535);
}

void SetMasterVolume(int volume) { platform::Mixer().SetMasterVolume(std::clamp(volume, 0, 65535)); }

}  // namespace orvane
