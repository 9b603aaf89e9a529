#pragma once
// The recorder's mixer: which recording source of a sound card feeds the recording,
// that source's volume, and the speakers' master volume. One card's mixer is open at a
// time. Volumes run 0..65535. Nothing raises or shows anything: failures answer false,
// 0, an empty source list or no change. Main thread only.
#include <array>
#include <string>

namespace orvane {

// The table holds at most this many sources; a card with more lists only the first.
inline constexpr int kMaxRecordingSources = 32;

struct TRecordingSource {
  std::string Name;    // code page 1252, at most 63 characters
  std::string LineId;  // the mixer layer's id of the source
  bool HasVolume = false;
};

// Opens the mixer of sound card wave_device_id (the setting WaveDeviceID) in place of
// the one open, and lists its recording sources. False only when it does not open.
bool OpenRecordingMixer(int wave_device_id);
// Closes the open mixer and clears the table.
void CloseRecordingMixer();

int RecordingSourceCount();
// Source i of the table (0-based); an empty record outside 0..count-1.
const TRecordingSource& RecordingSource(int index);

// Index of the selected source: the program's own choice when it made one, else the
// source the desktop records from; 0 when none or on failure.
int GetRecordingSource();
// Makes source index the one the recording takes; false for an index outside the table
// or without an open mixer.
bool SelectRecordingSource(int index);

// Volume of the source GetRecordingSource reports; 0 without a volume control.
int GetSourceVolume();
// Sets it (ignored without a volume control); answers true.
bool SetSourceVolume(int volume);

// The speakers' volume; 0 on failure.
int GetMasterVolume();
void SetMasterVolume(int volume);

}  // namespace orvane
