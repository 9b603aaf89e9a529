/*
 * Starts and stops a private sound server through a shell script and takes its settings from the
 * script's output. Start runs the script with a checked sink name, copies each export line into
 * this process's environment and keeps the server's folder and pid; Stop hands the folder back to
 * the script. A Start while a server runs stops that one first.
 */
#include "PulseTestDaemon.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef ORVANE_PULSE_TEST_DAEMON
#error "ORVANE_PULSE_TEST_DAEMON must name tools/pulse-test-daemon.sh"
#endif

namespace orvane::speech::testing {
namespace {

// Runs the script with fixed arguments (a sink name of letters, digits and '_' or a folder
// the script itself made) and returns its output with stderr, and its exit status.
int RunScript(const std::string& arguments, std::string& output) {
  // Only the script path is quoted; arguments reach the shell as written, and 2>&1 folds errors
  // into the output kept for messages.
  const std::string command = std::string("'") + ORVANE_PULSE_TEST_DAEMON + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  // A script ended by a signal reports -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SafeName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

bool PulseTestDaemon::Start(const std::string& sink_name) {
  Stop();
  error_.clear();
  if (!SafeName(sink_name)) {
    error_ = "bad sink name";
    return false;
  }
  std::string output;
  const int status = RunScript("start " + sink_name, output);
  std::string dir, pid;
  std::string_view rest(output);
  std::string other;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    constexpr std::string_view kExport = "export ";
    const auto eq = line.find('=');
    // Lines that are not export NAME=VALUE are kept for the error message.
    if (line.substr(0, kExport.size()) != kExport || eq == std::string_view::npos) {
      other.append(line).append(" ");
      continue;
    }
    std::string name(line.substr(kExport.size(), eq - kExport.size()));
    std::string value(line.substr(eq + 1));
    // export X='abc' sets X to abc; unquoted values are kept as they are.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "ORVANE_PULSE_DIR") dir = value;
    if (name == "ORVANE_PULSE_PID") pid = value;
  }
  if (status != 0 || dir.empty()) {
    error_ = "tools/pulse-test-daemon.sh start failed (status " + std::to_string(status) + "): " + other;
    return false;
  }
  dir_ = dir;
  sink_ = sink_name;
  // atoi gives 0 when no pid line was printed.
  pid_ = std::atoi(pid.c_str());
  return true;
}

void PulseTestDaemon::Stop() {
  if (dir_.empty()) return;
  std::string output;
  RunScript("stop '" + dir_ + "'", output);
  dir_.clear();
  pid_ = 0;
}

}  // namespace orvane::speech::testing
