#pragma once
// For end-to-end tests of the plug-ins: a private folder with a registry, a program
// folder holding a stand-in "orvane" that records every start, and a temporary folder
// for hand-over files; the environment points at them while the fixture lives.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::plugins::testing {

// Calls the registration export name of the built plug-in library file (in the program
// folder, beside the tests), as the program does.
inline platform::HRESULT CallPluginExport(const std::string& file, const char* name) {
  platform::Library library = platform::Library::Adopt(platform::LoadLibraryFile(platform::ExeFolderPath() + file));
  const auto entry = library.Entry<platform::DllRegisterServerFn>(name);
  return entry ? entry() : platform::E_FAIL;
}

class FakeProgramFolder {
 public:
  // One start of the stand-in: its arguments and the bytes of the file its first
  // argument named at that moment (the real program deletes hand-over files).
  struct Start {
    std::vector<std::string> args;
    std::string firstFile;
    bool operator<(const Start& o) const { return args < o.args; }
  };

  FakeProgramFolder() {
    for (const char* sub : {"program", "starts", "registry", "tmp", "data", "files"})
      std::filesystem::create_directories(root_.File(sub));
    Set("ORVANE_REGISTRY_DIR", root_.File("registry"));
    Set("TMPDIR", root_.File("tmp"));
    Set("XDG_DATA_HOME", root_.File("data"));
    const std::string starts = root_.File("starts");
    // Arguments, each ended by a zero byte, then the first argument's file; written
    // under a temporary name and renamed, so a reader never sees half a record.
    platform::testing::WriteWholeFile(Program(),
                                      "#!/bin/sh\n"
                                      "out=\"" + starts + "/start.$$\"\n"
                                      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                                      "cat \"$1\" > \"$out.file\" 2>/dev/null\n"
                                      "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(Program().c_str(), 0755);
  }
  ~FakeProgramFolder() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  FakeProgramFolder(const FakeProgramFolder&) = delete;
  FakeProgramFolder& operator=(const FakeProgramFolder&) = delete;

  std::string File(const std::string& name) const { return root_.File(name); }
  const std::string& Root() const { return root_.Path(); }
  std::string ProgramFolder() const { return root_.File("program"); }
  std::string Program() const { return root_.File("program/orvane"); }
  std::string TempFolder() const { return root_.File("tmp"); }

  // Sets an environment variable until the fixture ends.
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // The starts recorded, sorted by their arguments, once count of them are there or
  // after a generous wait.
  std::vector<Start> Starts(std::size_t count) const {
    std::vector<Start> starts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      starts.clear();
      for (const auto& entry : std::filesystem::directory_iterator(root_.File("starts"))) {
        const std::string name = entry.path().filename().string();
        if (name.find('.', 6) != std::string::npos) continue;  // "start.<pid>" only
        Start start;
        std::istringstream in(platform::testing::ReadWholeFile(entry.path().string()));
        for (std::string arg; std::getline(in, arg, '\0');) start.args.push_back(arg);
        start.firstFile = platform::testing::ReadWholeFile(entry.path().string() + ".file");
        starts.push_back(std::move(start));
      }
      if (starts.size() >= count || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(starts.begin(), starts.end());
    return starts;
  }

 private:
  platform::testing::TempFolder root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace orvane::plugins::testing
