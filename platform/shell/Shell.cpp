#include "platform/shell/Shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pump/Pump.h"

extern char** environ;

namespace orvane::platform {
namespace {

// How a child is placed: a detached child gets a session of its own, so it outlives
// the terminal and the process group of its starter; a waited-for child gets a process
// group of its own, so a time-out can kill what it started too.
enum class Placement { Detached, Waited };

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, Placement placement) {
  if (program.empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (placement == Placement::Detached) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  // The child starts with no blocked signals and default handlers, whatever the
  // program (Qt, the sound server client) has set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  // posix_spawnp reports a program that cannot be executed as an error, not as a child
  // that exits with 127.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}


// A descriptor that becomes readable when the child ends, or -1 where the kernel has none.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

ShellBackend* backend = nullptr;

}  // namespace

ShellBackend* SetShellBackend(ShellBackend* b) { return std::exchange(backend, b); }

bool ProgramInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string_view list(path);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string_view dir = list.substr(start, end - start);
    // An empty entry means the working folder.
    const std::string candidate = dir.empty() ? "./" + program : std::string(dir) + "/" + program;
    if (IsExecutableFile(candidate)) return true;
    if (end == list.size()) return false;
    start = end + 1;
  }
}

bool OpenDocument(const std::string& fileOrUrl) {
  if (backend) return backend->OpenDocument(fileOrUrl);
  if (fileOrUrl.empty() || !ProgramInPath("xdg-open")) return false;
  return StartDetached("xdg-open", {fileOrUrl});
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
  if (backend) return backend->StartDetached(program, args);
  const pid_t pid = Spawn(program, args, Placement::Detached);
  if (pid <= 0) return false;
  // A waiting thread per child reaps it without a SIGCHLD handler, which would fight
  // with Qt's own child handling and with StartAndWait.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the child runs anyway and is reaped by init once we end.
  }
  return true;
}

int StartAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                 const std::function<bool()>& stop) {
  const pid_t pid = Spawn(program, args, Placement::Waited);
  if (pid <= 0) return -1;
  const int pidfd = OpenPidFd(pid);
  const std::int64_t deadline = timeoutMs >= 0 ? ClockMs() + timeoutMs : INT64_MAX;
  int result = -2;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result = ExitCodeOf(status);
      break;
    }
    if (done < 0 && errno != EINTR) {
      result = -1;  // someone else reaped our child; its exit code is lost
      break;
    }
    const bool timedOut = ClockMs() >= deadline;
    if (timedOut || (stop && stop())) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = timedOut ? -2 : -3;
      break;
    }
    Pump();
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, 10);
    } else {
      usleep(2000);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return result;
}

int StartChild(const std::string& program, const std::vector<std::string>& args) {
  if (backend) return backend->StartChild(program, args);
  const pid_t pid = Spawn(program, args, Placement::Waited);
  return pid > 0 ? static_cast<int>(pid) : -1;
}

ChildState PollChild(int pid, int* exitCode) {
  if (backend) return backend->PollChild(pid, exitCode);
  if (pid <= 0) return ChildState::Unknown;
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) return ChildState::Running;
  if (done != pid) return ChildState::Unknown;
  if (exitCode) *exitCode = ExitCodeOf(status);
  return ChildState::Ended;
}

}  // namespace orvane::platform
