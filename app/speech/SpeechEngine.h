#pragma once
// The speech engine bridge: a library loaded by name ("Orvane2.dll", the file
// libOrvane2.so in the program folder) that the program drives through fifteen entry
// points. Voice indexes run from 1 to the voice count. Every call into the bridge is made
// on the main thread, and only while SpeechEngineLoaded(); the bridge's two callbacks come
// on a thread of its own (see SpeechBinding.h, which is how readers speak).
#include <cstdint>

#include "platform/loader/Loader.h"

namespace orvane {

// The callbacks EngineSpeak takes: plain functions getting their context value first and,
// for a word, the word's 0-based offset in the paragraph text (below 0: the paragraph's end).
using EngineParagraphEndCallback = void (*)(std::intptr_t context);
using EngineWordCallback = void (*)(std::intptr_t context, std::int32_t offset);

// The bridge's entry points, each named after what it does; the comment gives its export.
struct SpeechEngineTable {
  platform::LibraryHandle Handle = nullptr;  // null while the bridge is not loaded

  std::int32_t (*EngineGetVoiceCount)() = nullptr;  // f0
  // f1: the voice's language id (0: none) and its zero-terminated name; each buffer
  // holds 512 bytes, the first one is not used.
  void (*EngineGetVoiceInfo)(std::int32_t index, std::int32_t* languageId, char* unused512,
                             char* name512) = nullptr;
  void (*EngineInitialize)() = nullptr;                     // f2, right after each load
  void (*EngineFinalize)() = nullptr;                       // f3
  bool (*EngineSelectVoice)(std::int32_t index) = nullptr;  // f4, false: not fully compatible
  std::int32_t (*EngineGetDefaultVoice)() = nullptr;        // f5, the engine's current voice
  // f6: returns at once; the callbacks follow on the bridge's thread.
  void (*EngineSpeak)(const char* text, EngineParagraphEndCallback paragraphEnd, std::intptr_t paragraphEndContext,
                      EngineWordCallback word, std::intptr_t wordContext) = nullptr;
  void (*EngineStop)() = nullptr;                         // f7
  void (*EnginePause)() = nullptr;                        // f8
  void (*EngineResume)() = nullptr;                       // f9
  void (*EngineGetVolume)(std::int32_t* volume) = nullptr;  // fa, 0..100
  void (*EngineSetVolume)(std::int32_t volume) = nullptr;   // fb, 0..100
  bool (*EngineShowSettings)() = nullptr;                 // fc, false when it cannot
  void (*EngineGetSpeed)(std::int32_t* speed) = nullptr;  // fd, 0..20
  void (*EngineSetSpeed)(std::int32_t speed) = nullptr;   // fe, 0..20
};

// The bridge as loaded now. Main thread only.
extern SpeechEngineTable SpeechEngine;

// True after the bridge refused to select the chosen voice, false after it accepted
// one; while set the readers watch for a paragraph end that never comes.
extern bool VoiceNotFullyCompatible;

inline bool SpeechEngineLoaded() { return SpeechEngine.Handle != nullptr; }

// Loads the bridge and resolves its fifteen entry points into SpeechEngine. Answers the
// handle, or nullptr when the library cannot be loaded or lacks any of the fifteen (it
// is then let go again and SpeechEngine stays as it was, so that no missing entry can
// ever be called). A bridge loaded before is released once the new load has succeeded.
platform::LibraryHandle LoadSpeechEngine();

// Lets the bridge go and empties SpeechEngine. Nothing when it is not loaded.
void FreeSpeechEngine();

// Makes LoadSpeechEngine take the given table, which must have every entry point,
// instead of the library (nullptr: the library again). For tests; the table is copied.
void UseInProcessSpeechEngine(const SpeechEngineTable* table);

}  // namespace orvane
