/*
 * Tests the files layer on a real scratch folder that FilesTest makes with mkdtemp for each test
 * and removes afterwards, so no test sees another's files. The folder tests change process
 * environment variables through ScopedEnv objects, whose destructors put the old values back in
 * reverse order of declaration. The case of a folder with another owner needs root, since it calls
 * chown. The last test forks a child that holds the scratch folder's lock, and checks that
 * HoldFolder waits out a running holder but gives up at once on a stopped one.
 */
#include "platform/files/Files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its contents.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-files-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the real folder name; a
    // failed ASSERT here skips the test body.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The trailing "/" lets tests build paths by plain concatenation, as the layer's own folders
    // do.
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line looks at them.
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }

  std::string dir_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // old_ stays empty only when the variable was unset, so the destructor can tell unset (unset
    // it again) from set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }
 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(FilesTest, CreateExclusiveCreatesOnceWithOwnerOnlyMode) {
  const std::string name = dir_ + "0.vtm";
  int error = 0;
  ASSERT_TRUE(CreateExclusive(name, &error));
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  // A second call on the same name must lose with EEXIST, and a missing parent must report ENOENT,
  // showing that errno reaches the caller.
  EXPECT_FALSE(CreateExclusive(name, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(CreateExclusive(dir_ + "missing/0.vtm", &error));
  EXPECT_EQ(error, ENOENT);
}

// The link points at a name that does not exist; O_EXCL must refuse the link itself instead of
// creating "target" through it.
TEST_F(FilesTest, CreateExclusiveDoesNotFollowADanglingLink) {
  const std::string link = dir_ + "link.vtm";
  ASSERT_EQ(::symlink((dir_ + "target").c_str(), link.c_str()), 0);
  int error = 0;
  EXPECT_FALSE(CreateExclusive(link, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(PathExists(dir_ + "target"));
  EXPECT_TRUE(PathExists(link));
  // FileExists follows the link and finds nothing, while PathExists sees the link entry.
  EXPECT_FALSE(FileExists(link));
}

TEST_F(FilesTest, ExistenceAndSizeTellFilesFromFolders) {
  Write("a.txt", "hello");
  fs::create_directory(dir_ + "sub");
  EXPECT_TRUE(FileExists(dir_ + "a.txt"));
  EXPECT_FALSE(DirectoryExists(dir_ + "a.txt"));
  EXPECT_TRUE(DirectoryExists(dir_ + "sub"));
  EXPECT_FALSE(FileExists(dir_ + "sub"));
  EXPECT_TRUE(PathExists(dir_ + "sub"));
  EXPECT_FALSE(PathExists(dir_ + "none"));

  EXPECT_EQ(FileSize64(dir_ + "a.txt"), 5);
  EXPECT_EQ(FileSize64(dir_ + "none"), -1);
  // A folder gives -1 just as a missing name does, never the folder's own size.
  EXPECT_EQ(FileSize64(dir_ + "sub"), -1);
}

TEST_F(FilesTest, ForceDirectoriesMakesEveryMissingLevel) {
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c"));
  EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c/"));  // already there
  Write("file", "x");
  // Fails because a parent on the way is a plain file; the empty path fails too.
  EXPECT_FALSE(ForceDirectories(dir_ + "file/d"));
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FilesTest, DeleteFileRemovesFilesOnly) {
  Write("a.vtm", "x");
  fs::create_directory(dir_ + "d.vtm");
  EXPECT_TRUE(DeleteFile(dir_ + "a.vtm"));
  EXPECT_FALSE(FileExists(dir_ + "a.vtm"));
  EXPECT_FALSE(DeleteFile(dir_ + "a.vtm"));
  EXPECT_FALSE(DeleteFile(dir_ + "d.vtm"));
  EXPECT_TRUE(DirectoryExists(dir_ + "d.vtm"));
}

TEST_F(FilesTest, PositionalIoReachesBeyondFourGigabytes) {
  const std::string name = dir_ + "big.bin";
  File f;
  ASSERT_TRUE(f.Open(name, File::Mode::Create));
  // 5 × 2^30 + 3 = 5368709123, past 2^32 = 4294967296, so any 32-bit offset would wrap; nothing is
  // written between the two ends.
  const std::int64_t far = (std::int64_t{5} << 30) + 3;  // sparse: no real space taken
  ASSERT_EQ(f.WriteAt(far, "tail", 4), 4);
  ASSERT_EQ(f.WriteAt(0, "head", 4), 4);
  EXPECT_EQ(f.Size(), far + 4);
  char buf[8] = {};
  // The 8-byte buffer gets only the 4 bytes before the end; one more call at the end gives 0.
  EXPECT_EQ(f.ReadAt(far, buf, sizeof buf), 4);  // short at the end of the file
  EXPECT_EQ(std::string(buf, 4), "tail");
  EXPECT_EQ(f.ReadAt(far + 4, buf, sizeof buf), 0);
  // Positional calls leave the shared position alone.
  EXPECT_EQ(f.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "head");
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(FileSize64(name), far + 4);
}

TEST_F(FilesTest, OpenModes) {
  File f;
  EXPECT_FALSE(f.Open(dir_ + "none", File::Mode::Read));
  EXPECT_EQ(f.Error(), ENOENT);
  EXPECT_FALSE(f.Open(dir_ + "none", File::Mode::ReadWrite));
  fs::create_directory(dir_ + "sub");
  // A folder cannot be opened even for reading.
  EXPECT_FALSE(f.Open(dir_ + "sub", File::Mode::Read));

  ASSERT_TRUE(f.Open(dir_ + "log", File::Mode::Append));
  EXPECT_EQ(f.Write("ab", 2), 2);
  // Reopening the same object closes the first descriptor, and Append puts "cd" after "ab".
  ASSERT_TRUE(f.Open(dir_ + "log", File::Mode::Append));  // reopening closes the first
  EXPECT_EQ(f.Write("cd", 2), 2);
  ASSERT_TRUE(f.Open(dir_ + "log", File::Mode::Read));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");

  ASSERT_TRUE(f.Open(dir_ + "log", File::Mode::Create));  // empties
  EXPECT_EQ(f.Size(), 0);
  File moved = std::move(f);
  // The moved-from object must read as closed, or its destructor would close the descriptor now
  // owned by moved.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST_F(FilesTest, WritingModesRefuseALinkInTheFilesPlace) {
  Write("victim", "keep");
  const std::string link = dir_ + "0.vtm";
  ASSERT_EQ(::symlink((dir_ + "victim").c_str(), link.c_str()), 0);
  // Each writing mode must fail with ELOOP and leave the target's "keep" untouched.
  for (File::Mode mode : {File::Mode::Create, File::Mode::Append, File::Mode::ReadWrite}) {
    File f;
    EXPECT_FALSE(f.Open(link, mode)) << static_cast<int>(mode);
    EXPECT_EQ(f.Error(), ELOOP);
  }
  std::ifstream in(dir_ + "victim");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  File reader;
  EXPECT_TRUE(reader.Open(link, File::Mode::Read));  // reading through a link is harmless
}

// Folders that could be someone else's, or reachable by someone else, are not private.
TEST_F(FilesTest, IsPrivateFolderWantsOurOwnUnsharedRealFolder) {
  struct Case {
    const char* name;
    mode_t mode;
    bool link;
    bool otherOwner;
    bool expected;
  };
  const Case cases[] = {
      {"own 0700", 0700, false, false, true},
      {"own 0755", 0755, false, false, true},
      {"world-writable", 0777, false, false, false},
      {"group-writable", 0770, false, false, false},
      {"link to an own folder", 0700, true, false, false},
      {"of another owner", 0700, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string real = dir_ + c.name + " real";
    // mkdir's mode is cut by the umask, so chmod sets the exact bits each case needs, such as
    // 0777.
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
    if (c.otherOwner) {
      // Gives the folder to uid and gid 65534, which differ from root's own.
      ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0) << "the test needs to run as root";
    }
    std::string path = real;
    if (c.link) {
      path = dir_ + c.name;
      ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    }
    EXPECT_EQ(IsPrivateFolder(path), c.expected);
    // With a trailing "/", path lookup follows a final symbolic link, so the link case checks that
    // this form is refused as well.
    EXPECT_EQ(IsPrivateFolder(path + "/"), c.expected);
  }
  EXPECT_FALSE(IsPrivateFolder(dir_ + "missing"));
  Write("file", "");
  EXPECT_FALSE(IsPrivateFolder(dir_ + "file"));
}

TEST_F(FilesTest, MakePrivateFolderGivesAFreshOwnerOnlyFolder) {
  const std::string a = MakePrivateFolder(dir_ + "t-");
  const std::string b = MakePrivateFolder(dir_ + "t-");
  ASSERT_FALSE(a.empty());
  // Two calls with the same prefix must give two different folders.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.back(), '/');
  EXPECT_EQ(a.rfind(dir_ + "t-", 0), 0u);
  EXPECT_TRUE(IsPrivateFolder(a));
  // Exactly rwx for the owner and nothing for group or others.
  EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
  // A missing parent gives the empty string.
  EXPECT_EQ(MakePrivateFolder(dir_ + "missing/t-"), "");
}

TEST_F(FilesTest, ListByMaskMatchesWildcardsSortedWithSizes) {
  Write("a.vtm", "12345");
  Write("1i.vtm", "");
  Write("10.vtm", "1");
  Write("b.VTM", "");
  Write("x.txt", "");
  Write("noext", "");
  Write("a.vtm.bak", "");
  fs::create_directory(dir_ + "d.vtm");

  struct Case {
    std::string mask;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.vtm", {"10.vtm", "1i.vtm", "a.vtm", "d.vtm"}},
      {"?.vtm", {"a.vtm", "d.vtm"}},
      {"1*.vtm", {"10.vtm", "1i.vtm"}},
      {"1?.vtm", {"10.vtm", "1i.vtm"}},
      {"*.*", {"10.vtm", "1i.vtm", "a.vtm", "a.vtm.bak", "b.VTM", "d.vtm", "noext", "x.txt"}},
      {"*", {"10.vtm", "1i.vtm", "a.vtm", "a.vtm.bak", "b.VTM", "d.vtm", "noext", "x.txt"}},
      {"noext", {"noext"}},
      {"*x*t", {"noext", "x.txt"}},
      {"*.vtm*k", {"a.vtm.bak"}},
      {"*.zzz", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListByMask(dir_, c.mask)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.mask;
  }

  // Without a trailing "/" on the folder, fullPath must still get one "/" between folder and name.
  const auto entries = ListByMask(dir_.substr(0, dir_.size() - 1), "?.vtm");  // no trailing "/"
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].fullPath, dir_ + "a.vtm");
  EXPECT_EQ(entries[0].size, 5);
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_TRUE(entries[1].isDirectory);
  // "d.vtm" is a folder, so its size reads 0 and it is not a regular file.
  EXPECT_EQ(entries[1].size, 0);
  EXPECT_TRUE(entries[0].isRegularFile);
  EXPECT_FALSE(entries[1].isRegularFile);

  EXPECT_TRUE(ListByMask(dir_ + "missing/", "*").empty());
}

TEST_F(FilesTest, ListByMaskTellsTheEntryItselfFromWhatALinkReaches) {
  Write("old.vtm", "12345");
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "old.vtm").c_str(), times, 0), 0);
  ASSERT_EQ(::symlink((dir_ + "old.vtm").c_str(), (dir_ + "link.vtm").c_str()), 0);
  const struct timespec linkTimes[2] = {{1500000000, 0}, {1500000000, 0}};
  // AT_SYMLINK_NOFOLLOW sets the link's own time, 1500000000, apart from its target's 1000000000.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "link.vtm").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

  const auto entries = ListByMask(dir_, "*.vtm");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "link.vtm");
  EXPECT_FALSE(entries[0].isRegularFile);
  // The link entry reports its own time and is not a regular file, while its size, 5, comes from
  // the file it reaches; "link.vtm" sorts before "old.vtm".
  EXPECT_EQ(entries[0].modifiedSeconds, 1500000000);
  EXPECT_EQ(entries[0].size, 5);  // the size is what the link reaches, as before
  EXPECT_TRUE(entries[1].isRegularFile);
  EXPECT_EQ(entries[1].modifiedSeconds, 1000000000);
}

