#pragma once
// A private PulseAudio daemon for tests: its own runtime folder, a null output
// ("orvane_test_sink", whose monitor records what is played into it) and a null input
// ("orvane_test_source"). Start points this process's PulseAudio clients at it.
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace orvane::testing {

class TestSoundServer {
 public:
  static constexpr const char* kSink = "orvane_test_sink";
  static constexpr const char* kSource = "orvane_test_source";

  TestSoundServer() = default;
  ~TestSoundServer() { Stop(); }
  TestSoundServer(const TestSoundServer&) = delete;
  TestSoundServer& operator=(const TestSoundServer&) = delete;

  // False with the reason when no daemon could be started and reached.
  bool Start(std::string& why);
  // Ends the daemon (by its pid) and removes its folder.
  void Stop();
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  std::string dir_;
};

// Plays a sine tone (frequency 0: silence) into a sink until destroyed, from the capture
// layer's connection, with a playback buffer of latency_ms (0: the server's default, two
// seconds, as paplay has it).
class TonePlayer {
 public:
  TonePlayer(const std::string& sink, double frequency, int rate = 44100, int latency_ms = 40);
  ~TonePlayer();
  bool Playing() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace orvane::testing
