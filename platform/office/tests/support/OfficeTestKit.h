#pragma once
// Test kit for the office layer and the converters over it: private folders, whole-file
// reads and writes, the committed fixture documents, and a stand-in "soffice" put at
// the front of PATH so the layer's own work (names, links, time-outs, clean-up) can be
// tested in milliseconds without LibreOffice.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::office_testing {

// The system's temporary folder as it was when first asked, so that tests which point
// TMPDIR elsewhere do not move their own folders into it.
inline const std::filesystem::path& SystemTemp() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path();
  return folder;
}

// A private folder, removed with everything in it when the holder goes. The name holds a
// blank, quotes and non-ASCII letters, so every path made inside it carries them.
class TestFolder {
 public:
  explicit TestFolder(const std::string& tail = "cartella con spazi 'e' \"virgolette\" àèì") {
    std::string pattern = (SystemTemp() / "orvane-office-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      root_ = pattern;
      path_ = root_ + "/" + tail;
      std::error_code ec;
      std::filesystem::create_directories(path_, ec);
      if (ec) path_.clear();
    }
  }
  ~TestFolder() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  // The folder, without a trailing '/'.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Every entry below the folder, as paths relative to it, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      all.push_back(std::filesystem::relative(it->path(), path_).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::string root_;
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The committed documents made by app/documents/converters/tests/fixtures/make_fixtures.sh.
inline std::string FixturePath(const std::string& name) {
  const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
  return (here / "../../../../app/documents/converters/tests/fixtures" / name).lexically_normal().string();
}

// Sets an environment variable for the holder's life; the old value comes back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A stand-in "soffice": a shell script alone in a folder that becomes the whole PATH
// (plus the system folders its commands need). It logs its arguments, one per line, to
// ArgsLog(), sets $out to "<--outdir>/<input's name without extension>" and $in to its
// last argument, then runs the given shell body.
class FakeOffice {
 public:
  explicit FakeOffice(const std::string& body) : path_(folder_.File("PATH")) {
    std::filesystem::create_directories(path_);
    const std::string script = path_ + "/soffice";
    WriteWholeFile(script,
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + ArgsLog() + "'; done\n"
                   "outdir=''; prev=''; in=''\n"
                   "for a in \"$@\"; do [ \"$prev\" = --outdir ] && outdir=$a; prev=$a; in=$a; done\n"
                   "name=$(basename \"$in\"); out=\"$outdir/${name%.*}\"\n" +
                       body + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    env_ = std::make_unique<ScopedEnv>("PATH", path_ + ":/usr/bin:/bin");
  }

  std::string ArgsLog() const { return folder_.File("args.log"); }
  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    std::istringstream in(ReadWholeFile(ArgsLog()));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  // A file of the fake's own folder, for payloads and pid files.
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  TestFolder folder_{"fake office"};
  std::string path_;
  std::unique_ptr<ScopedEnv> env_;
};

// A PATH without any "soffice".
class NoOffice {
 public:
  NoOffice() : env_("PATH", folder_.Path()) {}

 private:
  TestFolder folder_{"empty"};
  ScopedEnv env_;
};

}  // namespace orvane::office_testing
