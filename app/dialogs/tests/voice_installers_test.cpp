// The voice installers built into the program folder: they answer at once when their
// packages are installed, and otherwise ask the package manager for exactly their fixed
// packages, in the way the user's rights allow. The package manager and the tools that
// grant rights are stand-ins here, so nothing is ever installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/Files.h"
#include "platform/shell/Shell.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct Installer {
  const char* program;
  const char* packages;
};
constexpr Installer kInstallers[] = {
    {"install-speech-runtime", "espeak-ng libespeak-ng1"},
    {"install-sound-control", "pavucontrol"},
    {"install-italian-voices", "espeak-ng-data"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class VoiceInstallersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-installers-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    stubs_ = std::string(pattern) + "/";
    log_ = stubs_ + "log";
  }
  void TearDown() override { fs::remove_all(stubs_); }

  // A stand-in program in the stub folder: it records its name and arguments, runs body,
  // and exits with code.
  void Stub(const std::string& name, const std::string& body = "", int code = 0) {
    const std::string path = stubs_ + name;
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> \"" << log_ << "\"\n"
                        << body << "\nexit " << code << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  // Runs the installer from the program folder with PATH set to path.
  int Run(const std::string& program, const std::string& path) {
    return platform::StartAndWait("/usr/bin/env", {"PATH=" + path, platform::ExeFolderPath() + program}, 120000);
  }

  std::string stubs_;
  std::string log_;
};

// On this machine every package is installed: each installer says so and ends, without
// asking the package manager or anyone's rights.
TEST_F(VoiceInstallersTest, AnswerAtOnceWhenTheirPackagesArePresent) {
  for (const char* tool : {"apt-get", "pkexec", "sudo"}) Stub(tool, "", 1);
  const char* path = std::getenv("PATH");
  for (const Installer& installer : kInstallers) {
    SCOPED_TRACE(installer.program);
    ASSERT_TRUE(platform::FileExists(platform::ExeFolderPath() + installer.program));
    EXPECT_EQ(Run(installer.program, stubs_ + ":" + (path ? path : "/usr/bin:/bin")), 0);
  }
  EXPECT_EQ(ReadFile(log_), "");
}

// With the packages missing: root installs directly, a user through pkexec, else sudo;
// success is what is installed afterwards, not what the package manager answered.
TEST_F(VoiceInstallersTest, InstallTheirOwnPackagesAsTheUsersRightsAllow) {
  struct Case {
    const char* name;
    const char* uid;
    bool pkexec;
    bool sudo;
    bool installs;  // the packages are there once the package manager has run
    const char* expectedCall;  // "%p" stands for the installer's packages
    int expectedCode;
  } cases[] = {
      {"root, installed", "0", true, true, true, "apt-get install -y %p", 0},
      {"root, nothing installed", "0", true, true, false, "apt-get install -y %p", 1},
      {"user with pkexec", "1000", true, true, true,
       "pkexec env DEBIAN_FRONTEND=noninteractive apt-get install -y %p", 0},
      {"user with sudo only", "1000", false, true, true,
       "sudo DEBIAN_FRONTEND=noninteractive apt-get install -y %p", 0},
      {"user without either", "1000", false, false, true, "", 1},
  };
  for (const Installer& installer : kInstallers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(installer.program) + ": " + c.name);
      fs::remove_all(stubs_);
      fs::create_directory(stubs_);
      const std::string marker = stubs_ + "installed";
      // dpkg-query reports the packages installed only once the marker exists.
      std::ofstream(stubs_ + "dpkg-query")
          << "#!/bin/sh\nif [ -e \"" << marker << "\" ]; then printf 'install ok installed';"
          << " else printf 'unknown ok not-installed'; fi\n";
      fs::permissions(stubs_ + "dpkg-query", fs::perms::owner_all);
      std::ofstream(stubs_ + "id") << "#!/bin/sh\necho " << c.uid << "\n";
      fs::permissions(stubs_ + "id", fs::perms::owner_all);
      const std::string install = c.installs ? ": > \"" + marker + "\"" : "";
      Stub("apt-get", install);
      if (c.pkexec) Stub("pkexec", install);
      if (c.sudo) Stub("sudo", install);

      // Only the stub folder: no real package manager can be reached.
      EXPECT_EQ(Run(installer.program, stubs_), c.expectedCode);

      std::string expected = c.expectedCall;
      if (const auto at = expected.find("%p"); at != std::string::npos)
        expected.replace(at, 2, installer.packages);
      EXPECT_EQ(ReadFile(stubs_ + "log"), expected.empty() ? "" : expected + "\n");
    }
  }
}

}  // namespace
}  // namespace orvane
