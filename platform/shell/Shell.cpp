#include "platform/shell/Shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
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

// environ with the "NAME=value" entries of environment put in place of those of the same
// name; the strings stay owned by environ and environment.
std::vector<char*> EnvironmentWith(const std::vector<std::string>& environment) {
  std::vector<char*> envp;
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    const std::string_view name = nameOf(*e);
    if (std::none_of(environment.begin(), environment.end(),
                     [&](const std::string& given) { return nameOf(given) == name; }))
      envp.push_back(*e);
  }
  for (const std::string& given : environment) envp.push_back(const_cast<char*>(given.c_str()));
  envp.push_back(nullptr);
  return envp;
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, Placement placement,
            const std::vector<std::string>& environment = {}, const std::string& outputFile = {}) {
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

  // The output file is opened here rather than by the spawn's own file actions, so that
  // one that cannot be made is known before anything starts.
  int output = -1;
  if (!outputFile.empty()) {
    output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) {
      posix_spawnattr_destroy(&attr);
      return -1;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  }

  pid_t pid = -1;
  // posix_spawnp reports a program that cannot be executed as an error, not as a child
  // that exits with 127.
  std::vector<char*> envp = EnvironmentWith(environment);
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (output >= 0) close(output);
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


// A descriptor that holds the process (readable once it ends, a target for signals that
// never reaches a later owner of its id), or -1 where the kernel has none.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool SignalThrough(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
  return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#else
  (void)pidfd;
  (void)signal;
  return false;
#endif
}

// What a file of /proc/<pid> holds, up to limit bytes; empty when it cannot be read.
std::string ReadProcFile(const std::string& path, std::size_t limit) {
  std::string content;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char block[4096];
  while (content.size() < limit) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(block, static_cast<std::size_t>(got));
  }
  close(fd);
  return content;
}

ShellBackend* backend = nullptr;

}  // namespace

ShellBackend* SetShellBackend(ShellBackend* b) { return std::exchange(backend, b); }

bool ProgramInPath(const std::string& program) { return !ProgramFile(program).empty(); }

std::string ProgramFile(const std::string& program) {
  if (program.empty()) return {};
  const auto resolved = [](const std::string& candidate) -> std::string {
    if (!IsExecutableFile(candidate)) return {};
    char* real = realpath(candidate.c_str(), nullptr);
    if (!real) return {};
    std::string file(real);
    std::free(real);
    return file;
  };
  if (program.find('/') != std::string::npos) return resolved(program);
  const char* path = std::getenv("PATH");
  if (!path) return {};
  const std::string_view list(path);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string_view dir = list.substr(start, end - start);
    // An empty entry means the working folder.
    const std::string candidate = dir.empty() ? "./" + program : std::string(dir) + "/" + program;
    if (std::string file = resolved(candidate); !file.empty()) return file;
    if (end == list.size()) return {};
    start = end + 1;
  }
}

int StartOpening(const std::string& fileOrUrl) {
  if (backend) return backend->StartOpening(fileOrUrl);
  if (fileOrUrl.empty()) return -1;
  const pid_t pid = Spawn("xdg-open", {fileOrUrl}, Placement::Detached);
  return pid > 0 ? static_cast<int>(pid) : -1;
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
                 const std::function<bool()>& stop, const std::vector<std::string>& environment) {
  const pid_t pid = Spawn(program, args, Placement::Waited, environment);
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

int KillProgramsNaming(const std::string& programFolder, const std::string& text) {
  if (programFolder.empty() || text.empty()) return 0;
  const std::string folder = programFolder.back() == '/' ? programFolder : programFolder + "/";
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int signalled = 0;
  while (const dirent* entry = readdir(proc)) {
    const std::string_view name(entry->d_name);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (pid <= 0 || pid == getpid()) continue;
    // Held first: should the process end while it is looked at and its id go to another,
    // what is read may be the other's, but the signal goes to the ended one, to no effect.
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0) continue;
    const std::string dir = "/proc/" + std::string(name);
    struct stat owner {};
    char exe[4096];
    const ssize_t exeSize = readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
    // Another user's process is never ours to end, whoever we run as.
    const bool ours = stat(dir.c_str(), &owner) == 0 && owner.st_uid == getuid() && exeSize > 0 &&
                      std::string_view(exe, static_cast<std::size_t>(exeSize)).substr(0, folder.size()) == folder;
    if (ours && ReadProcFile(dir + "/cmdline", 1 << 20).find(text) != std::string::npos &&
        SignalThrough(pidfd, SIGKILL))
      ++signalled;
    close(pidfd);
  }
  closedir(proc);
  return signalled;
}

int StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& outputFile) {
  if (backend) return backend->StartChild(program, args, outputFile);
  const pid_t pid = Spawn(program, args, Placement::Waited, {}, outputFile);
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
