// Measures how long orvane takes from process start to its main window first shown,
// on the offscreen platform, with an empty settings store of its own, side by side with
// a minimal Qt program showing the same widgets (orvane_minimal_window).
//
//   orvane_startup_time [path/to/orvane] [runs]
//
// Each run starts a program with ORVANE_REPORT_SHOWN=1, which makes it write one line
// to stderr when its main window is first shown; the time from just before the start
// to that line is the figure. The program is then stopped. The two programs take turns.
// Prints every run, both medians and their ratio; exits 1 when orvane's median is 300 ms
// or more.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kBudgetMs = 300;
constexpr int kTimeoutMs = 10000;

std::string SelfFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// One run: milliseconds to the report line, or -1 when the program did not report.
double MeasureOnce(const std::string& program, std::string* reported) {
  char tmpl[] = "/tmp/orvane-startup-XXXXXX";
  if (!::mkdtemp(tmpl)) return -1;
  const std::string root = tmpl;
  std::filesystem::create_directory(root + "/tmp");

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    for (const char* name : {"QT_QPA_PLATFORM=", "ORVANE_REPORT_SHOWN=", "ORVANE_REGISTRY_DIR=", "TMPDIR="})
      if (entry.rfind(name, 0) == 0) goto skip;
    env.push_back(entry);
  skip:;
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("ORVANE_REPORT_SHOWN=1");
  env.push_back("ORVANE_REGISTRY_DIR=" + root + "/registry");
  env.push_back("TMPDIR=" + root + "/tmp");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  double ms = -1;
  if (rc == 0) {
    std::string output;
    pollfd pfd{err[0], POLLIN, 0};
    while (ms < 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      const int left = kTimeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
      if (left <= 0 || ::poll(&pfd, 1, left) <= 0) break;
      char buf[512];
      const ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
      const std::size_t at = output.find("main window shown");
      // The report's own line, from its program's name on.
      if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::size_t line = output.rfind('\n', at);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        *reported = output.substr(from, output.find('\n', at) - from);
      }
    }
    if (ms < 0) std::fprintf(stderr, "no report; program said:\n%s\n", output.c_str());
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(err[0]);
  std::filesystem::remove_all(root);
  return ms;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : SelfFolder() + "/orvane";
  const std::string minimal = SelfFolder() + "/orvane_minimal_window";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  // One untimed run of each first so the figures are of a warm start (libraries in the
  // page cache).
  std::string reported;
  MeasureOnce(program, &reported);
  MeasureOnce(minimal, &reported);
  std::vector<double> times, minimalTimes;
  for (int i = 0; i < runs; ++i) {
    const double ms = MeasureOnce(program, &reported);
    if (ms < 0) return 2;
    std::printf("run %2d: orvane %6.1f ms  (%s)\n", i + 1, ms, reported.c_str());
    times.push_back(ms);
    const double minimalMs = MeasureOnce(minimal, &reported);
    if (minimalMs < 0) return 2;
    std::printf("run %2d: minimal window %6.1f ms\n", i + 1, minimalMs);
    minimalTimes.push_back(minimalMs);
  }
  const double median = Median(times);
  const double minimalMedian = Median(minimalTimes);
  std::printf("start-up to main window shown: orvane median %.1f ms, minimal Qt window median %.1f ms, "
              "ratio %.2f, over %d runs each (budget %d ms)\n",
              median, minimalMedian, median / minimalMedian, runs, kBudgetMs);
  return median < kBudgetMs ? 0 : 1;
}
