// Timing of the speech engine against a private PulseAudio server with a null sink:
//   - latency from Speak on a 40-word Italian paragraph to its first samples handed to the
//     sound server (median over many paragraphs; the goal is under 100 ms);
//   - each word event against the stream's playback position: the moment the word's first
//     sample played, on the timeline of the server's timing reports around it (goal: within
//     30 ms). Late words are also matched against stretches when the machine ran none of the
//     process's threads.
// Usage: speech_timing_bench [latency_runs] [full_paragraphs]
// ORVANE_BENCH_VERBOSE=1 prints each word's error with its index in the paragraph;
// ORVANE_BENCH_REPORTS=1 also the first timing reports of each paragraph.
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
#include <thread>
#include <utility>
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

class StallWatch;
double LongestStall(StallWatch& watch, double from_us, double to_us);

class Probe final : public orvane::speech::EngineObserver {
 public:
  explicit Probe(StallWatch& watch) : watch_(watch) {}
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
  // first sample played. A report fixes the stream's timeline, the wall time at which its
  // sample 0 would have played at a steady pace; the word's start is its sample on the
  // timeline of the reports around it. The median of the last report before the word and
  // the two after it rides out the one-off reports the server sends while it catches up
  // after a hiccup, and after an underrun it follows the timeline the word really played
  // on. Words before the first report (the paragraph's first) use the first reports.
  void CollectErrors() {
    std::lock_guard lock(mutex_);
    std::vector<Point> reports;
    for (const Point& r : reports_) {
      // Not yet playing this stream, or a late report of the previous paragraph's stream.
      if (r.sample > 0 && r.wall_us >= started_us_) reports.push_back(r);
    }
    if (reports.size() < 3) {
      words_.clear();
      reports_.clear();
      return;
    }
    const bool verbose = std::getenv("ORVANE_BENCH_VERBOSE") != nullptr;
    if (std::getenv("ORVANE_BENCH_REPORTS")) {
      for (std::size_t k = 0; k < reports_.size() && k < 12; ++k) {
        std::printf("    report %zu: wall %+.1f ms sample %lld\n", k, (reports_[k].wall_us - words_[0].wall_us) / 1000.0,
                    static_cast<long long>(reports_[k].sample));
      }
      for (std::size_t k = 0; k < words_.size() && k < 3; ++k) {
        std::printf("    word %zu: wall %+.1f ms sample %lld\n", k, (words_[k].wall_us - words_[0].wall_us) / 1000.0,
                    static_cast<long long>(words_[k].sample));
      }
    }
    auto origin_us = [&](const Point& r) { return r.wall_us - static_cast<double>(r.sample) * 1e6 / rate_; };
    for (std::size_t w = 0; w < words_.size(); ++w) {
      const Point& word = words_[w];
      // First report at or past the word's first sample.
      std::size_t b = 0;
      while (b < reports.size() && reports[b].sample < word.sample) ++b;
      std::size_t first = b == 0 ? 0 : b - 1;
      first = std::min(first, reports.size() - 3);
      double origins[3];
      for (int k = 0; k < 3; ++k) origins[k] = origin_us(reports[first + static_cast<std::size_t>(k)]);
      std::sort(origins, origins + 3);
      const double started = origins[1] + static_cast<double>(word.sample) * 1e6 / rate_;
      errors_ms_.push_back((word.wall_us - started) / 1000.0);
      const double stall_ms = LongestStall(watch_, started, static_cast<double>(word.wall_us));
      if (errors_ms_.back() > 30.0 && stall_ms > 10.0) ++late_in_stall_;
      if (verbose) {
        std::printf("  word %2zu at %7.1f ms: %+6.1f ms (timelines of reports %zu..%zu: %+.1f %+.1f %+.1f ms)%s\n", w,
                    word.sample * 1000.0 / rate_, errors_ms_.back(), first, first + 2,
                    (origins[0] - origins[1]) / 1000.0, 0.0, (origins[2] - origins[1]) / 1000.0,
                    stall_ms > 10.0 ? "  [machine stall meanwhile]" : "");
      }
    }
    words_.clear();
    reports_.clear();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    started_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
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
  StallWatch& watch_;
  int late_in_stall_ = 0;
  std::int64_t started_us_ = 0;

 public:
  int LateInStall() {
    std::lock_guard lock(mutex_);
    return late_in_stall_;
  }
};

// A thread that only sleeps 1 ms at a time and notes each wake-up that came much later:
// stretches when the machine ran none of this process's threads, which no word timing
// inside the process can ride out. Late words are matched against them.
class StallWatch {
 public:
  StallWatch() : thread_([this] { Run(); }) {}
  ~StallWatch() {
    quit_ = true;
    thread_.join();
  }
  // Longest stall overlapping [from_us, to_us] (system clock), in ms; 0 when none.
  double LongestWithin(double from_us, double to_us) {
    std::lock_guard lock(mutex_);
    double longest = 0;
    for (const auto& [start, end] : stalls_) {
      if (end >= from_us && start <= to_us) longest = std::max(longest, (end - start) / 1000.0);
    }
    return longest;
  }

 private:
  static double NowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  void Run() {
    double last = NowUs();
    while (!quit_) {
      std::this_thread::sleep_for(1ms);
      const double now = NowUs();
      if (now - last > 10000) {
        std::lock_guard lock(mutex_);
        stalls_.emplace_back(last, now);
      }
      last = now;
    }
  }
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::vector<std::pair<double, double>> stalls_;
  std::thread thread_;
};

double LongestStall(StallWatch& watch, double from_us, double to_us) { return watch.LongestWithin(from_us, to_us); }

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
  StallWatch watch;
  Probe probe(watch);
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
    std::printf("late words (> 30 ms) while the process was not scheduled for over 10 ms: %d\n", probe.LateInStall());
  }
  engine.SetObserver(nullptr);
  engine.Finalize();
  return 0;
}
