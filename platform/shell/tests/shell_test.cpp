#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"
#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;
using testing::WriteWholeFile;

// Waits (bounded by wall time) until check() holds.
template <typename Check>
bool Eventually(Check check, int boundMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return check();
}

// "R", "S", "Z"... from /proc/<pid>/stat; empty when the process is gone entirely.
std::string ProcessState(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return {};
  return stat.substr(close + 2, 1);
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  void TearDown() override {
    SetPumpHandler(nullptr);
    SetClock(nullptr);
  }
  TempFolder dir;
};

// Each argument must arrive byte for byte: nothing in it may be read by a shell.
TEST_F(ShellTest, ArgumentsReachTheChildUnchanged) {
  const std::string marker = dir.File("marker");
  const std::string cases[] = {
      "two words",
      "\"double\" and 'single' quotes",
      "first; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "*",
      "$HOME ~ \\n & | > <",
      "line\nbreak",
      "-n",
      "",
      "caff\xC3\xA8 ed \xE2\x82\xAC",  // UTF-8 file-name text
  };
  const std::string out = dir.File("out");
  for (const std::string& arg : cases) {
    SCOPED_TRACE(arg);
    std::filesystem::remove(out);
    const int rc = StartAndWait("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", arg, out}, 60000);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadWholeFile(out), arg);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ShellTest, AnswersTheChildsExitCode) {
  struct Case {
    std::string script;
    int expected;
  } cases[] = {
      {"exit 0", 0},
      {"exit 7", 7},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(StartAndWait("/bin/sh", {"-c", c.script}, 60000), c.expected);
  }
  // Found through PATH when named without a folder.
  EXPECT_EQ(StartAndWait("sh", {"-c", "exit 3"}, 60000), 3);
}

TEST_F(ShellTest, MissingProgramIsMinusOne) {
  EXPECT_EQ(StartAndWait(dir.File("no-such-program"), {}, 1000), -1);
  EXPECT_EQ(StartAndWait("orvane-no-such-program-anywhere", {"x"}, 1000), -1);
  EXPECT_EQ(StartAndWait("", {}, 1000), -1);
  EXPECT_FALSE(StartDetached(dir.File("no-such-program"), {}));
  EXPECT_FALSE(StartDetached("", {}));

  // A file that exists but may not be executed.
  const std::string plain = dir.File("not-executable");
  WriteWholeFile(plain, "#!/bin/sh\nexit 0\n");
  chmod(plain.c_str(), 0644);
  EXPECT_EQ(StartAndWait(plain, {}, 1000), -1);
}

// The time-out is measured on the injectable clock, which here moves only once the child
// is known to be running; the child's own child must die with it.
TEST_F(ShellTest, TimeOutKillsTheChildAndWhatItStarted) {
  const std::string pids = dir.File("pids");
  ManualClock clock(1000);
  int pumps = 0;
  SetPumpHandler([&] {
    ++pumps;
    if (!ReadWholeFile(pids).empty() && ReadWholeFile(pids).back() == '\n') clock.Advance(250);
  });
  const int rc = StartAndWait(
      "/bin/sh", {"-c", "sleep 300 & echo $$ $! > \"$1\"; wait", "sh", pids}, 5000);
  EXPECT_EQ(rc, -2);
  EXPECT_GE(pumps, 20);  // 5000 ms in steps of 250 ms, all through the pump

  const std::string text = ReadWholeFile(pids);
  const pid_t shell = static_cast<pid_t>(std::atoi(text.c_str()));
  const pid_t sleeper = static_cast<pid_t>(std::atoi(text.substr(text.find(' ') + 1).c_str()));
  ASSERT_GT(shell, 0);
  ASSERT_GT(sleeper, 0);
  // Our own child is reaped at once; the grandchild belongs to init by now and may stay
  // a zombie for a moment, but must not be running.
  EXPECT_EQ(ProcessState(shell), "");
  EXPECT_TRUE(Eventually([&] {
    const std::string s = ProcessState(sleeper);
    return s.empty() || s == "Z";
  }));
}

// Stopping is asked after the pumps; once it says so the child and its own child end,
// whatever time is left.
TEST_F(ShellTest, StopKillsTheChildAndWhatItStarted) {
  const std::string pids = dir.File("pids");
  int asked = 0;
  const auto stop = [&] {
    ++asked;
    return !ReadWholeFile(pids).empty() && ReadWholeFile(pids).back() == '\n';
  };
  const int rc = StartAndWait("/bin/sh", {"-c", "sleep 300 & echo $$ $! > \"$1\"; wait", "sh", pids}, -1, stop);
  EXPECT_EQ(rc, -3);
  EXPECT_GE(asked, 1);
  const std::string text = ReadWholeFile(pids);
  const pid_t shell = static_cast<pid_t>(std::atoi(text.c_str()));
  const pid_t sleeper = static_cast<pid_t>(std::atoi(text.substr(text.find(' ') + 1).c_str()));
  ASSERT_GT(sleeper, 0);
  EXPECT_EQ(ProcessState(shell), "");
  EXPECT_TRUE(Eventually([&] {
    const std::string s = ProcessState(sleeper);
    return s.empty() || s == "Z";
  }));
  // A stop that never says so leaves the exit code as it was.
  EXPECT_EQ(StartAndWait("/bin/sh", {"-c", "exit 7"}, -1, [] { return false; }), 7);
}

