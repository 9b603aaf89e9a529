#pragma once
// The speech engine bridge as the program sees it: libOrvane2.so loaded with dlopen and its
// fifteen entry points resolved by name, and a log of the events it delivers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/SpeechBridgeAbi.h"

namespace orvane::speech::testing {

struct Bridge {
  void* handle = nullptr;
  F0Function f0 = nullptr;
  F1Function f1 = nullptr;
  F2Function f2 = nullptr;
  F3Function f3 = nullptr;
  F4Function f4 = nullptr;
  F5Function f5 = nullptr;
  F6Function f6 = nullptr;
  F7Function f7 = nullptr;
  F8Function f8 = nullptr;
  F9Function f9 = nullptr;
  FaFunction fa = nullptr;
  FbFunction fb = nullptr;
  FcFunction fc = nullptr;
  FdFunction fd = nullptr;
  FeFunction fe = nullptr;

  // Loads the library built next to the tests; false with the reason in error.
  bool Load(std::string& error);
  void Unload();

  // Index (from 1) of the first voice with this language id, 0 when none.
  int VoiceWithLanguage(int32_t language_id);
};

struct SpeechEvent {
  enum Kind { kWord, kEnd } kind;
  int32_t offset;  // words only; negative for the paragraph's end
  std::thread::id thread;
  std::chrono::steady_clock::time_point at;
};

// Collects the events of the paragraphs spoken with its context. Thread-safe.
class EventLog {
 public:
  static void OnWord(intptr_t context, int32_t offset);
  static void OnEnd(intptr_t context);
  intptr_t Context() { return reinterpret_cast<intptr_t>(this); }

  EventLog() = default;
  // Waits for a callback still running its hook, so the bridge's thread never runs on a
  // log that is gone.
  ~EventLog();

  // Runs inside each callback, on the bridge's thread, after the event is logged. The
  // waits below return only once the hooks of the events they counted have finished.
  void SetHook(std::function<void(const SpeechEvent&)> hook);

  std::vector<SpeechEvent> Events();
  std::size_t Count();
  // Word offsets in order, the end marker included.
  std::vector<int32_t> Offsets();
  int Ends();
  // Waits until there are at least n events; false on time-out.
  bool WaitForCount(std::size_t n, std::chrono::milliseconds timeout);
  // Waits for n paragraph-end events.
  bool WaitForEnds(int n, std::chrono::milliseconds timeout);

 private:
  void Add(SpeechEvent event);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SpeechEvent> events_;
  std::function<void(const SpeechEvent&)> hook_;
  int hooksRunning_ = 0;
};

// Speaks text with the log's callbacks.
void Speak(const Bridge& bridge, const std::string& text, EventLog& log);

// A paragraph of n Italian words, each of them followed by one blank.
std::string ItalianWords(int n);

}  // namespace orvane::speech::testing