TEST(FilesFolders, ExeFolderHoldsThisTest) {
  const std::string exe = ExeFolderPath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  // The program's own name, read from /proc/self/exe, must exist in the folder given.
  EXPECT_TRUE(FileExists(exe + std::filesystem::read_symlink("/proc/self/exe").filename().string()));
}

TEST(FilesFolders, TempFolderComesFromTmpdir) {
  {
    ScopedEnv env("TMPDIR", "/var/tmp");
    EXPECT_EQ(SystemTempFolder(), "/var/tmp/");
  }
  {
    // A trailing "/" already present is not doubled.
    ScopedEnv env("TMPDIR", "/var/tmp/");
    EXPECT_EQ(SystemTempFolder(), "/var/tmp/");
  }
  {
    ScopedEnv env("TMPDIR", "");
    // An empty TMPDIR counts as unset.
    EXPECT_EQ(SystemTempFolder(), "/tmp/");
  }
  {
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(SystemTempFolder(), "/tmp/");
  }
}

TEST_F(FilesTest, DocumentsFolderFollowsTheXdgChoiceThenDocumentsThenHome) {
  const std::string home = dir_ + "home";
  fs::create_directory(home);
  ScopedEnv envHome("HOME", home.c_str());
  ScopedEnv envConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv envDocs("XDG_DOCUMENTS_DIR", nullptr);

  // With no Documents folder and no XDG settings, home itself is the answer.
  EXPECT_EQ(DocumentsFolder(), home + "/");
  fs::create_directory(home + "/Documents");
  EXPECT_EQ(DocumentsFolder(), home + "/Documents/");

  fs::create_directory(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
  // The $HOME in the user-dirs line is replaced by $HOME's value, and this line wins over
  // ~/Documents.
  EXPECT_EQ(DocumentsFolder(), home + "/Documenti/");

  {
    // XDG_CONFIG_HOME replaces ~/.config as the place of user-dirs.dirs.
    ScopedEnv config("XDG_CONFIG_HOME", (dir_ + "cfg").c_str());
    fs::create_directory(dir_ + "cfg");
    std::ofstream(dir_ + "cfg/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    EXPECT_EQ(DocumentsFolder(), "/srv/docs/");
  }
  {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/data/papers");
    // The environment variable wins over both user-dirs.dirs files.
    EXPECT_EQ(DocumentsFolder(), "/data/papers/");
  }
}

}  // namespace
}  // namespace orvane::platform