TEST_F(ShellTest, NegativeTimeOutWaitsForTheEnd) {
  ManualClock clock(0);
  SetPumpHandler([&] { clock.Advance(1000000); });  // time flies, yet nothing may expire
  EXPECT_EQ(StartAndWait("/bin/sh", {"-c", "sleep 0.2; exit 5"}, -1), 5);
}

TEST_F(ShellTest, DetachedChildGetsItsArgumentsAndLeavesNoZombie) {
  const std::string out = dir.File("detached");
  const std::string arg = "a b; $(x) \"q\"";
  ASSERT_TRUE(StartDetached("/bin/sh", {"-c", "printf '%s\\n%s\\n' $$ \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"",
                                        "sh", arg, out}));
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(out); }));
  const std::string text = ReadWholeFile(out);
  const pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(text.substr(text.find('\n') + 1), arg + "\n");
  // The child has ended; it must be reaped, not left as a zombie of ours.
  EXPECT_TRUE(Eventually([&] { return ProcessState(pid).empty(); }));
}

// xdg-open is looked up in PATH; a stand-in records what it was given, and the caller
// learns from its exit code whether it could open the file.
TEST_F(ShellTest, StartOpeningHandsTheNameToXdgOpenAndTellsItsEnd) {
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string out = dir.File("opened");
  const std::string tool = dir.File("xdg-open");
  // Exits with the status named by the file's first letter: "/tmp/..." opens, "3..." does not.
  WriteWholeFile(tool, "#!/bin/sh\nprintf %s \"$1\" > \"" + out + ".tmp\" && /bin/mv \"" + out + ".tmp\" \"" +
                           out + "\"\ncase \"$1\" in 3*) echo 'xdg-open: no method available' >&2; exit 3 ;; esac\n");
  chmod(tool.c_str(), 0755);
  const auto endOf = [](int child) {
    int exitCode = -1;
    ChildState state = ChildState::Running;
    Eventually([&] { return (state = PollChild(child, &exitCode)) != ChildState::Running; });
    return state == ChildState::Ended ? exitCode : -100;
  };

  setenv("PATH", dir.Path().c_str(), 1);
  const std::string doc = "/tmp/my file; $(rm -rf x) 'n'.txt";
  const int opened = StartOpening(doc);
  const int openedEnd = endOf(opened);
  const std::string given = ReadWholeFile(out);
  const int failing = StartOpening("3 no program for this");
  const int emptyStarted = StartOpening("");
  const std::string empty = dir.File("empty");
  std::filesystem::create_directory(empty);
  setenv("PATH", empty.c_str(), 1);
  const int withoutTool = StartOpening("/tmp/x.txt");
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(emptyStarted, -1);
  EXPECT_EQ(withoutTool, -1);
  ASSERT_GT(opened, 0);
  EXPECT_EQ(openedEnd, 0);
  EXPECT_EQ(given, doc);
  ASSERT_GT(failing, 0);
  EXPECT_EQ(endOf(failing), 3);
}

// A child the caller polls: running while it runs, then its exit code once, then
// nothing more to say about it (it has been reaped).
TEST_F(ShellTest, PolledChildReportsItsEndOnce) {
  struct Case {
    std::string script;
    int expected;
  } cases[] = {
      {"exit 0", 0},
      {"exit 5", 5},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string gate = dir.File("gate");
    std::filesystem::remove(gate);
    // The child waits for the gate, so it is seen running before it ends.
    const int pid = StartChild("/bin/sh", {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; " + c.script,
                                           "sh", gate});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(PollChild(pid), ChildState::Running);
    WriteWholeFile(gate, "");
    int code = -100;
    ASSERT_TRUE(Eventually([&] { return PollChild(pid, &code) == ChildState::Ended; }));
    EXPECT_EQ(code, c.expected);
    EXPECT_EQ(PollChild(pid, &code), ChildState::Unknown);
  }
  EXPECT_EQ(StartChild(dir.File("no-such-program"), {}), -1);
  EXPECT_EQ(PollChild(-1), ChildState::Unknown);
  EXPECT_EQ(PollChild(1), ChildState::Unknown);  // init is no child of ours
}

// A child's output and error streams go to the file asked for, made anew and readable by
// this user only; a file that cannot be made starts nothing.
TEST_F(ShellTest, ChildOutputGoesToTheFileAskedFor) {
  const std::string output = dir.File("output");
  WriteWholeFile(output, "old text that must go\n");
  const int pid = StartChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 2"}, output);
  ASSERT_GT(pid, 0);
  int code = -100;
  ASSERT_TRUE(Eventually([&] { return PollChild(pid, &code) == ChildState::Ended; }));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(ReadWholeFile(output), "out\nerr\n");
  struct stat st {};
  ASSERT_EQ(stat(output.c_str(), &st), 0);
  std::filesystem::remove(output);
  const int fresh = StartChild("/bin/sh", {"-c", "echo made"}, output);
  ASSERT_GT(fresh, 0);
  ASSERT_TRUE(Eventually([&] { return PollChild(fresh) == ChildState::Ended; }));
  ASSERT_EQ(stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(StartChild("/bin/sh", {"-c", "exit 0"}, dir.File("no-such-folder/output")), -1);
}

}  // namespace
}  // namespace orvane::platform
