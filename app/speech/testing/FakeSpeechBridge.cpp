/*
 * Backs each entry of the bridge's function table with a static FakeEntries function that reads
 * and records state on the one live FakeSpeechBridge. The table holds plain function pointers with
 * no object argument, so the entries reach the fake through a file-level pointer. The constructor
 * points that pointer at itself, fills the table and installs it. The destructor frees the engine,
 * uninstalls the table and clears the pointer. Speak only stores the callbacks; FireWord and
 * FireParagraphEnd call them later.
 */
#include "app/speech/testing/FakeSpeechBridge.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orvane::testing {
namespace {
// The fake every FakeEntries function works on, set by the constructor and cleared by the
// destructor. Entries may only be called while a fake exists, and a second fake would take this
// over from the first.
FakeSpeechBridge* current = nullptr;
// Size assumed for both caller buffers of GetVoiceInfo.
constexpr std::size_t kBuffer = 512;
}  // namespace

struct FakeEntries {
  static std::int32_t GetVoiceCount() { return static_cast<std::int32_t>(current->voices.size()); }
  // Indices are 1-based: index 1 reads voices[0], and an index out of range leaves all three
  // outputs untouched.
  static void GetVoiceInfo(std::int32_t index, std::int32_t* languageId, char* unused, char* name) {
    if (index < 1 || index > GetVoiceCount()) return;
    const FakeVoice& v = current->voices[static_cast<std::size_t>(index - 1)];
    *languageId = v.languageId;
    std::memset(unused, 'x', kBuffer);  // the program must not care
    // A 600-byte name copies only 512 bytes and writes no terminator, so the caller gets exactly a
    // full buffer.
    const std::size_t n = std::min(v.name.size(), kBuffer);
    std::memcpy(name, v.name.data(), n);
    if (n < kBuffer) name[n] = '\0';
  }
  static void Initialize() { ++current->initializeCalls; }
  static void Finalize() { ++current->finalizeCalls; }
  static bool SelectVoice(std::int32_t index) {
    // The argument is recorded before the range check, so tests also see refused and out-of-range
    // selections.
    current->selected.push_back(index);
    if (index < 1 || index > GetVoiceCount()) return false;
    return current->voices[static_cast<std::size_t>(index - 1)].compatible;
  }
  static std::int32_t GetDefaultVoice() { return current->defaultVoice; }
  static void Speak(const char* text, EngineParagraphEndCallback paragraphEnd, std::intptr_t peContext,
                    EngineWordCallback word, std::intptr_t wordContext) {
    current->spoken.emplace_back(text);
    // This overwrites the previous paragraph's callbacks; older ones survive only in copies a test
    // took with LastParagraph.
    current->last_ = {paragraphEnd, peContext, word, wordContext};
  }
  static void Stop() {
    // The count rises before the throw, so a stop that fails is still counted.
    ++current->stopCalls;
    if (current->stopThrows) throw std::runtime_error("the engine failed to stop");
  }
  static void Pause() { ++current->pauseCalls; }
  static void Resume() { ++current->resumeCalls; }
  static void GetVolume(std::int32_t* v) { *v = current->volume; }
  static void SetVolume(std::int32_t v) { current->volume = v; }
  static bool ShowSettings() { return false; }
  static void GetSpeed(std::int32_t* s) { *s = current->speed; }
  static void SetSpeed(std::int32_t s) {
    current->speed = s;
    current->speeds.push_back(s);
  }
};

FakeSpeechBridge::FakeSpeechBridge() {
  current = this;
  table_.EngineGetVoiceCount = &FakeEntries::GetVoiceCount;
  table_.EngineGetVoiceInfo = &FakeEntries::GetVoiceInfo;
  table_.EngineInitialize = &FakeEntries::Initialize;
  table_.EngineFinalize = &FakeEntries::Finalize;
  table_.EngineSelectVoice = &FakeEntries::SelectVoice;
  table_.EngineGetDefaultVoice = &FakeEntries::GetDefaultVoice;
  table_.EngineSpeak = &FakeEntries::Speak;
  table_.EngineStop = &FakeEntries::Stop;
  table_.EnginePause = &FakeEntries::Pause;
  table_.EngineResume = &FakeEntries::Resume;
  table_.EngineGetVolume = &FakeEntries::GetVolume;
  table_.EngineSetVolume = &FakeEntries::SetVolume;
  table_.EngineShowSettings = &FakeEntries::ShowSettings;
  table_.EngineGetSpeed = &FakeEntries::GetSpeed;
  table_.EngineSetSpeed = &FakeEntries::SetSpeed;
  Reinstall();
}

FakeSpeechBridge::~FakeSpeechBridge() {
  FreeSpeechEngine();
  UseInProcessSpeechEngine(nullptr);
  current = nullptr;
}

void FakeSpeechBridge::Reinstall() { UseInProcessSpeechEngine(&table_); }

void FakeSpeechBridge::FireWord(const Paragraph& p, std::int32_t offset) {
  // The thread gets its own copy of p. Join makes this return only after the callback ran, yet the
  // callback itself runs off the caller's thread.
  std::thread([p, offset] { p.word(p.wordContext, offset); }).join();
}

void FakeSpeechBridge::FireParagraphEnd(const Paragraph& p) {
  std::thread([p] { p.paragraphEnd(p.paragraphEndContext); }).join();
}

}  // namespace orvane::testing
