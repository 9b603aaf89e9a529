// Points the program's temporary-text folder at a folder of the test's own for as long as
// it lives. At its end the texts claimed there are deleted with their owner mark, as the
// program does when it ends, and the folder before it comes back: a test run leaves no
// owner mark in its working folder, and a later test in the same process starts with no
// mark of a folder that is gone.
#pragma once

#include <filesystem>
#include <string>

#include "common/Globals.h"
#include "common/TempTextFiles.h"

namespace orvane::testing {

class ScopedTempTextFolder {
 public:
  // folder is made when missing.
  explicit ScopedTempTextFolder(const std::filesystem::path& folder) : saved_(TmpDir) {
    std::filesystem::create_directories(folder);
    TmpDir = folder.string() + "/";
  }
  ~ScopedTempTextFolder() {
    try {
      DeleteTempTextFiles();
    } catch (...) {
      // A text that cannot be deleted goes with the test's folder.
    }
    TmpDir = saved_;
  }
  ScopedTempTextFolder(const ScopedTempTextFolder&) = delete;
  ScopedTempTextFolder& operator=(const ScopedTempTextFolder&) = delete;

 private:
  std::string saved_;
};

}  // namespace orvane::testing
