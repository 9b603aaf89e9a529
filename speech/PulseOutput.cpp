#include "speech/PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

namespace orvane::speech {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 2000ms;
constexpr auto kStreamTimeout = 2000ms;
constexpr auto kRetryAfterFailure = 3000ms;
// Played() not moving for this long while samples wait means the server stopped playing.
constexpr auto kStallLimit = 3000ms;
constexpr auto kTimingRefresh = 20ms;
// Longest stretch the position is carried forward from one timing report: a little over
// the server's usual interval between reports. When reports stop coming (the server or the
// machine stalled) playback has likely stalled too, and carrying on further would announce
// words before they are heard.
constexpr pa_usec_t kMaxExtrapolation = 30000;

// Locks the threaded main loop for a scope.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// Polls a condition under the main loop lock until it answers or the time is up. The
// answers: 1 done, -1 failed, 0 keep waiting.
template <typename Check>
bool WaitUntil(pa_threaded_mainloop* loop, std::chrono::milliseconds timeout, Check check) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int answer;
    {
      LoopLock lock(loop);
      answer = check();
    }
    if (answer != 0) return answer > 0;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(500us);
  }
}

void Forget(pa_operation* op) {
  if (op) pa_operation_unref(op);
}

class PulseSink final : public AudioSink {
 public:
  PulseSink(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream, int rate, TimingTap tap)
      : loop_(loop), context_(context), stream_(stream), rate_(rate), tap_(std::move(tap)),
        last_progress_(Clock::now()) {
    LoopLock lock(loop_);
    if (tap_) pa_stream_set_latency_update_callback(stream_, &PulseSink::OnTimingUpdate, this);
  }

  ~PulseSink() override {
    LoopLock lock(loop_);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    if (drain_op_) {
      pa_operation_cancel(drain_op_);
      pa_operation_unref(drain_op_);
    }
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
      // Stopping must silence the voice at once: drop what the server still holds.
      Forget(pa_stream_flush(stream_, nullptr, nullptr));
    }
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  std::size_t Writable() override {
    LoopLock lock(loop_);
    const std::size_t bytes = pa_stream_writable_size(stream_);
    if (bytes == static_cast<std::size_t>(-1)) return 0;
    return bytes / sizeof(std::int16_t);
  }

  void Write(const std::int16_t* samples, std::size_t n) override {
    if (n == 0) return;
    LoopLock lock(loop_);
    if (pa_stream_write(stream_, samples, n * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE) == 0) {
      written_ += static_cast<std::int64_t>(n);
    }
  }

