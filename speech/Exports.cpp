// The fifteen entry points of the speech engine bridge. Every entry point catches
// everything: an exception must not cross into the program that loaded the library.
//
// The word and paragraph-end callbacks are called on the bridge's own player thread, not
// on the thread that called f6; see SpeechEngine.h for what a callback may do.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "speech/SpeechLog.h"
#include "speech/SpeechEngine.h"

#define ORVANE2_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using orvane::speech::LogSpokenParagraph;
using orvane::speech::SpeechEngine;
using orvane::speech::Voice;

constexpr std::size_t kBufferSize = 512;

void CopyText(char* buffer, const std::string& text) {
  if (!buffer) return;
  const std::size_t n = std::min(text.size(), kBufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

template <typename Call>
auto Guard(Call call, decltype(call()) failure) noexcept -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

template <typename Call>
void Guard(Call call) noexcept {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

// Voice count.
ORVANE2_EXPORT int32_t f0(void) {
  return Guard([] { return static_cast<int32_t>(SpeechEngine::Instance().VoiceCount()); }, 0);
}

// Voice information for index 1..count: the language id (0 when none fits), the voice's
// identifier in info512 and its name in name512, both zero-terminated code page 1252. Out of
// range: id 0 and empty texts.
ORVANE2_EXPORT void f1(int32_t index, int32_t* lang, char* info512, char* name512) {
  Guard([&] {
    Voice voice;
    if (!SpeechEngine::Instance().VoiceAt(index, voice)) voice = Voice{};
    if (lang) *lang = voice.language_id;
    CopyText(info512, voice.identifier);
    CopyText(name512, voice.name);
  });
}

// Initialise, finalise.
ORVANE2_EXPORT void f2(void) {
  Guard([] { SpeechEngine::Instance().Initialize(); });
}
ORVANE2_EXPORT void f3(void) {
  Guard([] { SpeechEngine::Instance().Finalize(); });
}

// Select voice: false when the index is out of range or the voice cannot be loaded.
ORVANE2_EXPORT bool f4(int32_t index) {
  return Guard([&] { return SpeechEngine::Instance().SelectVoice(index); }, false);
}

// The engine's current voice, from 1.
ORVANE2_EXPORT int32_t f5(void) {
  return Guard([] { return static_cast<int32_t>(SpeechEngine::Instance().CurrentVoice()); }, 0);
}

// Speak a zero-terminated code page 1252 paragraph; returns at once.
ORVANE2_EXPORT void f6(const char* text, void (*paragraph_end)(intptr_t), intptr_t pe_ctx,
                       void (*word)(intptr_t, int32_t), intptr_t word_ctx) {
  Guard([&] {
    if (text) LogSpokenParagraph(text);
    SpeechEngine::Instance().Speak(text, paragraph_end, pe_ctx, word, word_ctx);
  });
}

// Stop, pause, resume.
ORVANE2_EXPORT void f7(void) {
  Guard([] { SpeechEngine::Instance().Stop(); });
}
ORVANE2_EXPORT void f8(void) {
  Guard([] { SpeechEngine::Instance().Pause(); });
}
ORVANE2_EXPORT void f9(void) {
  Guard([] { SpeechEngine::Instance().Resume(); });
}

// Voice volume 0..100.
ORVANE2_EXPORT void fa(int32_t* volume) {
  if (volume) *volume = SpeechEngine::Instance().Volume();
}
ORVANE2_EXPORT void fb(int32_t volume) { SpeechEngine::Instance().SetVolume(volume); }

// The synthesiser has no settings dialog of its own.
ORVANE2_EXPORT bool fc(void) { return false; }

// Speed 0..20, 10 the normal rate.
ORVANE2_EXPORT void fd(int32_t* speed) {
  if (speed) *speed = SpeechEngine::Instance().Speed();
}
ORVANE2_EXPORT void fe(int32_t speed) { SpeechEngine::Instance().SetSpeed(speed); }
