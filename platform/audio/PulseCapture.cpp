#include "platform/audio/PulseCapture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <pulse/rtclock.h>

#include "platform/audio/CapturePulseConnection.h"
#include "platform/pump/MainThread.h"

namespace orvane::platform {
namespace {

// How much sound the server gathers before sending it: small, so that a stop waits
// little for the last of it and buffers fill at an even pace. Asked of the server, it
// also keeps the output whose sound is recorded from mixing far ahead.
constexpr pa_usec_t kFragmentUsec = 20 * PA_USEC_PER_MSEC;
// The most a stop waits for sound the server still holds.
constexpr pa_usec_t kMaxHeldUsec = 500 * PA_USEC_PER_MSEC;
// The most an output mixes ahead (a null output's two seconds), with room to spare: the
// most silence put for sound mixed before the stream came.
constexpr pa_usec_t kMaxSilenceUsec = 5 * PA_USEC_PER_SEC;

std::string SourceOf(int device) {
  std::string source = CaptureSource(device);
  if (source.empty() && device < 0) source = CaptureSource(0);
  return source;
}

bool SameFormat(const PcmFormat& a, const PcmFormat& b) {
  return a.rate == b.rate && a.bits == b.bits && a.channels == b.channels;
}

}  // namespace

// A record stream. Until Start it drops what it records (a stream kept ready runs so,
// uncorked, with no listener); from Start on the sound goes into the queued buffers.
class PulseCaptureSystem::Stream : public CaptureStream {
 public:
  Stream(std::shared_ptr<CapturePulseConnection> connection, std::shared_ptr<CaptureListener> listener,
         unsigned char silence)
      : connection_(std::move(connection)), listener_(std::move(listener)), silence_(silence) {}

  ~Stream() override { Close(); }