  void SetPaused(bool paused) override {
    if (paused == paused_) return;
    paused_ = paused;
    last_progress_ = Clock::now();
    LoopLock lock(loop_);
    Forget(pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr));
  }

  void Finish() override {
    LoopLock lock(loop_);
    if (drain_op_) return;
    // A paragraph shorter than the start threshold would otherwise never start playing.
    Forget(pa_stream_trigger(stream_, nullptr, nullptr));
    drain_op_ = pa_stream_drain(stream_, &PulseSink::OnDrained, this);
    if (!drain_op_) drained_ = true;
  }

  std::int64_t Played() override {
    LoopLock lock(loop_);
    const auto now = Clock::now();
    if (now - last_refresh_ >= kTimingRefresh) {
      // The library's own refreshes grow sparse over a long stream; keep the estimate fresh.
      last_refresh_ = now;
      Forget(pa_stream_update_timing_info(stream_, nullptr, nullptr));
    }
    return ReadPositionLocked();
  }

  bool Drained() override { return drained_.load(); }

  bool Failed() override {
    {
      LoopLock lock(loop_);
      if (pa_context_get_state(context_) != PA_CONTEXT_READY || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return true;
      }
    }
    if (!paused_ && !drained_ && written_ - played_ > rate_ / 10 && Clock::now() - last_progress_ > kStallLimit) {
      return true;
    }
    return false;
  }

 private:
  static void OnDrained(pa_stream*, int, void* self) { static_cast<PulseSink*>(self)->drained_ = true; }

  // The position from the server's last timing report, carried forward by the time since
  // that report while the stream plays. The server answers timing requests only when its
  // sink wakes up (every few tens of milliseconds), and the library's own smoothing needs a
  // second or more of history per stream, so neither alone follows the start of a word.
  std::int64_t ReadPositionLocked() {
    const pa_timing_info* info = pa_stream_get_timing_info(stream_);
    if (!info || info->read_index_corrupt) return played_;
    const pa_usec_t read = info->read_index > 0 ? pa_bytes_to_usec(static_cast<std::uint64_t>(info->read_index),
                                                                   pa_stream_get_sample_spec(stream_))
                                                : 0;
    // Signed: at the start the sink may still be playing what it held before this stream
    // (its latency exceeds what it read from us), and carrying forward must count that
    // down first rather than move a position that has not started.
    auto usec = static_cast<std::int64_t>(read) - static_cast<std::int64_t>(info->sink_usec);
    if (info->playing && !paused_) {
      usec += static_cast<std::int64_t>(std::min<pa_usec_t>(pa_timeval_age(&info->timestamp), kMaxExtrapolation));
    }
    const std::int64_t position = std::max<std::int64_t>(usec, 0) * rate_ / 1000000;
    const std::int64_t clamped = std::min(position, written_);
    if (clamped > played_) {
      played_ = clamped;
      last_progress_ = Clock::now();
    }
    return played_;
  }

  // Each fresh timing report: where playback stood at the moment the report was current.
  static void OnTimingUpdate(pa_stream* stream, void* self_pointer) {
    auto* self = static_cast<PulseSink*>(self_pointer);
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (!self->tap_ || !info || info->read_index_corrupt || info->read_index <= 0) return;
    pa_usec_t usec = pa_bytes_to_usec(static_cast<std::uint64_t>(info->read_index), pa_stream_get_sample_spec(stream));
    usec = usec > info->sink_usec ? usec - info->sink_usec : 0;
    self->tap_(static_cast<std::int64_t>(pa_timeval_load(&info->timestamp)),
               static_cast<std::int64_t>(usec * static_cast<std::uint64_t>(self->rate_) / 1000000u));
  }

  pa_threaded_mainloop* loop_;
  pa_context* context_;
  pa_stream* stream_;
  int rate_;
  TimingTap tap_;
  std::int64_t written_ = 0;
  std::int64_t played_ = 0;
  bool paused_ = false;
  pa_operation* drain_op_ = nullptr;
  std::atomic<bool> drained_{false};
  Clock::time_point last_progress_;
  Clock::time_point last_refresh_{};
};

}  // namespace

SpeechPulseConnection::~SpeechPulseConnection() { Disconnect(); }

void SpeechPulseConnection::Disconnect() {
  if (!mainloop_) return;
  pa_threaded_mainloop_stop(mainloop_);
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
}

bool SpeechPulseConnection::EnsureConnected() {
  if (mainloop_ && context_) {
    pa_context_state_t state;
    {
      LoopLock lock(mainloop_);
      state = pa_context_get_state(context_);
    }
    if (state == PA_CONTEXT_READY) return true;
    Disconnect();  // the server went away; a new one may be there now
  }
  if (failed_before_ && Clock::now() - last_failure_ < kRetryAfterFailure) return false;

  auto fail = [this] {
    Disconnect();
    failed_before_ = true;
    last_failure_ = Clock::now();
    return false;
  };
  mainloop_ = pa_threaded_mainloop_new();
  if (!mainloop_) return fail();
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "a11y");
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Orvane speech", props);
  pa_proplist_free(props);
  if (!context_) return fail();
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return fail();
  if (pa_threaded_mainloop_start(mainloop_) < 0) return fail();
  const bool ready = WaitUntil(mainloop_, kConnectTimeout, [this] {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return 1;
    return PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
  });
  if (!ready) return fail();
  failed_before_ = false;
  return true;
}

std::unique_ptr<AudioSink> SpeechPulseConnection::OpenStream(int sample_rate, TimingTap tap) {
  if (!EnsureConnected()) return nullptr;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = static_cast<std::uint32_t>(sample_rate);
  spec.channels = 1;
  const auto bytes_of_ms = [&](int ms) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(sample_rate) * ms / 1000 * 2);
  };
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = bytes_of_ms(100);
  attr.prebuf = bytes_of_ms(20);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);

  pa_stream* stream;
  {
    LoopLock lock(mainloop_);
    stream = pa_stream_new(context_, "Orvane voice", &spec, nullptr);
    if (!stream) return nullptr;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
      pa_stream_unref(stream);
      return nullptr;
    }
  }
  const bool ready = WaitUntil(mainloop_, kStreamTimeout, [stream] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) return 1;
    return PA_STREAM_IS_GOOD(state) ? 0 : -1;
  });
  if (!ready) {
    LoopLock lock(mainloop_);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return nullptr;
  }
  return std::make_unique<PulseSink>(mainloop_, context_, stream, sample_rate, std::move(tap));
}

}  // namespace orvane::speech
