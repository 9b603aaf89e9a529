/*
 * Turns the loaded bridge's voices into list items and picks the item shown first. ReadVoices asks
 * for the count and then for each 1-based voice's language id and name. It builds the caption with
 * VoiceCaption and the flag with FlagIndexOfLanguage. AddSpeechServices fills the lifetime hooks
 * that reach the bridge.
 */
#include "app/speech/VoiceList.h"

#include <algorithm>
#include <cstring>

#include "app/services/MainFrame.h"
#include "app/speech/Flags.h"
#include "app/speech/LanguageNames.h"
#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"

namespace orvane {
namespace {

constexpr std::size_t kInfoBufferSize = 512;

}  // namespace

std::string VoiceCaption(std::int32_t languageId, const std::string& voiceName) {
  const std::string language = languageId != 0 ? LanguageName(languageId) : std::string();
  // For the language "Italiano (Italia)" and an empty voice name, the caption is the language
  // alone.
  if (language.empty() || voiceName.empty()) return language.empty() ? voiceName : language;
  return language + ", " + voiceName;
}

std::vector<VoiceItem> ReadVoices() {
  std::vector<VoiceItem> voices;
  if (!SpeechEngineLoaded()) return voices;
  const std::int32_t count = SpeechEngine.EngineGetVoiceCount();
  // A count of 0 or below gives no items.
  for (std::int32_t i = 1; i <= count; ++i) {
    std::int32_t languageId = 0;
    char unused[kInfoBufferSize] = {};
    char name[kInfoBufferSize] = {};
    SpeechEngine.EngineGetVoiceInfo(i, &languageId, unused, name);
    // A bridge that fills the whole buffer leaves no terminator: read no further.
    const std::string voiceName(name, strnlen(name, kInfoBufferSize));
    voices.push_back({VoiceCaption(languageId, voiceName), FlagIndexOfLanguage(languageId), languageId});
  }
  return voices;
}

int InitialVoiceItem(int savedVoice, int itemCount, int italianItem, int engineVoice) {
  // A saved voice of 3 among 5 items gives item 2; a saved 0 or 6 falls through to the Italian
  // item.
  if (savedVoice >= 1 && savedVoice <= itemCount) return savedVoice - 1;
  if (italianItem >= 0 && italianItem < itemCount) return italianItem;
  if (engineVoice >= 1 && engineVoice <= itemCount) return engineVoice - 1;
  return -1;
}

void AddSpeechServices(LifetimeServices& services) {
  if (!services.fillVoiceList) {
    services.fillVoiceList = [](MainFrame& main) { main.FillVoiceList(); };
    // The warm-up hook is only filled along with the list hook.
    if (!services.warmUpSpeech) services.warmUpSpeech = [] { StartSpeechEngineWarmUp(); };
  }
  if (!services.voiceCount) {
    services.voiceCount = [] {
      // A negative count from the bridge is read as 0.
      return SpeechEngineLoaded() ? std::max<int>(0, SpeechEngine.EngineGetVoiceCount()) : 0;
    };
  }
  if (!services.finaliseSpeech) services.finaliseSpeech = [] { SpeechBinding::Finalize(); };
  if (!services.freeSpeech) services.freeSpeech = [] { FreeSpeechEngine(); };
}

}  // namespace orvane
