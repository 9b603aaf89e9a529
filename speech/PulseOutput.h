#pragma once
// Playback through the PulseAudio sound server: one connection for the engine's life and
// one playback stream per paragraph. Used from the player thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "speech/AudioSink.h"

struct pa_threaded_mainloop;
struct pa_context;

namespace orvane::speech {

// Receives each fresh timing report of a stream: the system clock time (microseconds since
// the epoch) at which the report was current, and the sample playing at that time. Called
// on the sound server connection's thread.
using TimingTap = std::function<void(std::int64_t wall_us, std::int64_t played_sample)>;

// The speech library's own connection to the sound server, apart from the program's
// (which serves recording): the library runs inside other programs too and keeps its
// connection on its player thread.
class SpeechPulseConnection {
 public:
  SpeechPulseConnection() = default;
  ~SpeechPulseConnection();
  SpeechPulseConnection(const SpeechPulseConnection&) = delete;
  SpeechPulseConnection& operator=(const SpeechPulseConnection&) = delete;

  // A playback stream for one paragraph of mono 16-bit samples, or nullptr when there is
  // no sound server. Connects first when needed; a server that is missing is not asked
  // again for a few seconds, so a paragraph never waits long for it. Never starts a
  // server of its own. A tap, when given, sees the stream's timing reports.
  std::unique_ptr<AudioSink> OpenStream(int sample_rate, TimingTap tap = nullptr);

 private:
  bool EnsureConnected();
  void Disconnect();

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  std::chrono::steady_clock::time_point last_failure_{};
  bool failed_before_ = false;
};

}  // namespace orvane::speech
