/*
 * Lets tests drive capture by hand. Open checks the scripted errors and the device range, records
 * what was asked, and remembers the new FakeCaptureStream as current_; the test's Produce and
 * FailDevice calls reach the stream through current_. The stream fills the front of its buffer
 * deque with PatternByte values numbered by the system's running produced count. It posts each
 * finished buffer, the open and the close through PostToMainThread, so listeners see them only
 * when posted tasks run. The stream updates counters on the system it holds by reference.
 */
#include "platform/audio/FakeCapture.h"

#include <algorithm>
#include <deque>

#include "platform/pump/MainThread.h"

namespace orvane::platform {

class FakeCaptureStream : public CaptureStream {
 public:
  FakeCaptureStream(FakeCaptureSystem& system, std::shared_ptr<CaptureListener> listener)
      : system_(system), listener_(std::move(listener)) {}
  // A stream dropped without Close still hands back its buffers and posts CaptureClosed.
  ~FakeCaptureStream() override { Close(); }

  bool AddBuffer(unsigned char* data, int size, std::string& error) override {
    if (closed_ || failed_) {
      error = "The fake device is gone";
      return false;
    }
    // A limit of -1 means none. buffers_added lives on the system, so the count spans every
    // stream: with a limit of 2, the third AddBuffer fails.
    if (system_.add_buffer_limit >= 0 && system_.buffers_added >= system_.add_buffer_limit) {
      error = "The fake device refuses the buffer";
      return false;
    }
    queue_.push_back({data, size, 0});
    ++system_.buffers_added;
    return true;
  }

  bool Start(std::string& error) override {
    if (!system_.start_error.empty()) {
      error = system_.start_error;
      return false;
    }
    started_ = true;
    return true;
  }

  void Reset() override {
    started_ = false;
    while (!queue_.empty()) HandBackFront();
  }

  void Close() override {
    if (closed_) return;
    Reset();
    closed_ = true;
    ++system_.closes;
    // Closing an older stream leaves a newer current_ in place.
    if (system_.current_ == this) system_.current_ = nullptr;
    PostToMainThread([listener = listener_] { listener->CaptureClosed(); });
  }

  std::int64_t LostBytes() const override { return lost_; }

  void Produce(std::int64_t n) {
    // Before Start or after Fail, bytes are neither recorded nor counted as lost.
    if (!started_ || failed_) return;
    while (n > 0) {
      if (queue_.empty()) {
        // With no buffer queued, the remainder is lost but still advances produced, so the pattern
        // resumes where it would have been.
        lost_ += n;
        system_.produced += n;
        return;
      }
      Pending& p = queue_.front();
      // Example: n=100 and a 64-byte buffer with 40 filled gives part=24; that buffer comes back
      // and 76 bytes go to the next one.
      int part = static_cast<int>(std::min<std::int64_t>(n, p.size - p.filled));
      for (int i = 0; i < part; ++i) p.data[p.filled + i] = FakeCaptureSystem::PatternByte(system_.produced + i);
      system_.produced += part;
      p.filled += part;
      n -= part;
      if (p.filled == p.size) HandBackFront();
    }
  }

  void Fail() {
    failed_ = true;
    while (!queue_.empty()) HandBackFront();
  }

  int Queued() const { return static_cast<int>(queue_.size()); }

 private:
  struct Pending {
    unsigned char* data;
    int size;
    int filled;
  };

  void HandBackFront() {
    // Copied before pop_front, since the posted lambda needs the entry after the deque drops it.
    Pending p = queue_.front();
    queue_.pop_front();
    PostToMainThread([listener = listener_, p] { listener->CaptureBufferDone(p.data, p.filled); });
  }

  FakeCaptureSystem& system_;
  std::shared_ptr<CaptureListener> listener_;
  std::deque<Pending> queue_;
  bool started_ = false;
  bool closed_ = false;
  bool failed_ = false;
  std::int64_t lost_ = 0;
};

std::unique_ptr<CaptureStream> FakeCaptureSystem::Open(int device, const PcmFormat& format,
                                                       std::shared_ptr<CaptureListener> listener,
                                                       std::string& error) {
  if (!open_error.empty()) {
    error = open_error;
    return nullptr;
  }
  // -1 is accepted as the default device.
  if (device < -1 || device >= static_cast<int>(devices.size())) {
    error = "The specified device ID is out of range";
    return nullptr;
  }
  opened_device = device;
  opened_source = CaptureSource(device);
  opened_format = format;
  ++opens;
  auto stream = std::make_unique<FakeCaptureStream>(*this, listener);
  // Replaces any earlier current_ without closing it.
  current_ = stream.get();
  PostToMainThread([listener] { listener->CaptureOpened(); });
  return stream;
}

void FakeCaptureSystem::Produce(std::int64_t n) {
  if (current_) current_->Produce(n);
}

void FakeCaptureSystem::FailDevice() {
  if (current_) current_->Fail();
}

int FakeCaptureSystem::QueuedBuffers() const { return current_ ? current_->Queued() : 0; }

}  // namespace orvane::platform
