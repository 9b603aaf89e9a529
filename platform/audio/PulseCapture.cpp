#include "platform/audio/PulseCapture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/audio/CapturePulseConnection.h"
#include "platform/pump/MainThread.h"

namespace orvane::platform {
namespace {

// How much sound the server gathers before sending it: small, so that a reset loses
// little and buffers fill at an even pace.
constexpr pa_usec_t kFragmentUsec = 20 * PA_USEC_PER_MSEC;

class PulseCaptureStream : public CaptureStream {
 public:
  PulseCaptureStream(std::shared_ptr<CapturePulseConnection> connection,
                     std::shared_ptr<CaptureListener> listener, unsigned char silence)
      : connection_(std::move(connection)), listener_(std::move(listener)), silence_(silence) {}

  ~PulseCaptureStream() override { Close(); }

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
    return true;
  }

  bool Start(std::string& error) override {
    PulseLock lock(*connection_);
    if (!stream_ || failed_ ||
        !connection_->Wait(pa_stream_cork(stream_, 0, StreamSuccess, connection_.get()))) {
      error = stream_ ? connection_->LastError() : "The sound device is not open";
      return false;
    }
    return true;
  }

  void Reset() override {
    PulseLock lock(*connection_);
    if (stream_ && !failed_) {
      connection_->Wait(pa_stream_cork(stream_, 1, StreamSuccess, connection_.get()));
      Drain();
    }
    HandBackAll();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    {
      PulseLock lock(*connection_);
      if (stream_ && !failed_) {
        connection_->Wait(pa_stream_cork(stream_, 1, StreamSuccess, connection_.get()));
        Drain();
      }
      HandBackAll();
      Detach();
    }
    PostToMainThread([listener = listener_] { listener->CaptureClosed(); });
  }

  std::int64_t LostBytes() const override {
    PulseLock lock(*connection_);
    return lost_;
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
    auto* me = static_cast<PulseCaptureStream*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)) && !me->failed_) {
      // The server or the source went away: what was recorded comes back now; later
      // buffers are refused, so the owner winds down and closes.
      me->failed_ = true;
      me->HandBackAll();
    }
    me->connection_->Signal();
  }

  static void Readable(pa_stream*, std::size_t, void* self) { static_cast<PulseCaptureStream*>(self)->Drain(); }

  // Moves everything the server sent into the queued buffers. Loop thread or lock held.
  void Drain() {
    while (pa_stream_readable_size(stream_) > 0) {
      const void* data = nullptr;
      std::size_t n = 0;
      if (pa_stream_peek(stream_, &data, &n) < 0 || n == 0) break;
      Take(static_cast<const unsigned char*>(data), n);
      pa_stream_drop(stream_);
    }
  }

  // A null data pointer is a hole in the recording: it is kept as silence.
  void Take(const unsigned char* data, std::size_t n) {
    while (n > 0) {
      if (count_ == 0) {
        lost_ += static_cast<std::int64_t>(n);
        return;
      }
      Pending& p = ring_[head_];
      std::size_t room = static_cast<std::size_t>(p.size - p.filled);
      std::size_t part = std::min(room, n);
      if (data) {
        std::memcpy(p.data + p.filled, data, part);
        data += part;
      } else {
        std::memset(p.data + p.filled, silence_, part);
      }
      p.filled += static_cast<int>(part);
      n -= part;
      if (p.filled == p.size) HandBackHead();
    }
  }

  void HandBackHead() {
    Pending p = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    PostToMainThread([listener = listener_, p] { listener->CaptureBufferDone(p.data, p.filled); });
  }

  void HandBackAll() {
    while (count_ > 0) HandBackHead();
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
  pa_stream* stream_ = nullptr;
  // Queued buffers in the order they fill; the layer never holds more than these.
  std::array<Pending, 8> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool failed_ = false;
  bool closed_ = false;
  std::int64_t lost_ = 0;
};

}  // namespace

std::vector<std::string> PulseCaptureSystem::DeviceNames() {
  std::string error;
  if (!CapturePulseConnection::Get(error)) return {};
  return {"PulseAudio"};
}

std::unique_ptr<CaptureStream> PulseCaptureSystem::Open(int device, const PcmFormat& format,
                                                        std::shared_ptr<CaptureListener> listener,
                                                        std::string& error) {
  if (device < -1 || device > 0) {
    error = "The specified device ID is out of range";
    return nullptr;
  }
  pa_sample_spec spec;
  spec.format = format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = format.rate > 0 ? static_cast<std::uint32_t>(format.rate) : 0;
  spec.channels = static_cast<std::uint8_t>(format.channels == 2 ? 2 : 1);
  if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2) ||
      !pa_sample_spec_valid(&spec)) {
    error = "The specified format is not supported";
    return nullptr;
  }
  if (!listener) {
    error = "No listener";
    return nullptr;
  }
  std::shared_ptr<CapturePulseConnection> connection = CapturePulseConnection::Get(error);
  if (!connection) return nullptr;
  auto stream = std::make_unique<PulseCaptureStream>(connection, listener, format.bits == 8 ? 0x80 : 0);
  std::string source = CaptureSource(device);
  if (source.empty() && device < 0) source = CaptureSource(0);
  if (!stream->Connect(spec, source, error)) return nullptr;
  PostToMainThread([listener] { listener->CaptureOpened(); });
  return stream;
}

}  // namespace orvane::platform
