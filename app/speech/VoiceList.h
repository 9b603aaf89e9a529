#pragma once
// The main window's voice list: what the bridge's voices look like in voce_cbx and which
// one is chosen at start. The main window's list and speed bar are built on these.
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/LifetimeServices.h"

namespace orvane {

// The language id of the Italian voices.
inline constexpr std::int32_t kItalianLanguageId = 1040;

struct VoiceItem {
  std::string caption;  // code page 1252
  int flag = 0;         // picture index (Flags.h)
  std::int32_t languageId = 0;
};

// The Italian language name, ", " and the voice name. A language without an Italian
// name (id 0, or an id we have no name for) leaves the voice name alone: the bridge names
// each voice after its language ("Chuvash"), so the caption still says the language.
// Neither part is ever empty beside its comma.
std::string VoiceCaption(std::int32_t languageId, const std::string& voiceName);

// The voices of the loaded bridge, in its order (item i is voice i + 1); none when the
// bridge is not loaded.
std::vector<VoiceItem> ReadVoices();

// The 0-based item the list starts on: the saved 1-based IDVoceAttuale when it names an
// item, else the Italian voice's item (italianItem, -1 when there is none), else the
// engine's current voice (1-based); -1 when none of them names one. The program speaks
// Italian: an engine whose own choice follows the desktop's language (English under a
// C locale) must not decide a first start.
int InitialVoiceItem(int savedVoice, int itemCount, int italianItem, int engineVoice);

// Fills the speech hooks of services that are still empty: the voice list, the voice
// count of the start-up work, the bridge's finalisation and its release.
void AddSpeechServices(LifetimeServices& services);

}  // namespace orvane