  // Connects the stream, corked. On failure the stream counts as closed: no event.
  bool Connect(const pa_sample_spec& spec, const std::string& source, std::string& error) {
    closed_ = true;
    PulseLock lock(*connection_);
    stream_ = pa_stream_new(connection_->Context(), "Orvane recording", &spec, nullptr);
    if (!stream_) {
      error = connection_->LastError();
      return false;
    }
    pa_stream_set_state_callback(stream_, StateChanged, this);
    pa_stream_set_read_callback(stream_, Readable, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    spec_ = spec;
    if (pa_stream_connect_record(stream_, source.empty() ? nullptr : source.c_str(), &attr, flags) < 0) {
      error = connection_->LastError();
      Detach();
      return false;
    }
    connection_->WaitUntil([&] {
      pa_stream_state_t s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      error = connection_->LastError();
      Detach();
      return false;
    }
    closed_ = false;
    return true;
  }

  bool AddBuffer(unsigned char* data, int size, std::string& error) override {
    PulseLock lock(*connection_);
    if (!stream_ || failed_) {
      error = "The sound device is no longer available";
      return false;
    }
    if (!data || size <= 0 || count_ == ring_.size()) {
      error = "Invalid buffer";
      return false;
    }
    ring_[(head_ + count_) % ring_.size()] = Pending{data, size, 0};
    ++count_;
    // Sound that waited for a buffer.
    if (taking_) Drain();
    return true;
  }

  bool Start(std::string& error) override {
    PulseLock lock(*connection_);
    if (!Run()) {
      error = stream_ ? connection_->LastError() : "The sound device is not open";
      return false;
    }
    taking_ = true;
    awaitingFirst_ = received_ == 0;
    startedAt_ = pa_rtclock_now();
    return true;
  }

  // The server stream keeps running: what it brings from now on is dropped, and Close
  // may keep it ready for the next recording.
  void Reset() override {
    PulseLock lock(*connection_);
    if (stream_ && !failed_) {
      if (taking_) TakeHeldSound();
      Drain();
    }
    taking_ = false;
    awaitingFirst_ = false;
    // Sound recorded before the stop that no buffer took in time.
    lost_ += static_cast<std::int64_t>(carry_.size() + silenceOwed_);
    carry_.clear();
    silenceOwed_ = 0;
    HandBackAll();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    std::unique_ptr<Stream> kept;
    {
      PulseLock lock(*connection_);
      if (stream_ && !failed_) Drain();
      taking_ = false;
      HandBackAll();
      // A recording's stream, not one that was only kept ready and goes now.
      if (listener_ && keeper_ && stream_ && !failed_ && running_)
        kept = Release();
      else
        Detach();
    }
    // Outside the lock: keeping it may end another stream.
    if (kept) keeper_->Keep(std::move(kept));
    if (listener_) PostToMainThread([listener = listener_] { listener->CaptureClosed(); });
  }

  std::int64_t LostBytes() const override {
    PulseLock lock(*connection_);
    return lost_;
  }

  // Records, dropping the sound until Start. False when the server refuses.
  bool RunDropping() {
    PulseLock lock(*connection_);
    return Run();
  }

  // Where a closed stream that still runs is kept ready, for the source and format it
  // records.
  void SetKeeper(PulseCaptureSystem* keeper, std::string source, const PcmFormat& format) {
    keeper_ = keeper;
    source_ = std::move(source);
    format_ = format;
  }
  const std::string& Source() const { return source_; }
  const PcmFormat& Format() const { return format_; }

  // The stream kept ready becomes a recording of its own for listener.
  void Adopt(std::shared_ptr<CaptureListener> listener) {
    PulseLock lock(*connection_);
    listener_ = std::move(listener);
    lost_ = 0;
  }

  bool Usable() const {
    PulseLock lock(*connection_);
    return stream_ && !failed_ && running_;
  }

  bool HasSound() const {
    PulseLock lock(*connection_);
    return received_ > 0;
  }

 private:
  struct Pending {
    unsigned char* data = nullptr;
    int size = 0;
    int filled = 0;
  };

  static void StreamSuccess(pa_stream*, int, void* connection) {
    static_cast<CapturePulseConnection*>(connection)->Signal();
  }

  static void StateChanged(pa_stream* s, void* self) {
    auto* me = static_cast<Stream*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)) && !me->failed_) {
      // The server or the source went away: what was recorded comes back now; later
      // buffers are refused, so the owner winds down and closes.
      me->failed_ = true;
      me->HandBackAll();
    }
    me->connection_->Signal();
  }

  static void Readable(pa_stream*, std::size_t, void* self) {
    auto* me = static_cast<Stream*>(self);
    me->Drain();
    // A stop may be waiting for this sound.
    me->connection_->Signal();
  }

  // Uncorks. Lock held.
  bool Run() {
    if (!stream_ || failed_) return false;
    if (running_) return true;
    if (!connection_->Wait(pa_stream_cork(stream_, 0, StreamSuccess, connection_.get()))) return false;
    running_ = true;
    return true;
  }

