#pragma once
// The fifteen entry points of libOrvane2.so, the speech engine bridge, shared by the
// library and by the program that loads it. Each is a C function exported under the name
// its type carries (F0Function is "f0"). Voice indexes run from 1 to the voice count;
// texts are zero-terminated code page 1252, owned by the caller.
//
//   f0  voice count
//   f1  voice information: language id (0: none), identifier and name, each text buffer
//       kVoiceTextSize bytes; out of range: id 0 and empty texts
//   f2  initialise (right after each load)       f3  finalise
//   f4  select a voice (false: out of range or not loadable)
//   f5  the voice in use, from 1 (0: none)
//   f6  speak a paragraph; returns at once, the callbacks follow on the bridge's thread
//   f7  stop       f8  pause       f9  resume
//   fa  get the volume, 0..100         fb  set it
//   fc  show the engine's settings (false when it has none)
//   fd  get the speed, 0..20 (10 normal)  fe  set it
#include <cstddef>
#include <cstdint>

namespace orvane::speech {

// The callbacks f6 takes: plain functions getting their context value first and, for a
// word, the word's 0-based offset in the paragraph text (below 0: the paragraph's end).
// Called on the bridge's own thread, never on the caller's.
using ParagraphEndCallback = void (*)(std::intptr_t context);
using WordCallback = void (*)(std::intptr_t context, std::int32_t offset);

// Bytes of each text buffer f1 fills, the terminating zero included.
inline constexpr std::size_t kVoiceTextSize = 512;

using F0Function = std::int32_t (*)();
using F1Function = void (*)(std::int32_t index, std::int32_t* languageId, char* info, char* name);
using F2Function = void (*)();
using F3Function = void (*)();
using F4Function = bool (*)(std::int32_t index);
using F5Function = std::int32_t (*)();
using F6Function = void (*)(const char* text, ParagraphEndCallback paragraphEnd, std::intptr_t paragraphEndContext,
                            WordCallback word, std::intptr_t wordContext);
using F7Function = void (*)();
using F8Function = void (*)();
using F9Function = void (*)();
using FaFunction = void (*)(std::int32_t* volume);
using FbFunction = void (*)(std::int32_t volume);
using FcFunction = bool (*)();
using FdFunction = void (*)(std::int32_t* speed);
using FeFunction = void (*)(std::int32_t speed);

}  // namespace orvane::speech
