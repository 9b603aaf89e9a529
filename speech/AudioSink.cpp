#include "speech/AudioSink.h"

#include <algorithm>

namespace orvane::speech {

RealtimeSink::RealtimeSink(int sample_rate, std::int64_t played_before, std::int64_t written_before)
    : rate_(sample_rate > 0 ? sample_rate : 22050),
      written_(std::max(written_before, played_before)),
      played_base_(played_before) {}

void RealtimeSink::StartRunIfNeeded() {
  if (!running_ && !paused_ && written_ > played_base_) {
    running_ = true;
    run_start_ = Clock::now();
  }
}

std::int64_t RealtimeSink::Played() {
  if (!running_) return played_base_;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - run_start_).count();
  const std::int64_t played = played_base_ + elapsed * rate_ / 1000000;
  if (played >= written_) {
    // Ran dry: the clock stops until more samples come, like a sound card that underruns.
    played_base_ = written_;
    running_ = false;
    return written_;
  }
  return played;
}

std::size_t RealtimeSink::Writable() {
  // Keep about a fifth of a second ahead, as a sound server's buffer would.
  const std::int64_t ahead = written_ - Played();
  const std::int64_t room = rate_ / 5 - ahead;
  return room > 0 ? static_cast<std::size_t>(room) : 0;
}

void RealtimeSink::Write(const std::int16_t*, std::size_t n) {
  Played();  // settle an underrun before the new samples extend the run
  written_ += static_cast<std::int64_t>(n);
  StartRunIfNeeded();
}

void RealtimeSink::SetPaused(bool paused) {
  if (paused == paused_) return;
  if (paused) {
    played_base_ = Played();
    running_ = false;
    paused_ = true;
  } else {
    paused_ = false;
    StartRunIfNeeded();
  }
}

}  // namespace orvane::speech
