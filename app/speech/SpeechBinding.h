#pragma once
// How readers speak: one paragraph at a time through the bridge, its events handed back
// on the main thread. The bridge calls its callbacks on a thread of its own; the binding
// gives it two plain functions that only post each event to the main thread, tagged with
// the number of the Speak it belongs to. A new Speak, Stop and Finalize start a new
// number, so events of a paragraph that was stopped or replaced are dropped there, as are
// events whose receiver has been destroyed meanwhile. Every function here is for the main
// thread, and needs a QCoreApplication.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

// Who gets the events of one paragraph. The handlers run on the main thread, in the
// order the bridge reported the events, and never after owner is destroyed. They may
// call Speak, Stop, Pause or Resume themselves.
struct SpeechReceiver {
  QPointer<QObject> owner;  // the reader window
  // The word's 0-based offset in the paragraph text; below 0: the paragraph's end.
  std::function<void(std::int32_t offset)> word;
  std::function<void()> paragraphEnd;
};

class SpeechBinding {
 public:
  // Speaks text (code page 1252) and sends its events to receiver; events of any earlier
  // paragraph are dropped from now on. False when the bridge is not loaded or receiver has
  // no owner: nothing is spoken and no event will come.
  static bool Speak(const std::string& text, SpeechReceiver receiver);
  // Stops speaking; no event of the stopped paragraph reaches its receiver. An error the
  // bridge raises while stopping is swallowed: the caller goes on as stopped.
  static void Stop();
  static void Pause();
  static void Resume();
  // The bridge's finalisation, when it is loaded; pending events are dropped.
  static void Finalize();

  // The number of the current paragraph: what the bridge gets as both context values.
  static std::intptr_t CurrentGeneration();

  SpeechBinding() = delete;
};

}  // namespace orvane
