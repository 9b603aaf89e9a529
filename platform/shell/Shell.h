#pragma once
// The shell layer: open a document or address with the desktop's default handler, and
// start programs. Programs are started with an argument vector through posix_spawn,
// never through a shell command string, so no argument can change what runs.
// A program named without a '/' is looked up in PATH; one with a '/' is used as given.
#include <functional>
#include <string>
#include <vector>

namespace orvane::platform {

// Whether an executable named program is found in a folder of PATH, as posix_spawnp
// would find it.
bool ProgramInPath(const std::string& program);
// The file posix_spawnp would run for program (looked up in PATH unless it holds a '/'),
// with every link resolved; empty when there is none.
std::string ProgramFile(const std::string& program);

// Opens a file or URL with the desktop's handler (xdg-open), without waiting. Answers the
// handler's process, to be asked about with PollChild until it has ended: its exit code
// says whether a program could open the file (0), or not (xdg-open answers 3 when no
// program is known for it, 4 when the one it started failed, 2 for a file that is not
// there). The handler may run as long as the program it started (a browser that xdg-open
// runs without a desktop). Like StartDetached's children it runs in a session of its own.
// -1 when the handler is not installed or could not be started.
int StartOpening(const std::string& fileOrUrl);

// Starts program with args (not counting the program itself), detached: the caller does
// not wait, the child runs in a session of its own and is reaped without a zombie.
// False when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

// Starts program with args and waits up to timeoutMs (negative: no limit), pumping
// events while it waits. environment holds "NAME=value" entries that the child gets in
// place of (or beside) this process's own. Answers the exit code (128 + the signal number for a child
// ended by a signal), -1 when it could not be started, -2 when the time ran out and -3
// when stop (asked after every pump, when given) answered true: the child and everything
// it started in its process group are then killed. Time is measured with ClockMs()
// (platform/pump/Pump.h), so tests can drive it.
int StartAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                 const std::function<bool()>& stop = {}, const std::vector<std::string>& environment = {});

// Ends (SIGKILL) every process of this user whose program file lies in programFolder and
// whose command line holds text: what a program that was killed had started and left
// running, found by the private folder its command line names. Other programs that name
// that folder (a pager on a file in it) are left alone. Each process is held by a pidfd
// before it is looked at and signalled through it, so a process id that is freed and
// taken by another process meanwhile is never hit. Answers how many were signalled.
int KillProgramsNaming(const std::string& programFolder, const std::string& text);

// How a child started with StartChild stands.
enum class ChildState {
  Running,
  Ended,    // it has ended; its exit code is known
  Unknown,  // the query failed (not a child of ours, or already reaped elsewhere)
};

// Starts program with args in a process group of its own, for a caller that waits for it
// in its own way (asking PollChild between events). Answers the child's process id, or
// -1 when it could not be started. Ask about the child until it has ended: an ended
// child no one asked about stays behind as a zombie until this process ends.
// outputFile, when given, receives what the child writes on its output and error streams
// (made anew, readable by this user only); otherwise they are this process's own. A file
// that cannot be made leaves the child unstarted.
int StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& outputFile = {});
// Asks, without waiting, whether the child has ended. Once Ended, *exitCode (when
// given) receives its exit code as StartAndWait reports it, and the child is reaped, so
// a later query answers Unknown.
ChildState PollChild(int pid, int* exitCode = nullptr);

// What StartOpening, StartDetached, StartChild and PollChild do can be put in other
// hands, so that a test observes which programs and addresses the program would start
// without starting anything (RecordingShell.h). StartAndWait always starts for real.
class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  virtual int StartOpening(const std::string& fileOrUrl) = 0;
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args) = 0;
  virtual int StartChild(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outputFile) = 0;
  virtual ChildState PollChild(int pid, int* exitCode) = 0;
};
// Puts backend in place (nullptr: the real starts again); the caller keeps it alive
// while it is in place. Answers the previous one. Main thread only.
ShellBackend* SetShellBackend(ShellBackend* backend);

}  // namespace orvane::platform
