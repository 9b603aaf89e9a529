#pragma once
// Where the samples of one paragraph go. The player opens one sink per paragraph, feeds it
// what it takes, and reads back how much has been heard, which paces the word events.
// Sinks are used from the player thread only.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orvane::speech {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Samples the sink takes now without blocking.
  virtual std::size_t Writable() = 0;
  // Hands over n samples (n <= Writable()).
  virtual void Write(const std::int16_t* samples, std::size_t n) = 0;
  // Holds or releases playback; samples already handed over wait, nothing is lost.
  virtual void SetPaused(bool paused) = 0;
  // No more samples will come: what remains is played out.
  virtual void Finish() = 0;
  // Samples of this paragraph heard so far; never goes back.
  virtual std::int64_t Played() = 0;
  // After Finish(): true once the last sample has been heard.
  virtual bool Drained() = 0;
  // True when the sink broke (the sound server went away or stopped playing); the caller
  // goes on with a sink of its own pacing.
  virtual bool Failed() { return false; }
};

// No sound: every sample counts as heard the moment it is handed over, so the events come
// as fast as synthesis goes.
class ImmediateSink final : public AudioSink {
 public:
  std::size_t Writable() override { return 1u << 20; }
  void Write(const std::int16_t*, std::size_t n) override { written_ += static_cast<std::int64_t>(n); }
  void SetPaused(bool) override {}
  void Finish() override {}
  std::int64_t Played() override { return written_; }
  bool Drained() override { return true; }

 private:
  std::int64_t written_ = 0;
};

// No sound, paced in real time as if a sound card played the samples: used when there is
// no sound server, so reading keeps its rhythm.
class RealtimeSink final : public AudioSink {
 public:
  // played_before samples count as heard already, written_before as handed over already
  // (a paragraph that a broken sound server leaves half played goes on from there).
  RealtimeSink(int sample_rate, std::int64_t played_before = 0, std::int64_t written_before = 0);
  std::size_t Writable() override;
  void Write(const std::int16_t*, std::size_t n) override;
  void SetPaused(bool paused) override;
  void Finish() override {}
  std::int64_t Played() override;
  bool Drained() override { return Played() >= written_; }

 private:
  using Clock = std::chrono::steady_clock;
  int rate_;
  std::int64_t written_;
  std::int64_t played_base_;   // heard before the current run
  Clock::time_point run_start_;
  bool running_ = false;
  bool paused_ = false;
  void StartRunIfNeeded();
};

}  // namespace orvane::speech
