/*
 * Stands in for the real shell backend while it lives and records each start without spawning
 * anything. The constructor installs it and keeps the previous backend, and the destructor puts
 * that one back, so nested shells must end in reverse order. Each successful start adds a pretend
 * child whose id is its index plus one. PollChild counts that child down, then reports it Ended
 * once.
 */
#include "platform/shell/RecordingShell.h"

#include <unistd.h>

#include <sys/stat.h>

#include <utility>

namespace orvane::platform {

RecordingShell::RecordingShell() : previous_(SetShellBackend(this)) {}

RecordingShell::~RecordingShell() { SetShellBackend(previous_); }

std::vector<ShellCall> RecordingShell::CallsOf(ShellCallKind kind) const {
  std::vector<ShellCall> out;
  for (const ShellCall& call : calls_)
    if (call.kind == kind) out.push_back(call);
  return out;
}

// The call is stored before onCall runs, so the handler already finds it in Calls().
void RecordingShell::Record(ShellCall call) {
  calls_.push_back(std::move(call));
  if (onCall) onCall(calls_.back());
}

int RecordingShell::AddChild(const std::string& program) {
  // The pollsUntilEnd value is copied when the child starts. With 1, the first poll answers
  // Running and the second Ended.
  children_.push_back({program, pollsUntilEnd, false});
  return static_cast<int>(children_.size());
}

int RecordingShell::StartOpening(const std::string& fileOrUrl) {
  Record({ShellCallKind::OpenDocument, fileOrUrl, {}, {}, startsSucceed});
  return startsSucceed ? AddChild("xdg-open") : -1;
}

bool RecordingShell::StartDetached(const std::string& program, const std::vector<std::string>& args) {
  Record({ShellCallKind::StartDetached, program, args, {}, startsSucceed});
  return startsSucceed;
}

int RecordingShell::StartChild(const std::string& program, const std::vector<std::string>& args,
                               const std::string& outputFile) {
  struct stat st {};
  const bool runnable =
      stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(program.c_str(), X_OK) == 0;
  Record({ShellCallKind::StartChild, program, args, outputFile, runnable});
  return runnable ? AddChild(program) : -1;
}

ChildState RecordingShell::PollChild(int pid, int* exitCode) {
  if (pid <= 0 || pid > static_cast<int>(children_.size())) return ChildState::Unknown;
  // Out-of-range ids are not counted, but polls of an already reaped child are.
  ++polls_;
  Child& child = children_[pid - 1];
  if (child.reaped) return ChildState::Unknown;
  if (child.pollsLeft > 0) {
    --child.pollsLeft;
    return ChildState::Running;
  }
  child.reaped = true;
  const auto code = exitCodes.find(child.program);
  if (exitCode) *exitCode = code == exitCodes.end() ? 0 : code->second;
  return ChildState::Ended;
}

}  // namespace orvane::platform
