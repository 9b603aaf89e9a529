#include "app/recorder/AudioIO.h"

#include <algorithm>
#include <new>

namespace orvane {

TAudioIO::TAudioIO() {
  RecomputeFormat();
  AllocateBuffers();
}

TAudioIO::~TAudioIO() { FreeBuffers(); }

void TAudioIO::SetBufferSize(int value) {
  requested_size_ = std::max(value, 512);
  RecomputeFormat();
  if (BuffersInUse()) {
    reallocate_pending_ = true;
    return;
  }
  FreeBuffers();
  AllocateBuffers();
}

void TAudioIO::SetMaxBufferMilliseconds(int value) {
  max_buffer_ms_ = std::max(value, 0);
  RecomputeFormat();
}

void TAudioIO::SetNumBuffers(int value) { num_buffers_ = std::clamp(value, 2, 4); }

void TAudioIO::SetFrameRate(int value) {
  format_.rate = value;
  RecomputeFormat();
}

void TAudioIO::SetStereo(bool value) {
  format_.channels = value ? 2 : 1;
  RecomputeFormat();
}

void TAudioIO::SetQuantization(int value) {
  format_.bits = value <= 8 ? 8 : 16;
  RecomputeFormat();
}

void TAudioIO::RecomputeFormat() {
  block_align_ = format_.bits / 8 * format_.channels;
  bytes_per_second_ = static_cast<std::int64_t>(block_align_) * format_.rate;
  std::int64_t size = requested_size_;
  if (max_buffer_ms_ > 0) size = std::min(size, bytes_per_second_ * max_buffer_ms_ / 1000);
  effective_size_ = static_cast<int>(std::max<std::int64_t>(size - size % block_align_, block_align_));
}

bool TAudioIO::AllocateBuffers() {
  for (auto& buffer : buffers_) {
    buffer.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(requested_size_)]);
    if (!buffer) {
      error_ = "Error allocating wave buffer memory";
      FreeBuffers();
      return false;
    }
  }
  allocated_size_ = requested_size_;
  return true;
}

void TAudioIO::FreeBuffers() {
  for (auto& buffer : buffers_) buffer.reset();
  allocated_size_ = 0;
}

void TAudioIO::ReallocatePending() {
  if (!reallocate_pending_) return;
  reallocate_pending_ = false;
  FreeBuffers();
  AllocateBuffers();
}

void TAudioIO::StopNow() {
  recording_ = false;
  active_ = false;
}

void TAudioIO::StopWhenDone() { active_ = false; }

// --- TCallBackWinIn ---

void TCallBackWinIn::CaptureOpened() {
  if (owner_) owner_->DeviceOpened();
}

void TCallBackWinIn::CaptureBufferDone(unsigned char* data, int bytes_recorded) {
  if (owner_) owner_->DeviceBufferDone(this, data, bytes_recorded);
}

void TCallBackWinIn::CaptureClosed() {
  if (owner_) owner_->DeviceClosed();
}

// --- TAudioIn ---

TAudioIn::~TAudioIn() {
  // Events still on their way find no owner; the device lets go of the buffers in
  // Close, before TAudioIO frees them.
  if (window_) window_->Release();
  for (auto& w : old_windows_) w->Release();
  Close();
}

bool TAudioIn::Open() {
  if (open_) {
    error_ = "Wave Input device is already open";
    return false;
  }
  ReallocatePending();
  if (allocated_size_ == 0 && !AllocateBuffers()) return false;

  // Listeners of earlier opens are kept while events may still reach them.
  if (window_) old_windows_.push_back(window_);
  std::erase_if(old_windows_, [](const std::shared_ptr<TCallBackWinIn>& w) { return w.use_count() == 1; });
  window_ = std::make_shared<TCallBackWinIn>(this);
  flushing_ = false;

  RecomputeFormat();
  std::string error;
  device_ = platform::Capture().Open(wave_device_, format_, window_, error);
  if (!device_) {
    error_ = error;
    return false;
  }
  open_ = true;
  queued_count_ = filled_count_ = processed_count_ = 0;
  active_ = true;
  recording_ = true;
  return true;
}

bool TAudioIn::Start() {
  if (!Open()) return false;
  return StartDevice();
}

bool TAudioIn::KeepReady() {
  if (open_) return false;
  RecomputeFormat();
  return platform::Capture().KeepReady(wave_device_, format_);
}

void TAudioIn::EndReady() { platform::Capture().EndReady(); }

bool TAudioIn::StartDevice() {
  // The buffers are queued first: the device takes sound from its start on, and what
  // came before a buffer was there would be lost.
  for (int i = 0; i < num_buffers_; ++i) {
    if (!QueueBuffer(Buffer(i))) {
      Close();
      return false;
    }
  }
  std::string error;
  if (!device_->Start(error)) {
    Close();
    error_ = "Error starting wave record: " + error;
    return false;
  }
  recording_ = true;
  return true;
}

bool TAudioIn::QueueBuffer(unsigned char* buffer) {
  std::string error;
  if (!device_ || !device_->AddBuffer(buffer, QueueSize(), error)) {
    error_ = device_ ? error : "Wave Input device is not open";
    StopWhenDone();
    // The device is failing: the buffers still coming back hold what it recorded
    // before, which is handed on like the end of a recording.
    flushing_ = true;
    return false;
  }
  ++queued_count_;
  return true;
}

void TAudioIn::StopNow() {
  if (!open_) return;
  TAudioIO::StopNow();
  flushing_ = true;
  Close();
}

void TAudioIn::StopWhenDone() {
  if (!open_) return;
  TAudioIO::StopWhenDone();
}

void TAudioIn::Close() {
  recording_ = false;
  if (device_) {
    device_->Reset();
    device_->Close();
    device_.reset();
  }
  open_ = false;
  ReallocatePending();
}

bool TAudioIn::BufferFilled(unsigned char* buffer, int& size) {
  if (!active_) {
    // After StopNow the buffers bring the last moments of the recording: they are
    // handed on with what they hold, but recording does not go on.
    if (flushing_ && size > 0 && OnBufferFilled) OnBufferFilled(buffer, size);
    return false;
  }
  if (size <= 0) return true;
  bool go_on = OnBufferFilled ? OnBufferFilled(buffer, size) : true;
  if (go_on) ++processed_count_;
  return go_on;
}

void TAudioIn::DeviceOpened() {
  if (OnStart) OnStart(*this);
}

void TAudioIn::DeviceBufferDone(TCallBackWinIn* from, unsigned char* data, int bytes_recorded) {
  // A buffer of a device closed since an earlier open: its memory may already be
  // queued again, so it is not read.
  if (from != window_.get()) return;
  ++filled_count_;
  --queued_count_;
  recording_ = queued_count_ > 0;
  int size = std::clamp(bytes_recorded, 0, QueueSize());
  if (BufferFilled(data, size) && open_) QueueBuffer(data);
  if (!recording_ && queued_count_ == 0) {
    active_ = false;
    if (open_) Close();
  }
}

void TAudioIn::DeviceClosed() {
  if (OnStop) OnStop(*this);
}

}  // namespace orvane
