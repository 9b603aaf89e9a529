#pragma once
// The mixer layer: the recording sources of a sound card with their volumes, and the
// master volume of the speakers. Volumes are 0..65535. Main thread only; every call
// answers at once or after a bounded wait, never raises.
//
// On PulseAudio the card is the server (card 0, also -1). Its sources are the real
// inputs first, then the monitor of each output ("what the card plays"); a monitor is
// named "Mix wave (<output>)" so that the recorder's rule for the playback mix finds
// it, and the monitor of the default output comes last, as that rule takes the last
// match. Which source the program records from is its own choice (SetCaptureSource in
// the capture layer); the desktop's default source is only read, never changed.
#include <string>
#include <vector>

namespace orvane::platform {

struct MixerSource {
  std::string id;    // the server's name of the source
  std::string name;  // what the user sees, UTF-8
  bool has_volume = true;
};

class MixerSystem {
 public:
  virtual ~MixerSystem() = default;
  // The card's sources in the order above; false when the card has no mixer or no
  // server answers.
  virtual bool ListSources(int card, std::vector<MixerSource>& sources) = 0;
  // The source the desktop records from by default; "" when unknown.
  virtual std::string DefaultSource(int card) = 0;
  virtual bool GetSourceVolume(int card, const std::string& id, int& volume) = 0;
  virtual bool SetSourceVolume(int card, const std::string& id, int volume) = 0;
  // The default output's volume.
  virtual bool GetMasterVolume(int& volume) = 0;
  virtual bool SetMasterVolume(int volume) = 0;
  // This process's own playback (its streams in the server, found by their process id):
  // the volume of its left and right channel (a one-channel stream gives the same value
  // twice). With no stream of ours playing, the volume the next one will get when the
  // program set one, else false. False too when no server answers.
  virtual bool GetOwnPlaybackVolume(int& left, int& right) = 0;
  // Sets every channel of every stream of this process to volume, and gives it to the
  // streams the process opens later (speech opens one per paragraph). False when no
  // server answers.
  virtual bool SetOwnPlaybackVolume(int volume) = 0;
};

// The mixer in use: PulseAudio unless a test installed another.
MixerSystem& Mixer();
// Installs a mixer (not owned); nullptr returns to PulseAudio.
void SetMixerSystem(MixerSystem* mixer);

}  // namespace orvane::platform
