#pragma once
// A private PulseAudio server with one null sink for a test, started and stopped through
// tools/pulse-test-daemon.sh. Start() points this process at it (XDG_RUNTIME_DIR,
// PULSE_SERVER, PULSE_RUNTIME_PATH, PULSE_COOKIE), so libraries loaded afterwards use it.
#include <string>

namespace orvane::speech::testing {

class PulseTestDaemon {
 public:
  PulseTestDaemon() = default;
  ~PulseTestDaemon() { Stop(); }
  PulseTestDaemon(const PulseTestDaemon&) = delete;
  PulseTestDaemon& operator=(const PulseTestDaemon&) = delete;

  // False when the server cannot start; Error() says why.
  bool Start(const std::string& sink_name = "orvane_test");
  // Stops the server by its pid and removes its folder; safe to call twice.
  void Stop();

  const std::string& Error() const { return error_; }
  const std::string& Sink() const { return sink_; }
  std::string Monitor() const { return sink_ + ".monitor"; }
  int Pid() const { return pid_; }

 private:
  std::string dir_;
  std::string sink_;
  std::string error_;
  int pid_ = 0;
};

}  // namespace orvane::speech::testing