namespace orvane::platform {
namespace {

// A child process that takes the folder's lock and keeps it: running, or stopped as by
// Ctrl+Z. Killed when the holder goes.
class FolderLockHolder {
 public:
  FolderLockHolder(const std::string& folder, bool stopped) {
    int ready[2];
    // When the pipe cannot be made, pid_ stays -1 and holds_ false, so Holds() fails the test.
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      HeldFile lock;
      // A wait of 0 makes the child report at once instead of waiting for the lock.
      const char byte = lock.HoldFolder(folder, 0) ? 1 : 0;
      [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
      // The child stops itself while it still holds the lock; otherwise pause keeps it alive, and
      // it never returns into the test runner.
      if (stopped) ::raise(SIGSTOP);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // holds_ is true only when the child wrote back 1, meaning it got the lock.
    holds_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops, so the test starts its timing only once
    // the holder is really stopped.
    if (holds_ && stopped) holds_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  ~FolderLockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// A folder's lock is waited for while its holder runs, up to the wait given; a stopped
// holder, who may never let go, ends the wait at once. Either way the lock is not had.
TEST_F(FilesTest, AFolderLockHeldByAStoppedProgramIsNotWaitedFor) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "a stopped holder" : "a running holder");
    FolderLockHolder holder(dir_, stopped);
    ASSERT_TRUE(holder.Holds());
    HeldFile lock;
    const auto start = std::chrono::steady_clock::now();
    // Long enough for a stopped holder to be seen, with room for a busy machine.
    const int waitMs = stopped ? 2000 : 300;
    EXPECT_FALSE(lock.HoldFolder(dir_, waitMs));
    const auto waited = std::chrono::steady_clock::now() - start;
    if (stopped)
      EXPECT_LT(waited, std::chrono::milliseconds(1000));
    else
      EXPECT_GE(waited, std::chrono::milliseconds(waitMs));
  }
  HeldFile lock;
  // Both holders have been killed and reaped by now, so the lock must be free.
  EXPECT_TRUE(lock.HoldFolder(dir_, 0)) << "the lock is free once its holder is gone";
}

}  // namespace
}  // namespace orvane::platform
