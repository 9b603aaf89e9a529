#pragma once
// Watches the WebEngine helper processes of the calling program from a thread of its own,
// sampling /proc, and keeps the largest resident size any of them reached. A helper past
// kSafetyBytes is ended at once, so that a renderer nothing else bounds does not take the
// test machine's memory.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace orvane::browser_testing {

class HelperMemoryWatch {
 public:
  static constexpr std::int64_t kSafetyBytes = std::int64_t{1536} << 20;

  HelperMemoryWatch() : thread_([this] { Run(); }) {}
  ~HelperMemoryWatch() {
    stop_ = true;
    thread_.join();
  }
  HelperMemoryWatch(const HelperMemoryWatch&) = delete;
  HelperMemoryWatch& operator=(const HelperMemoryWatch&) = delete;
  std::int64_t PeakBytes() const { return peak_; }
  // Samples in which a helper was found.
  int Seen() const { return seen_; }

 private:
  static long ParentOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name, in parentheses, may hold blanks.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return 0;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    return parent;
  }
  static bool DescendsFromUs(long pid) {
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
      pid = ParentOf(pid);
      if (pid == ::getpid()) return true;
    }
    return false;
  }
  void Sample() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
        continue;
      std::string comm;
      std::ifstream commFile("/proc/" + name + "/comm");
      std::getline(commFile, comm);
      if (comm.rfind("QtWebEngineProc", 0) != 0) continue;
      const long pid = std::stol(name);
      if (!DescendsFromUs(pid)) continue;
      long long size = 0, resident = 0;
      std::ifstream statm("/proc/" + name + "/statm");
      if (!(statm >> size >> resident)) continue;
      const std::int64_t bytes = static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
      ++seen_;
      if (bytes > peak_) peak_ = bytes;
      if (bytes > kSafetyBytes) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
  void Run() {
    while (!stop_) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> peak_{0};
  std::atomic<int> seen_{0};
  std::thread thread_;
};

}  // namespace orvane::browser_testing
