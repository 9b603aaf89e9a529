#include "app/speech/SpeechBridgeLibrary.h"

#include <optional>
#include <thread>
#include <utility>

#include "common/Globals.h"
#include "speech/SpeechBridgeAbi.h"

namespace orvane {

SpeechEngineTable SpeechEngine;
bool VoiceNotFullyCompatible = false;

namespace {

// The stand-in a test has put in place of the library, if any.
std::optional<SpeechEngineTable> inProcessTable;
// Whether SpeechEngine.Handle is the stand-in's mark rather than a library to free.
bool loadedInProcess = false;

// The handle a stand-in table is known by: never a library, never null.
platform::LibraryHandle InProcessHandle() { return &inProcessTable; }

bool HasEveryEntry(const SpeechEngineTable& t) {
  return t.EngineGetVoiceCount && t.EngineGetVoiceInfo && t.EngineInitialize && t.EngineFinalize &&
         t.EngineSelectVoice && t.EngineGetDefaultVoice && t.EngineSpeak && t.EngineStop && t.EnginePause &&
         t.EngineResume && t.EngineGetVolume && t.EngineSetVolume && t.EngineShowSettings && t.EngineGetSpeed &&
         t.EngineSetSpeed;
}

template <typename Function>
void Resolve(platform::LibraryHandle library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(platform::ResolveEntry(library, name));
}

SpeechEngineTable ResolveAll(platform::LibraryHandle library) {
  SpeechEngineTable t;
  t.Handle = library;
  Resolve(library, "f0", t.EngineGetVoiceCount);
  Resolve(library, "f1", t.EngineGetVoiceInfo);
  Resolve(library, "f2", t.EngineInitialize);
  Resolve(library, "f3", t.EngineFinalize);
  Resolve(library, "f4", t.EngineSelectVoice);
  Resolve(library, "f5", t.EngineGetDefaultVoice);
  Resolve(library, "f6", t.EngineSpeak);
  Resolve(library, "f7", t.EngineStop);
  Resolve(library, "f8", t.EnginePause);
  Resolve(library, "f9", t.EngineResume);
  Resolve(library, "fa", t.EngineGetVolume);
  Resolve(library, "fb", t.EngineSetVolume);
  Resolve(library, "fc", t.EngineShowSettings);
  Resolve(library, "fd", t.EngineGetSpeed);
  Resolve(library, "fe", t.EngineSetSpeed);
  return t;
}

// The warm-up thread and the reference it took on the library, kept until the program's
// own load has one.
std::jthread warmUp;  // joined at the latest when the program ends
platform::LibraryHandle warmUpHandle = nullptr;

void FinishWarmUp() {
  if (warmUp.joinable()) warmUp.join();
}

}  // namespace

void StartSpeechEngineWarmUp() {
  if (inProcessTable || warmUp.joinable() || warmUpHandle) return;
  warmUp = std::jthread([folder = ExeFolder] {
    platform::LibraryHandle library = platform::LoadLibrary(folder, "Orvane2.dll");
    if (!library) return;
    if (auto initialize = reinterpret_cast<speech::F2Function>(platform::ResolveEntry(library, "f2"))) initialize();
    warmUpHandle = library;
  });
}

platform::LibraryHandle LoadSpeechEngine() {
  FinishWarmUp();
  SpeechEngineTable loaded;
  bool inProcess = false;
  if (inProcessTable) {
    loaded = *inProcessTable;
    loaded.Handle = InProcessHandle();
    inProcess = true;
  } else {
    platform::LibraryHandle library = platform::LoadLibrary(ExeFolder, "Orvane2.dll");
    if (!library) return nullptr;
    loaded = ResolveAll(library);
  }
  if (!HasEveryEntry(loaded)) {
    if (!inProcess) platform::FreeLibrary(loaded.Handle);
    return nullptr;
  }
  // Loading the same file again only raised its reference count: letting the old handle
  // go keeps one reference, which FreeSpeechEngine releases.
  if (SpeechEngine.Handle && !loadedInProcess) platform::FreeLibrary(SpeechEngine.Handle);
  SpeechEngine = loaded;
  loadedInProcess = inProcess;
  // The program's load holds the library now; the warm-up's reference goes.
  platform::FreeLibrary(std::exchange(warmUpHandle, nullptr));
  return SpeechEngine.Handle;
}

void FreeSpeechEngine() {
  FinishWarmUp();
  platform::FreeLibrary(std::exchange(warmUpHandle, nullptr));
  if (!SpeechEngine.Handle) return;
  if (!loadedInProcess) platform::FreeLibrary(SpeechEngine.Handle);
  SpeechEngine = SpeechEngineTable();
  loadedInProcess = false;
}

void UseInProcessSpeechEngine(const SpeechEngineTable* table) {
  if (table)
    inProcessTable = *table;
  else
    inProcessTable.reset();
}

}  // namespace orvane