  // Waits for the sound that was played up to now and is still on its way from the
  // server: the stream's latency, as the server reports it. A monitor whose output mixes
  // ahead of what is heard has brought that sound already (a negative latency). Lock held.
  void TakeHeldSound() {
    if (!connection_->Wait(pa_stream_update_timing_info(stream_, StreamSuccess, connection_.get()))) return;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) < 0 || negative || usec == 0) return;
    usec = std::min(usec, kMaxHeldUsec);
    const std::int64_t until = received_ + static_cast<std::int64_t>(pa_usec_to_bytes(usec, &spec_));
    // No buffer left to fill means the owner is not keeping up: the rest would be lost.
    connection_->WaitUntil([&] { return failed_ || count_ == 0 || received_ >= until; },
                           static_cast<int>((usec + kMaxHeldUsec) / PA_USEC_PER_MSEC));
  }

  // Moves what the server sent into the queued buffers; what finds no buffer waits,
  // in the server's stream, for the next AddBuffer. Loop thread or lock held.
  void Drain() {
    if (!stream_) return;
    const std::size_t ready = pa_stream_readable_size(stream_);
    if (ready == static_cast<std::size_t>(-1)) return;
    if (awaitingFirst_ && ready > 0) OweSilenceBefore(ready);
    // What is owed goes first, as buffers come.
    while (taking_ && count_ > 0 && (silenceOwed_ > 0 || !carry_.empty())) {
      if (silenceOwed_ > 0) {
        silenceOwed_ -= Fill(nullptr, silenceOwed_);
      } else {
        const std::size_t n = Fill(carry_.data(), carry_.size());
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(n));
      }
    }
    while (pa_stream_readable_size(stream_) > 0 &&
           (!taking_ || (count_ > 0 && silenceOwed_ == 0 && carry_.empty()))) {
      const void* data = nullptr;
      std::size_t n = 0;
      if (pa_stream_peek(stream_, &data, &n) < 0 || n == 0) break;
      received_ += static_cast<std::int64_t>(n);
      if (taking_) {
        // A null data pointer is a hole in the recording: it is kept as silence.
        const auto* bytes = static_cast<const unsigned char*>(data);
        const std::size_t taken = Fill(bytes, n);
        if (taken < n) {
          if (bytes)
            carry_.assign(bytes + taken, bytes + n);
          else
            silenceOwed_ += n - taken;
        }
      }
      pa_stream_drop(stream_);
    }
  }

  // A recording that started before the stream brought any sound: the server had mixed
  // the sound up to the first that came before the stream was there, so none of it can
  // be had. Its time is kept as silence, so that what follows lies where it was played.
  // The first sound came ready bytes ago. Loop thread or lock held.
  void OweSilenceBefore(std::size_t ready) {
    awaitingFirst_ = false;
    const pa_usec_t now = pa_rtclock_now();
    const pa_usec_t first = now - std::min(now, pa_bytes_to_usec(ready, &spec_));
    if (first > startedAt_)
      silenceOwed_ += pa_usec_to_bytes(std::min(first - startedAt_, kMaxSilenceUsec), &spec_);
  }

  // Puts up to n bytes (silence when data is null) into the queued buffers, handing
  // back each that fills; answers how many it took.
  std::size_t Fill(const unsigned char* data, std::size_t n) {
    std::size_t taken = 0;
    while (taken < n && count_ > 0) {
      Pending& p = ring_[head_];
      const std::size_t part = std::min(static_cast<std::size_t>(p.size - p.filled), n - taken);
      if (data)
        std::memcpy(p.data + p.filled, data + taken, part);
      else
        std::memset(p.data + p.filled, silence_, part);
      p.filled += static_cast<int>(part);
      taken += part;
      if (p.filled == p.size) HandBackHead();
    }
    return taken;
  }

  void HandBackHead() {
    Pending p = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    if (listener_) PostToMainThread([listener = listener_, p] { listener->CaptureBufferDone(p.data, p.filled); });
  }

  void HandBackAll() {
    while (count_ > 0) HandBackHead();
  }

  // Hands the running server stream to a new object without a listener, which drops
  // what it records until its Start; this one is left closed. Lock held.
  std::unique_ptr<Stream> Release() {
    auto kept = std::make_unique<Stream>(connection_, nullptr, silence_);
    kept->SetKeeper(keeper_, source_, format_);
    kept->stream_ = stream_;
    kept->spec_ = spec_;
    kept->running_ = true;
    kept->closed_ = false;
    kept->received_ = received_;
    pa_stream_set_state_callback(stream_, StateChanged, kept.get());
    pa_stream_set_read_callback(stream_, Readable, kept.get());
    stream_ = nullptr;
    return kept;
  }

  void Detach() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  std::shared_ptr<CapturePulseConnection> connection_;
  std::shared_ptr<CaptureListener> listener_;
  unsigned char silence_;
  PulseCaptureSystem* keeper_ = nullptr;
  std::string source_;
  PcmFormat format_;
  pa_stream* stream_ = nullptr;
  pa_sample_spec spec_{};
  // Queued buffers in the order they fill; the layer never holds more than these.
  std::array<Pending, 8> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool failed_ = false;
  bool closed_ = false;
  bool running_ = false;
  // From Start until the reset: the sound goes into the buffers.
  bool taking_ = false;
  std::int64_t lost_ = 0;
  // Bytes the server sent since the stream connected.
  std::int64_t received_ = 0;
  // Started before any sound came; when.
  bool awaitingFirst_ = false;
  pa_usec_t startedAt_ = 0;
  // Owed to the buffers before anything more of the stream: silence, and the rest of a
  // fragment that did not fit.
  std::size_t silenceOwed_ = 0;
  std::vector<unsigned char> carry_;
};

