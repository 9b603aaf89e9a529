/*
 * Keeps one PulseAudio connection for the whole process in a function-local static shared pointer,
 * and rebuilds it whenever Get finds it missing or no longer ready. Get creates the threaded main
 * loop and the context, starts the loop, then connects under the lock and sleeps in WaitUntil. The
 * context's state callback signals the loop, which wakes that sleep. WaitUntil arms a one-shot
 * timer on the loop, so a wait also ends when no callback comes, and Wait builds on it for
 * operations. The destructor stops the loop before it touches the context.
 */
#include "platform/audio/CapturePulseConnection.h"

namespace orvane::platform {
namespace {

// Passing 0 as wait_for_accept lets the loop thread go on at once instead of blocking until the
// woken thread accepts.
void ContextStateChanged(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Lives on WaitUntil's stack. The timer callback runs on the loop thread with the lock held, so
// expired is read and written under the same lock.
struct Deadline {
  bool expired = false;
  pa_threaded_mainloop* loop;
};

void DeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  auto* d = static_cast<Deadline*>(data);
  d->expired = true;
  pa_threaded_mainloop_signal(d->loop, 0);
}

std::shared_ptr<CapturePulseConnection>& Current() {
  static std::shared_ptr<CapturePulseConnection> current;
  return current;
}

}  // namespace

std::shared_ptr<CapturePulseConnection> CapturePulseConnection::Get(std::string& error) {
  std::shared_ptr<CapturePulseConnection>& current = Current();
  // Ready reads a state that the loop thread changes, so it is checked under the lock.
  if (current) {
    PulseLock lock(*current);
    if (current->Ready()) return current;
  }
  // Streams still holding the old connection keep it alive until they are closed.
  current.reset();

  // Plain new because the constructor is private, which make_shared cannot reach.
  std::shared_ptr<CapturePulseConnection> c(new CapturePulseConnection);
  c->loop_ = pa_threaded_mainloop_new();
  if (!c->loop_) {
    error = "Cannot create the sound server loop";
    return nullptr;
  }
  c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), "Orvane");
  if (!c->context_) {
    error = "Cannot create the sound server context";
    return nullptr;
  }
  // Set before the loop runs and before connect, so the first state change already wakes
  // WaitUntil.
  pa_context_set_state_callback(c->context_, ContextStateChanged, c->loop_);
  if (pa_threaded_mainloop_start(c->loop_) < 0) {
    error = "Cannot start the sound server loop";
    return nullptr;
  }
  {
    PulseLock lock(*c);
    // A null server means the default one; with NOAUTOSPAWN a missing server makes the connect
    // fail instead of being started.
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      error = c->LastError();
      return nullptr;
    }
    c->WaitUntil([&] {
      pa_context_state_t s = pa_context_get_state(c->context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!c->Ready()) {
      error = c->LastError();
      return nullptr;
    }
  }
  // Stored only once ready, so a failed attempt leaves current empty and the next Get tries again.
  current = c;
  return c;
}

CapturePulseConnection::~CapturePulseConnection() {
  // Stopping the loop thread first keeps its callbacks from running while the context is torn
  // down.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_) pa_threaded_mainloop_free(loop_);
}

bool CapturePulseConnection::Ready() const {
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::string CapturePulseConnection::LastError() const {
  int code = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
  // pa_context_errno can report no error after a failure, so the text never reads as success.
  if (code == PA_OK) code = PA_ERR_UNKNOWN;
  return pa_strerror(code);
}

bool CapturePulseConnection::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  if (done()) return true;
  Deadline deadline{false, loop_};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  struct timeval when;
  pa_gettimeofday(&when);
  // A negative time-out becomes 0, so the timer fires at once; 5000 ms adds 5,000,000 µs.
  pa_timeval_add(&when, static_cast<pa_usec_t>(timeout_ms > 0 ? timeout_ms : 0) * PA_USEC_PER_MSEC);
  pa_time_event* event = api->time_new(api, &when, DeadlinePassed, &deadline);
  while (!done() && !deadline.expired) pa_threaded_mainloop_wait(loop_);
  // Freed before deadline leaves scope, because the timer holds a pointer to it.
  api->time_free(event);
  return done();
}

bool CapturePulseConnection::Wait(pa_operation* op, int timeout_ms) {
  if (!op) return false;
  WaitUntil([&] {
    return pa_operation_get_state(op) != PA_OPERATION_RUNNING || !Ready();
  }, timeout_ms);
  bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  // After a time-out the operation still runs; cancelling it stops its callback from firing later.
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
  return done;
}

void CapturePulseConnection::Signal() { pa_threaded_mainloop_signal(loop_, 0); }

void CapturePulseConnection::SignalSuccess(pa_context*, int, void* connection) {
  static_cast<CapturePulseConnection*>(connection)->Signal();
}

}  // namespace orvane::platform
