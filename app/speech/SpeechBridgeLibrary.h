#pragma once
// The program's binding of the speech engine bridge: the library loaded by name
// ("Orvane2.dll", the file libOrvane2.so in the program folder) and its fifteen entry
// points (speech/SpeechBridgeAbi.h) resolved into a table. Voice indexes run from 1 to
// the voice count. Every call into the bridge is made on the main thread, and only while
// SpeechEngineLoaded(); the bridge's two callbacks come on a thread of its own (see
// SpeechBinding.h, which is how readers speak).
#include <cstdint>

#include "platform/loader/Loader.h"
#include "speech/SpeechBridgeAbi.h"

namespace orvane {

using EngineParagraphEndCallback = speech::ParagraphEndCallback;
using EngineWordCallback = speech::WordCallback;

// The bridge's entry points, each named after what it does; the comment gives its export.
struct SpeechEngineTable {
  platform::LibraryHandle Handle = nullptr;  // null while the bridge is not loaded

  speech::F0Function EngineGetVoiceCount = nullptr;  // f0
  // f1: the voice's language id (0: none) and its zero-terminated name; each buffer
  // holds speech::kVoiceTextSize bytes, the first one is not used.
  speech::F1Function EngineGetVoiceInfo = nullptr;
  speech::F2Function EngineInitialize = nullptr;       // f2, right after each load
  speech::F3Function EngineFinalize = nullptr;         // f3
  speech::F4Function EngineSelectVoice = nullptr;      // f4, false: not fully compatible
  speech::F5Function EngineGetDefaultVoice = nullptr;  // f5, the engine's current voice
  speech::F6Function EngineSpeak = nullptr;            // f6: returns at once
  speech::F7Function EngineStop = nullptr;             // f7
  speech::F8Function EnginePause = nullptr;            // f8
  speech::F9Function EngineResume = nullptr;           // f9
  speech::FaFunction EngineGetVolume = nullptr;        // fa, 0..100
  speech::FbFunction EngineSetVolume = nullptr;        // fb, 0..100
  speech::FcFunction EngineShowSettings = nullptr;     // fc, false when it cannot
  speech::FdFunction EngineGetSpeed = nullptr;         // fd, 0..20
  speech::FeFunction EngineSetSpeed = nullptr;         // fe, 0..20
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

// Loads the bridge and runs its initialisation on a thread of its own, so that starting
// the synthesiser (tens of milliseconds: its data and 130 voice files) overlaps the making
// of the windows. LoadSpeechEngine waits for it first; the bridge's initialisation is done
// once, so the program's own EngineInitialize after the load then costs nothing. Call on
// the main thread, once ExeFolder is set; nothing when a test table is in use.
void StartSpeechEngineWarmUp();

// Makes LoadSpeechEngine take the given table, which must have every entry point,
// instead of the library (nullptr: the library again). For tests; the table is copied.
void UseInProcessSpeechEngine(const SpeechEngineTable* table);

}  // namespace orvane
