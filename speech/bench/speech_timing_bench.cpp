// Timing of the speech engine against a private PulseAudio server with a null sink:
//   - latency from Speak on a 40-word Italian paragraph to its first samples handed to the
//     sound server (median over many paragraphs; the goal is under 100 ms);
//   - each word event against the stream's playback position: the moment the word's first
//     sample played, placed between the server's timing reports (goal: within 30 ms).
// Usage: speech_timing_bench [latency_runs] [full_paragraphs]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech/SpeechEngine.h"
#include "speech/tests/support/PulseTestDaemon.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvane::speech::SpeechEngine;

const char* const kParagraph =
    "La casa del vecchio pescatore era vicina al porto, dove ogni mattina partiva con la sua barca "
    "verso il mare aperto. Tornava la sera con le reti piene, salutava i vicini e raccontava ai "
    "bambini le storie del vento e delle stelle.";

class Probe final : public orvane::speech::EngineObserver {
 public:
  void FirstSamplesWritten(Clock::time_point at) override {
    std::lock_guard lock(mutex_);
    first_write_ = at;
    changed_.notify_all();
  }
  void WordDue(std::int32_t, std::int64_t word_sample, std::int64_t wall_us, int rate) override {
    std::lock_guard lock(mutex_);
    rate_ = rate;
    words_.push_back({wall_us, word_sample});
  }
  void PlaybackReport(std::int64_t wall_us, std::int64_t played_sample) override {
    std::lock_guard lock(mutex_);
    reports_.push_back({wall_us, played_sample});
  }
  // For each word delivered in the paragraph just ended: delivery time minus the time its
  // first sample played, from the two server reports around it (the sink plays steadily
  // between them).
  void CollectErrors() {
    std::lock_guard lock(mutex_);
    for (const Point& word : words_) {
      for (std::size_t i = 1; i < reports_.size(); ++i) {
        const Point& a = reports_[i - 1];
        const Point& b = reports_[i];
        if (b.sample <= a.sample || word.sample < a.sample || word.sample > b.sample) continue;
        const double started =
            a.wall_us + static_cast<double>(word.sample - a.sample) * (b.wall_us - a.wall_us) / (b.sample - a.sample);
        errors_ms_.push_back((word.wall_us - started) / 1000.0);
        if (std::getenv("ORVANE_BENCH_VERBOSE")) {
          std::printf("  word at %.1f ms: %+.1f ms\n", word.sample * 1000.0 / rate_, errors_ms_.back());
        }
        break;
      }
    }
    words_.clear();
    reports_.clear();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    words_.clear();
    reports_.clear();
    first_write_.reset();
    ended_ = false;
  }
  bool WaitFirstWrite(Clock::time_point& at, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return first_write_.has_value(); })) return false;
    at = *first_write_;
    return true;
  }
  bool WaitEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
  }
  static void OnEnd(std::intptr_t self) {
    auto* probe = reinterpret_cast<Probe*>(self);
    std::lock_guard lock(probe->mutex_);
    probe->ended_ = true;
    probe->changed_.notify_all();
  }
  static void OnWord(std::intptr_t, std::int32_t) {}
  std::vector<double> Errors() {
    std::lock_guard lock(mutex_);
    return errors_ms_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> first_write_;
  bool ended_ = false;
  struct Point {
    std::int64_t wall_us;
    std::int64_t sample;
  };
  int rate_ = 22050;
  std::vector<Point> words_;
  std::vector<Point> reports_;
  std::vector<double> errors_ms_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const int full_runs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2;

  unsetenv("ORVANE_SPEECH_AUDIO");
  orvane::speech::testing::PulseTestDaemon daemon;
  if (!daemon.Start("orvane_bench")) {
    std::fprintf(stderr, "no PulseAudio test server: %s\n", daemon.Error().c_str());
    return 1;
  }
  SpeechEngine& engine = SpeechEngine::Instance();
  Probe probe;
  engine.SetObserver(&probe);
  engine.Initialize();
  int italian = 0;
  for (int i = 1; i <= engine.VoiceCount(); ++i) {
    orvane::speech::Voice v;
    if (engine.VoiceAt(i, v) && v.language_id == 1040) italian = i;
  }
  if (!italian || !engine.SelectVoice(italian)) {
    std::fprintf(stderr, "no Italian voice\n");
    return 1;
  }
  int words = 0;
  for (const char* c = kParagraph; *c; ++c) words += *c == ' ';
  std::printf("paragraph: %d words, %zu characters\n", words + 1, std::strlen(kParagraph));

  // The first paragraph connects to the server; it is not counted.
  std::vector<double> latencies;
  for (int run = -1; run < latency_runs; ++run) {
    probe.Reset();
    const auto start = Clock::now();
    engine.Speak(kParagraph, &Probe::OnEnd, reinterpret_cast<std::intptr_t>(&probe), &Probe::OnWord, 0);
    Clock::time_point first;
    if (!probe.WaitFirstWrite(first, 5s)) {
      std::fprintf(stderr, "no samples reached the server\n");
      return 1;
    }
    engine.Stop();
    if (run >= 0) latencies.push_back(std::chrono::duration<double, std::milli>(first - start).count());
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("speak -> first samples to the server: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n",
              Median(latencies), latencies.front(), latencies.back(), latency_runs);

  for (int run = 0; run < full_runs; ++run) {
    probe.Reset();
    engine.Speak(kParagraph, &Probe::OnEnd, reinterpret_cast<std::intptr_t>(&probe), &Probe::OnWord, 0);
    if (!probe.WaitEnd(120s)) {
      std::fprintf(stderr, "paragraph did not end\n");
      return 1;
    }
    probe.CollectErrors();
  }
  const std::vector<double> errors = probe.Errors();
  if (!errors.empty()) {
    std::vector<double> magnitudes;
    for (double e : errors) magnitudes.push_back(std::fabs(e));
    const auto within = std::count_if(magnitudes.begin(), magnitudes.end(), [](double m) { return m <= 30.0; });
    std::printf(
        "word event - start of the word's playback (positive: event after it): median %.2f ms, "
        "min %.2f ms, max %.2f ms; |error| median %.2f ms, max %.2f ms; %ld of %zu within 30 ms\n",
        Median(errors), *std::min_element(errors.begin(), errors.end()), *std::max_element(errors.begin(), errors.end()),
        Median(magnitudes), *std::max_element(magnitudes.begin(), magnitudes.end()), static_cast<long>(within),
        errors.size());
  }
  engine.SetObserver(nullptr);
  engine.Finalize();
  return 0;
}