std::vector<std::string> PulseCaptureSystem::DeviceNames() {
  std::string error;
  if (!CapturePulseConnection::Get(error)) return {};
  return {"PulseAudio"};
}

namespace {

// The server's form of a format; false with a text when it has none.
bool SpecOf(int device, const PcmFormat& format, pa_sample_spec& spec, std::string& error) {
  if (device < -1 || device > 0) {
    error = "The specified device ID is out of range";
    return false;
  }
  spec.format = format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = format.rate > 0 ? static_cast<std::uint32_t>(format.rate) : 0;
  spec.channels = static_cast<std::uint8_t>(format.channels == 2 ? 2 : 1);
  if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2) ||
      !pa_sample_spec_valid(&spec)) {
    error = "The specified format is not supported";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<CaptureStream> PulseCaptureSystem::Open(int device, const PcmFormat& format,
                                                        std::shared_ptr<CaptureListener> listener,
                                                        std::string& error) {
  pa_sample_spec spec;
  if (!SpecOf(device, format, spec, error)) return nullptr;
  if (!listener) {
    error = "No listener";
    return nullptr;
  }
  const std::string source = SourceOf(device);
  if (ReadyFor(source, format)) {
    std::unique_ptr<Stream> stream = std::move(ready_);
    stream->Adopt(listener);
    PostToMainThread([listener] { listener->CaptureOpened(); });
    return stream;
  }
  // Another source or format: what was kept ready is of no use any more.
  ready_.reset();
  std::shared_ptr<CapturePulseConnection> connection = CapturePulseConnection::Get(error);
  if (!connection) return nullptr;
  auto stream = std::make_unique<Stream>(connection, listener, format.bits == 8 ? 0x80 : 0);
  if (!stream->Connect(spec, source, error)) return nullptr;
  stream->SetKeeper(this, source, format);
  PostToMainThread([listener] { listener->CaptureOpened(); });
  return stream;
}

bool PulseCaptureSystem::ReadyFor(const std::string& source, const PcmFormat& format) const {
  return ready_ && ready_->Source() == source && SameFormat(ready_->Format(), format) && ready_->Usable();
}

bool PulseCaptureSystem::KeepReady(int device, const PcmFormat& format) {
  const std::string source = SourceOf(device);
  if (ReadyFor(source, format)) return true;
  ready_.reset();
  pa_sample_spec spec;
  std::string error;
  if (!SpecOf(device, format, spec, error)) return false;
  std::shared_ptr<CapturePulseConnection> connection = CapturePulseConnection::Get(error);
  if (!connection) return false;
  auto stream = std::make_unique<Stream>(connection, nullptr, format.bits == 8 ? 0x80 : 0);
  if (!stream->Connect(spec, source, error) || !stream->RunDropping()) return false;
  stream->SetKeeper(this, source, format);
  ready_ = std::move(stream);
  return true;
}

void PulseCaptureSystem::Keep(std::unique_ptr<Stream> stream) {
  // One is kept at most: one kept ready since is the newer wish.
  if (!ready_) ready_ = std::move(stream);
}

void PulseCaptureSystem::EndReady() { ready_.reset(); }

bool PulseCaptureSystem::ReadyHasSound() { return ready_ && ready_->HasSound(); }

PulseCaptureSystem::~PulseCaptureSystem() = default;

}  // namespace orvane::platform
