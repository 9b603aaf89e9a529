#pragma once
// For end-to-end tests of the plug-ins with the real program: the private folder of
// FakeProgramFolder whose "orvane" is a wrapper that runs the built program offscreen,
// with speech events but no sound, asked to report what it reads. Each start keeps a log
// of its own: the arguments, the program's process id, its error stream and how it ended.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/Files.h"
#include "plugins/common/tests/support/FakeProgram.h"

namespace orvane::plugins::testing {

class RealProgramFolder : public FakeProgramFolder {
 public:
  // One start of the program, as its log tells it.
  struct Run {
    std::vector<std::string> args;
    int pid = 0;                       // the program's, once started
    std::vector<std::string> read;     // the paragraphs handed to speech, in UTF-8
    bool readingEnded = false;
    std::optional<int> status;         // once it ended: its exit status, 128 + signal if killed
    std::string log;
    bool operator<(const Run& o) const { return args < o.args; }
  };

  RealProgramFolder() {
    for (const char* sub : {"logs", "home", "runtime"}) std::filesystem::create_directories(File(sub));
    ::chmod(File("runtime").c_str(), 0700);
    platform::testing::WriteWholeFile(
        Program(),
        "#!/bin/sh\n"
        "log=\"" + File("logs") + "/run.$$\"\n"
        "export QT_QPA_PLATFORM=offscreen ORVANE_SPEECH_AUDIO=none ORVANE_REPORT_READING=1\n"
        "export HOME=\"" + File("home") + "\" XDG_CONFIG_HOME=\"" + File("home") + "/.config\"\n"
        "export XDG_RUNTIME_DIR=\"" + File("runtime") + "\"\n"
        "for a in \"$@\"; do printf 'orvane: argument %s\\n' \"$a\"; done > \"$log\"\n"
        "\"" ORVANE_PROGRAM "\" \"$@\" 2>>\"$log\" &\n"
        "echo \"orvane: program $!\" >> \"$log\"\n"
        "wait $!\n"
        "echo \"orvane: ended with status $?\" >> \"$log\"\n");
    ::chmod(Program().c_str(), 0755);
  }

  // The runs logged, sorted by their arguments, once count of them are there and done()
  // holds for each, or after a generous wait (a document converted by LibreOffice
  // included).
  template <typename Done>
  std::vector<Run> WaitForRuns(std::size_t count, Done done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      std::vector<Run> runs = Runs();
      bool all = runs.size() >= count;
      for (const Run& run : runs) all = all && done(run);
      if (all || std::chrono::steady_clock::now() > deadline) return runs;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::vector<Run> WaitForEnds(std::size_t count) const {
    return WaitForRuns(count, [](const Run& run) { return run.status.has_value(); });
  }

  // Ends the programs still running when the test does.
  ~RealProgramFolder() {
    for (const Run& run : Runs())
      if (run.pid > 0 && !run.status) ::kill(run.pid, SIGKILL);
  }

 private:
  std::vector<Run> Runs() const {
    std::vector<Run> runs;
    for (const auto& entry : std::filesystem::directory_iterator(File("logs"))) {
      Run run;
      run.log = platform::testing::ReadWholeFile(entry.path().string());
      std::istringstream in(run.log);
      for (std::string line; std::getline(in, line);) {
        const auto after = [&](const std::string& head) -> std::optional<std::string> {
          if (line.rfind(head, 0) != 0) return std::nullopt;
          return line.substr(head.size());
        };
        if (auto v = after("orvane: argument ")) run.args.push_back(*v);
        else if (auto v = after("orvane: program ")) run.pid = std::stoi(*v);
        else if (auto v = after("orvane: reading paragraph ")) run.read.push_back(*v);
        else if (after("orvane: reading ended ")) run.readingEnded = true;
        else if (auto v = after("orvane: ended with status ")) run.status = std::stoi(*v);
      }
      runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end());
    return runs;
  }
};

// The paragraphs of a reading that hold any text, without the blanks around them.
inline std::vector<std::string> TextParagraphs(const std::vector<std::string>& read) {
  std::vector<std::string> kept;
  for (const std::string& p : read) {
    const auto first = p.find_first_not_of(" \t");
    if (first != std::string::npos) kept.push_back(p.substr(first, p.find_last_not_of(" \t") - first + 1));
  }
  return kept;
}

}  // namespace orvane::plugins::testing
