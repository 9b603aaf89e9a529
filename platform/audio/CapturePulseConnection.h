#pragma once
// The process's one connection to the PulseAudio server, shared by the capture and
// mixer layers: a threaded main loop and a context. Calls into libpulse are made with
// the loop locked (PulseLock); the waits below release the lock while they sleep and
// always end, at the latest after their time-out, so a dead or stuck server never
// hangs the program.
#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::platform {

class CapturePulseConnection {
 public:
  // How long any single exchange with the server may take.
  static constexpr int kTimeoutMs = 5000;

  // The connection, (re)connected when the last one was lost; nullptr with a text when
  // no server answers. Main thread.
  static std::shared_ptr<CapturePulseConnection> Get(std::string& error);

  ~CapturePulseConnection();
  CapturePulseConnection(const CapturePulseConnection&) = delete;
  CapturePulseConnection& operator=(const CapturePulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }
  bool Ready() const;  // lock held
  std::string LastError() const;  // lock held

  // With the lock held: sleeps until done() answers true or timeout_ms pass; answers
  // done(). Callbacks that change what done() looks at must call Signal().
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = kTimeoutMs);
  // With the lock held: waits for the operation (cancelled on time-out), then unrefs it.
  // False when op is null, timed out or was cancelled.
  bool Wait(pa_operation* op, int timeout_ms = kTimeoutMs);
  void Signal();

  // A callback for operations that report only success: signals the loop.
  static void SignalSuccess(pa_context*, int, void* connection);

 private:
  CapturePulseConnection() = default;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Holds the loop's lock for a scope.
class PulseLock {
 public:
  explicit PulseLock(const CapturePulseConnection& c) : loop_(c.Loop()) { pa_threaded_mainloop_lock(loop_); }
  ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace orvane::platform
