#pragma once
// A speech bridge for tests: fifteen plain functions with the bridge's signatures, put in
// place of the library, with voices the test chooses. It records what the program asked
// and lets the test fire the events of the last paragraph spoken, from a thread of its
// own as the real bridge does. One at a time; it empties SpeechEngine when destroyed.
#include <cstdint>
#include <string>
#include <vector>

#include "app/speech/SpeechBridgeLibrary.h"

namespace orvane::testing {

struct FakeVoice {
  std::int32_t languageId = 0;
  std::string name;  // code page 1252; 512 bytes or more fill the buffer without a terminator
  bool compatible = true;  // false: selecting it answers false
};

class FakeSpeechBridge {
 public:
  // Puts the fake in place; LoadSpeechEngine (and so FillVoiceList) takes it from now on.
  FakeSpeechBridge();
  ~FakeSpeechBridge();
  FakeSpeechBridge(const FakeSpeechBridge&) = delete;
  FakeSpeechBridge& operator=(const FakeSpeechBridge&) = delete;

  // The table the fake answers with: a test may blank entries before loading.
  SpeechEngineTable& Table() { return table_; }
  // Puts Table() in place again after the test changed it.
  void Reinstall();

  std::vector<FakeVoice> voices;
  std::int32_t defaultVoice = 1;  // what EngineGetDefaultVoice answers
  bool stopThrows = false;        // EngineStop raises an exception

  // What the program did.
  int initializeCalls = 0;
  int finalizeCalls = 0;
  int stopCalls = 0;
  int pauseCalls = 0;
  int resumeCalls = 0;
  std::vector<std::int32_t> selected;  // EngineSelectVoice arguments
  std::vector<std::int32_t> speeds;    // EngineSetSpeed arguments
  std::vector<std::string> spoken;     // EngineSpeak texts
  std::int32_t speed = 10;
  std::int32_t volume = 100;

  // The callbacks and contexts of the last EngineSpeak, as the bridge keeps them.
  struct Paragraph {
    EngineParagraphEndCallback paragraphEnd = nullptr;
    std::intptr_t paragraphEndContext = 0;
    EngineWordCallback word = nullptr;
    std::intptr_t wordContext = 0;
  };
  Paragraph LastParagraph() const { return last_; }

  // Fires an event of paragraph p (the last one by default) on a new thread and waits
  // for that thread, as a bridge that reports from its own thread would.
  void FireWord(std::int32_t offset) const { FireWord(last_, offset); }
  void FireParagraphEnd() const { FireParagraphEnd(last_); }
  static void FireWord(const Paragraph& p, std::int32_t offset);
  static void FireParagraphEnd(const Paragraph& p);

 private:
  friend struct FakeEntries;
  SpeechEngineTable table_;
  Paragraph last_;
};

}  // namespace orvane::testing
