#pragma once
// A shell for tests: while a RecordingShell lives it stands in for the real starts
// (SetShellBackend), starts nothing, and records every document opened and program
// started. Children "run" for a number of polls the test chooses and then end with the
// exit code it chooses.
//
//   RecordingShell shell;
//   shell.exitCodes["/opt/x/install-tool"] = 1;
//   ... run the code ...
//   EXPECT_EQ(shell.CallsOf(ShellCallKind::StartDetached).size(), 1u);
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/shell/Shell.h"

namespace orvane::platform {

enum class ShellCallKind { OpenDocument, StartDetached, StartChild };

struct ShellCall {
  ShellCallKind kind = ShellCallKind::OpenDocument;
  std::string target;  // the document or address, or the program
  std::vector<std::string> args;
  std::string outputFile;  // StartChild: where the child's output would go
  bool started = false;    // what the call answered
};

class RecordingShell : public ShellBackend {
 public:
  RecordingShell();
  ~RecordingShell() override;
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  // A child is started only when its program is an executable file, as a real start
  // needs; its polls answer Running this many times before it ends.
  int pollsUntilEnd = 1;
  // The exit code of a child by program; 0 for a program not listed.
  std::map<std::string, int> exitCodes;
  // Whether StartOpening and StartDetached start. The handler StartOpening starts is the
  // child "xdg-open": exitCodes["xdg-open"] is its exit code.
  bool startsSucceed = true;
  // Called with each call as it is made, so a test can look at the world at that moment.
  std::function<void(const ShellCall&)> onCall;

  const std::vector<ShellCall>& Calls() const { return calls_; }
  std::vector<ShellCall> CallsOf(ShellCallKind kind) const;
  // How many times PollChild was asked about children of this shell.
  int Polls() const { return polls_; }

  int StartOpening(const std::string& fileOrUrl) override;
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override;
  // Writes nothing to outputFile: a test that wants output there writes it from onCall.
  int StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::string& outputFile) override;
  ChildState PollChild(int pid, int* exitCode) override;

 private:
  struct Child {
    std::string program;
    int pollsLeft = 0;
    bool reaped = false;
  };
  void Record(ShellCall call);
  int AddChild(const std::string& program);

  ShellBackend* previous_;
  std::vector<ShellCall> calls_;
  std::vector<Child> children_;  // child i has the id i + 1
  int polls_ = 0;
};

}  // namespace orvane::platform
