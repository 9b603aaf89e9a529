// orvane-engine-stop <in.pdf> <page> <dpi> <milliseconds> [rounds]
// Draws the page through the engine library (p2, PNG) on one thread while another sets the
// drawing thread's stop flag (p5) after the given time, and prints how long the draw took in
// all, how long it went on after the flag was set, and what p2 answered. With rounds, does so
// that many times and prints the longest time after the flag. Exit status 0, or 1 with the
// reason on stderr.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "pdfengine/Orvane4Loader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: orvane-engine-stop <in.pdf> <page> <dpi> <milliseconds> [rounds]\n");
    return 1;
  }
  const std::string file = argv[1];
  const int page = std::atoi(argv[2]), dpi = std::atoi(argv[3]), wait = std::atoi(argv[4]);
  const int rounds = argc == 6 ? std::max(1, std::atoi(argv[5])) : 1;
  const Orvane4Loader engine(ORVANE4_LIBRARY_PATH);
  if (!engine.Loaded() || !engine.P0()) {
    std::fprintf(stderr, "%s\n", engine.Error.empty() ? "the engine did not set up" : engine.Error.c_str());
    return 1;
  }
  engine.P4(0, 1, 75);
  double longest = 0;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<bool> stop{false};
    bool drawn = false;
    Clock::time_point ended;
    const Clock::time_point start = Clock::now();
    std::thread drawing([&] {
      engine.P5(&stop);
      const Orvane4Picture* picture = nullptr;
      drawn = engine.P2(file.c_str(), "", dpi, page, 5, &picture);
      ended = Clock::now();
      engine.P5(nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    const Clock::time_point set = Clock::now();
    stop = true;
    drawing.join();
    const double after = ended > set ? Milliseconds(ended - set) : 0;
    longest = std::max(longest, after);
    std::printf("round %d: drawn %s, %.0f ms in all, %.0f ms after the flag\n", round + 1, drawn ? "yes" : "no",
                Milliseconds(ended - start), after);
  }
  if (rounds > 1) std::printf("longest after the flag: %.0f ms\n", longest);
  engine.P1();
  return 0;
}
