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

// Opens a file or URL with the desktop's handler (xdg-open), without waiting.
// False when the handler is not installed or could not be started.
bool OpenDocument(const std::string& fileOrUrl);

// Starts program with args (not counting the program itself), detached: the caller does
// not wait, the child runs in a session of its own and is reaped without a zombie.
// False when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

// Starts program with args and waits up to timeoutMs (negative: no limit), pumping
// events while it waits. Answers the exit code (128 + the signal number for a child
// ended by a signal), -1 when it could not be started, -2 when the time ran out and -3
// when stop (asked after every pump, when given) answered true: the child and everything
// it started in its process group are then killed. Time is measured with ClockMs()
// (platform/pump/Pump.h), so tests can drive it.
int StartAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                 const std::function<bool()>& stop = {});

}  // namespace orvane::platform
