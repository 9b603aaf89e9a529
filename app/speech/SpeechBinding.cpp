#include "app/speech/SpeechBinding.h"

#include <QCoreApplication>
#include <QObject>
#include <mutex>

#include "app/speech/SpeechBridgeLibrary.h"

namespace orvane {
namespace {

// Lives on the main thread as a child of the application object; the bridge's thread
// posts calls to it. Qt drops calls still queued for it when it is destroyed.
class SpeechEventTarget : public QObject {
 public:
  using QObject::QObject;
  ~SpeechEventTarget() override;
};

// Guards target against the application object going away while the bridge's thread
// posts to it.
std::mutex targetMutex;
SpeechEventTarget* target = nullptr;

SpeechEventTarget::~SpeechEventTarget() {
  std::lock_guard lock(targetMutex);
  if (target == this) target = nullptr;
}

// Main-thread state.
std::intptr_t generation = 1;
SpeechReceiver receiver;

// Makes the target when there is none yet; false without an application object.
bool EnsureTarget() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  std::lock_guard lock(targetMutex);
  if (!target) target = new SpeechEventTarget(app);
  return true;
}

void DeliverWord(std::intptr_t tag, std::int32_t offset) {
  if (tag != generation || !receiver.owner || !receiver.word) return;
  // A handler may start the next paragraph, which replaces receiver.
  const auto handler = receiver.word;
  handler(offset);
}

void DeliverParagraphEnd(std::intptr_t tag) {
  if (tag != generation || !receiver.owner || !receiver.paragraphEnd) return;
  const auto handler = receiver.paragraphEnd;
  handler();
}

// The functions the bridge calls, on its own thread: they only post.
void WordTrampoline(std::intptr_t context, std::int32_t offset) {
  std::lock_guard lock(targetMutex);
  if (!target) return;
  QMetaObject::invokeMethod(target, [context, offset] { DeliverWord(context, offset); }, Qt::QueuedConnection);
}

void ParagraphEndTrampoline(std::intptr_t context) {
  std::lock_guard lock(targetMutex);
  if (!target) return;
  QMetaObject::invokeMethod(target, [context] { DeliverParagraphEnd(context); }, Qt::QueuedConnection);
}

void NextGeneration() {
  ++generation;
  receiver = SpeechReceiver();
}

}  // namespace

bool SpeechBinding::Speak(const std::string& text, SpeechReceiver newReceiver) {
  NextGeneration();
  if (!SpeechEngineLoaded() || !newReceiver.owner || !EnsureTarget()) return false;
  receiver = std::move(newReceiver);
  SpeechEngine.EngineSpeak(text.c_str(), &ParagraphEndTrampoline, generation, &WordTrampoline, generation);
  return true;
}

void SpeechBinding::Stop() {
  NextGeneration();
  if (!SpeechEngineLoaded()) return;
  try {
    SpeechEngine.EngineStop();
  } catch (...) {
    // Stopping is best effort; the reader goes on as stopped.
  }
}

void SpeechBinding::Pause() {
  if (SpeechEngineLoaded()) SpeechEngine.EnginePause();
}

void SpeechBinding::Resume() {
  if (SpeechEngineLoaded()) SpeechEngine.EngineResume();
}

void SpeechBinding::Finalize() {
  NextGeneration();
  if (SpeechEngineLoaded()) SpeechEngine.EngineFinalize();
}

std::intptr_t SpeechBinding::CurrentGeneration() { return generation; }

}  // namespace orvane
