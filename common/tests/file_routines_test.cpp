/*
 * Tests path splitting, size and time formatting, switches, and above all the numbered temporary
 * texts in TmpDir. NewTempTextFileName and NewTempBaseName hand these out; DeleteTempTextFiles
 * deletes what this process was handed; DeleteStaleTempTextFiles deletes what no running copy
 * owns. Forked children act as other copies sharing the folder and are driven through pipes. They
 * check that names are never shared, that a stopped holder of the folder lock blocks choosing and
 * deleting, and that a number belongs to whoever took it last. Each fixture test gets its own
 * folder and swapped globals.
 */
#include "common/FileRoutines.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "common/CommandLine.h"
#include "common/Globals.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// SetUp makes a unique folder with mkdtemp, which fills in the X's in place, hence pattern.data().
// It then points TmpDir and WaveNomeDir at that folder. saved_ holds five globals in the order
// TearDown restores them.
class FileRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-routines-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    saved_ = {TmpDir, WaveNomeDir, WaveFormatoFile, RecordingFileName, ExeFolder};
    TmpDir = dir_;
    WaveNomeDir = dir_;
  }
  void TearDown() override {
    try {
      // Exceptions are swallowed because a test may leave an entry unlink cannot remove, and the
      // globals below must still be restored.
      DeleteTempTextFiles();  // forget what this test was handed
    } catch (const std::exception&) {
    }
    // Clears the handler set by the pump-counting tests, whose lambda refers to a local that no
    // longer exists.
    platform::SetPumpHandler(nullptr);
    TmpDir = saved_[0];
    WaveNomeDir = saved_[1];
    WaveFormatoFile = saved_[2];
    RecordingFileName = saved_[3];
    ExeFolder = saved_[4];
    fs::remove_all(dir_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // symlink_status makes a link count as existing even when its target is missing.
  bool Exists(const std::string& name) { return fs::exists(fs::symlink_status(dir_ + name)); }

  std::string dir_;
  std::vector<std::string> saved_;
};

// Both '/' and '\' separate folders, and only a dot after the last separator starts an extension.
// A trailing separator yields the last folder as the name, while the folder keeps the whole path.
// A leading dot leaves an empty title.
TEST(FileNames, TakePathsApart) {
  struct Case {
    std::string path, name, title, extension, folder;
  };
  const Case cases[] = {
      {"C:\\x\\a.b.txt", "a.b.txt", "a.b", "txt", "C:\\x\\"},
      {"/home/u/a.b.txt", "a.b.txt", "a.b", "txt", "/home/u/"},
      {"noext", "noext", "noext", "", ""},
      {"/home/u.v/file", "file", "file", "", "/home/u.v/"},  // a dotted folder is no extension
      // A double quote is a character of a name, also where quotes enclose the whole path.
      {"/tmp/Libri \"scelti\"/libro.opf", "libro.opf", "libro", "opf", "/tmp/Libri \"scelti\"/"},
      {"/tmp/a\"b/\"Nota\".txt", "\"Nota\".txt", "\"Nota\"", "txt", "/tmp/a\"b/"},
      {"\"/tmp/My File.pdf\"", "My File.pdf\"", "My File", "pdf\"", "\"/tmp/"},
      {"/tmp/dir/", "dir", "dir", "", "/tmp/dir/"},
      {"", "", "", "", ""},
      {"a.", "a.", "a", "", ""},
      {".bashrc", ".bashrc", "", "bashrc", ""},
      {"/a/ b .txt ", "b .txt", "b", "txt ", "/a/"},
      {"mixed\\dir/file.tar.gz", "file.tar.gz", "file.tar", "gz", "mixed\\dir/"},
      {"/", "", "", "", "/"},
      {"\x93\xE8.\x9F", "\x93\xE8.\x9F", "\x93\xE8", "\x9F", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(FileTitleOf(c.path), c.title) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
}

// Seeded 99, with paths of 0..23 characters. These checks must hold for any input: the name has no
// separator, and the extension has no separator or dot. The title starts the name, and a non-empty
// folder is a prefix of the path ending in a separator.
TEST(FileNames, GarbageStillComesApart) {
  std::mt19937 rng(99);
  const std::string alphabet = "/\\.\" a\x80\x9F\xE8";
  for (int round = 0; round < 5000; ++round) {
    std::string path;
    for (int i = static_cast<int>(rng() % 24); i > 0; --i) path += alphabet[rng() % alphabet.size()];
    const std::string name = FileNameOf(path), title = FileTitleOf(path), ext = ExtensionOf(path);
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << path;
    EXPECT_EQ(ext.find_first_of("/\\."), std::string::npos) << path;
    EXPECT_EQ(name.substr(0, title.size()), title) << path;
    const std::string folder = FolderOf(path);
    // The folder is where the path begins, quotes and all.
    EXPECT_EQ(path.substr(0, folder.size()), folder) << path;
    if (!folder.empty()) {
      EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << path;
    }
  }
}

// A missing file, a directory and an empty path all give 0.
TEST_F(FileRoutinesTest, FileSizeIsZeroForMissingFiles) {
  Write("five", "12345");
  fs::create_directory(dir_ + "sub");
  EXPECT_EQ(GetFileSize64(dir_ + "five"), 5);
  EXPECT_EQ(GetFileSize64(dir_ + "none"), 0);
  EXPECT_EQ(GetFileSize64(dir_ + "sub"), 0);
  EXPECT_EQ(GetFileSize64(""), 0);
}

// Sizes up to 1 MiB show in KB, up to 1 GiB in MB, and above that in GB, with a decimal comma. For
// example, 1000 / 1024 = 0.977 gives "0,98" with two decimals and "1" without. Negative sizes show
// as 0.
TEST(FormatFileSize, ChoosesUnitAndDecimals) {
  struct Case {
    bool twoDecimals;
    std::int64_t size;
    std::string text;
  };
  const Case cases[] = {
      {false, 1048576, "1024 KB"},
      {true, 1048576, "1024 KB"},
      {false, 1048577, "1,0 MB"},
      {true, 5242880, "5 MB"},
      {false, 5242880, "5,0 MB"},
      {false, 3221225472, "3 GB"},
      {true, 3221225472, "3 GB"},
      {false, 1610612736, "1,50 GB"},
      {false, 0, "0 KB"},
      {true, 0, "0 KB"},
      {true, 1536, "1,50 KB"},
      {false, 1536, "2 KB"},  // 1.5: halves go to the even number
      {false, 2560, "2 KB"},  // 2.5
      {false, 3584, "4 KB"},  // 3.5
      {false, 1000, "1 KB"},
      {true, 1000, "0,98 KB"},
      {true, 1073741824, "1024 MB"},  // exactly 1 GiB is not above it
      {false, 1073741824, "1024,0 MB"},
      {true, 1572864, "1,50 MB"},
      {false, 1572864, "1,5 MB"},
      {true, 1073741825, "1 GB"},
      {false, -1, "0 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.twoDecimals, c.size), c.text) << c.size;
}

// Hours are not capped at 24 (360000 s is 100 h), and negative seconds show as zero; 3661 s is 1 h
// 1 min 1 s.
TEST(FormatHhMmSs, PadsEachPart) {
  EXPECT_EQ(FormatHhMmSs(3661), "01:01:01");
  EXPECT_EQ(FormatHhMmSs(360000), "100:00:00");
  EXPECT_EQ(FormatHhMmSs(0), "00:00:00");
  EXPECT_EQ(FormatHhMmSs(59), "00:00:59");
  EXPECT_EQ(FormatHhMmSs(86399), "23:59:59");
  EXPECT_EQ(FormatHhMmSs(-5), "00:00:00");
}

// The first element stands for the program's path, and the rest are compared with the switch
// regardless of letter case.
TEST(HasSwitch, ComparesParametersWithoutCase) {
  SetCommandLine(std::vector<std::string>{"/cdl", "\"/tmp/a.txt\"", "/CDL"});
  EXPECT_TRUE(HasSwitch("/cdl"));
  EXPECT_TRUE(HasSwitch("/Cdl"));
  EXPECT_FALSE(HasSwitch("/cdi"));
  EXPECT_FALSE(HasSwitch("/tmp/a.txt"));  // quotes are part of the parameter
  SetCommandLine(std::vector<std::string>{"/cdl"});  // the program's own path is no parameter
  EXPECT_FALSE(HasSwitch("/cdl"));
  SetCommandLine(std::vector<std::string>{});
  EXPECT_FALSE(HasSwitch(""));
}

// Each call takes the lowest number whose N.vtm does not exist, where a directory also counts as
// taken, and creates it empty. Existing 0, 1 and 3 give 2, then 4; the directory 5.vtm makes the
// third call give 6. An existing file is never truncated.
TEST_F(FileRoutinesTest, TempTextNamesSkipTakenNamesAndCreateTheirFile) {
  Write("0.vtm", "old");
  Write("1.vtm", "");
  Write("3.vtm", "");
  fs::create_directory(dir_ + "5.vtm");
  EXPECT_EQ(NewTempTextFileName(), dir_ + "2.vtm");
  EXPECT_TRUE(Exists("2.vtm"));
  EXPECT_EQ(Read("2.vtm"), "");
  EXPECT_EQ(NewTempTextFileName(), dir_ + "4.vtm");
  EXPECT_EQ(NewTempTextFileName(), dir_ + "6.vtm");
  EXPECT_EQ(Read("0.vtm"), "old");
}

// A base name takes the lowest number free for the asked ending, creates number plus ending, and
// returns the path without it. Text and base names share the count, so after bases 1 and 2 a text
// gets 3. For "i.vtm", 0 is free even though 0.vtm exists.
TEST_F(FileRoutinesTest, TempBaseNamesReserveTheirFirstFile) {
  Write("0.vtm", "");
  Write("1i.vtm", "");  // only the asked ending decides
  EXPECT_EQ(NewTempBaseName(".vtm"), dir_ + "1");
  EXPECT_TRUE(Exists("1.vtm"));
  EXPECT_EQ(NewTempBaseName(".vtm"), dir_ + "2");
  EXPECT_EQ(NewTempTextFileName(), dir_ + "3.vtm");
  EXPECT_EQ(NewTempBaseName("i.vtm"), dir_ + "0");
  EXPECT_TRUE(Exists("0i.vtm"));
}

// With TmpDir missing, a name is still answered, but neither the folder nor the file is created.
TEST_F(FileRoutinesTest, TempNamesInAMissingFolderAreAnsweredWithoutAFile) {
  TmpDir = dir_ + "missing/";
  EXPECT_EQ(NewTempTextFileName(), dir_ + "missing/0.vtm");
  EXPECT_EQ(NewTempBaseName(".vtm"), dir_ + "missing/0");
  EXPECT_FALSE(Exists("missing"));
}

// Runs in a forked child: chooses names and writes them to fd, one a line.
void ChooseNames(int startFd, int outFd, int count) {
  char go;
  // Waits for the parent's start byte so both processes choose at the same moment; a closed pipe
  // exits with 2.
  if (::read(startFd, &go, 1) != 1) ::_exit(2);
  std::string names;
  for (int i = 0; i < count; ++i)
    names += ((i % 2) ? NewTempTextFileName() : NewTempBaseName(".vtm") + ".vtm") + "\n";
  const char* p = names.data();
  std::size_t left = names.size();
  // write may take fewer bytes than asked, so the loop continues until all are sent.
  while (left > 0) {
    const ssize_t n = ::write(outFd, p, left);
    if (n <= 0) ::_exit(3);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

TEST_F(FileRoutinesTest, TwoProcessesChoosingAtOnceNeverShareAName) {
  int start[2], out[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child ends with _exit, so gtest's exit handlers and static destructors do not run a second
  // time.
  if (child == 0) {
    ::close(start[1]);
    ::close(out[0]);
    ChooseNames(start[0], out[1], 50);
    ::_exit(0);
  }
  ::close(start[0]);
  ::close(out[1]);
  // Both begin on the same signal: the child when the byte arrives, we right after.
  ASSERT_EQ(::write(start[1], "g", 1), 1);
  std::vector<std::string> mine;
  for (int i = 0; i < 50; ++i) mine.push_back((i % 2) ? NewTempTextFileName() : NewTempBaseName(".vtm") + ".vtm");

  std::string theirs;
  char buf[4096];
  // Reads until end of file, which comes only when the child exits, since the parent closed its
  // own copy of the write end beforehand.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) theirs.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::close(start[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::set<std::string> all(mine.begin(), mine.end());
  std::istringstream lines(theirs);
  int childCount = 0;
  for (std::string line; std::getline(lines, line); ++childCount) all.insert(line);
  EXPECT_EQ(childCount, 50);
  EXPECT_EQ(all.size(), 100u);
  for (const std::string& name : all) EXPECT_TRUE(fs::exists(name)) << name;
  // The 100 names are exactly 0..99: no number is skipped or given twice.
  for (int n = 0; n < 100; ++n) EXPECT_TRUE(all.count(dir_ + std::to_string(n) + ".vtm")) << n;
}

TEST_F(FileRoutinesTest, DeleteTempTextFilesDeletesOnlyWhatThisProcessWasHanded) {
  // Files of other running copies.
  for (const char* other : {"100.vtm", "7i.vtm", "x.vtm", "keep.txt", "20.vtm", "2.txt"}) Write(other, "x");
  const std::string a = NewTempTextFileName();  // 0.vtm
  const std::string b = NewTempTextFileName();  // 1.vtm
  // The base reserves 2.vtm, and files made from it, such as 2i.vtm, are deleted with it.
  const std::string base = NewTempBaseName(".vtm");
  ASSERT_EQ(base, dir_ + "2");
  Write("2i.vtm", "pictures");  // made from the base by its user
  Write("1.vtm", "converted text");
  fs::remove(a);                // already deleted by its user

  // 0.vtm, already gone, raises no error. "20.vtm" and "2.txt" share a leading digit with
  // handed-out names but are not deleted.
  DeleteTempTextFiles();
  for (const char* mine : {"0.vtm", "1.vtm", "2.vtm", "2i.vtm"}) EXPECT_FALSE(Exists(mine)) << mine;
  for (const char* other : {"100.vtm", "7i.vtm", "x.vtm", "keep.txt", "20.vtm", "2.txt"})
    EXPECT_TRUE(Exists(other)) << other;

  // Handed-out names are forgotten once deleted: a second copy's file of the same name stays.
  Write("0.vtm", "another copy's");
  DeleteTempTextFiles();
  EXPECT_TRUE(Exists("0.vtm"));
}

TEST_F(FileRoutinesTest, ABaseReservedForPicturesDoesNotOwnTheTextOfTheSameNumber) {
  // Deletion covers what was made from the base with "i.vtm" at the end, such as 0xi.vtm, but not
  // 0.vtm, which this process never took.
  const std::string base = NewTempBaseName("i.vtm");
  ASSERT_EQ(base, dir_ + "0");
  // Another copy asks for a text name: "0.vtm" is free, so it gets it.
  Write("0.vtm", "another copy's text");
  Write("0xi.vtm", "made from the base");
  DeleteTempTextFiles();
  EXPECT_FALSE(Exists("0i.vtm"));
  EXPECT_FALSE(Exists("0xi.vtm"));
  EXPECT_TRUE(Exists("0.vtm"));
}

TEST_F(FileRoutinesTest, StaleTempTextsOfTheProgramAreDeletedAndNothingElse) {
  // Moves access and change times back by the given seconds. For the link, AT_SYMLINK_NOFOLLOW
  // changes the link itself and not what it points at.
  const auto age = [this](const std::string& name, std::int64_t seconds, bool ofLink = false) {
    const auto when = std::chrono::system_clock::now() - std::chrono::seconds(seconds);
    const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + name).c_str(), times, ofLink ? AT_SYMLINK_NOFOLLOW : 0), 0) << name;
  };
  constexpr std::int64_t kTwoDays = 2 * 24 * 3600, kHalfDay = 12 * 3600;
  // Outside the folder: what a link points at must survive.
  const std::string outside = dir_ + "outside/";
  fs::create_directory(outside);
  std::ofstream(outside + "precious.vtm") << "x";

  struct Case {
    const char* name;
    std::int64_t ageSeconds;
    bool deleted;
  };
  // For files no program took, N.vtm and Ni.vtm count as the program's texts, as does N.vtm
  // followed by "_" or digits. Those two days old are deleted, while those twelve hours old stay.
  // Other shapes, such as "8a.vtm", "9.vtmx" or "i.vtm", always stay.
  const Case files[] = {
      {"0.vtm", kTwoDays, true},     {"17i.vtm", kTwoDays, true},   {"3.vtm_", kTwoDays, true},
      {"4.vtm12", kTwoDays, true},   {"5.vtm", kHalfDay, false},    {"6i.vtm", kHalfDay, false},
      {"x.vtm", kTwoDays, false},    {"7.vtm.bak", kTwoDays, false}, {"8a.vtm", kTwoDays, false},
      {"keep.txt", kTwoDays, false}, {"9.vtmx", kTwoDays, false},   {"i.vtm", kTwoDays, false},
  };
  for (const Case& c : files) {
    Write(c.name, "text");
    age(c.name, c.ageSeconds);
  }
  fs::create_directory(dir_ + "10.vtm");
  age("10.vtm", kTwoDays);
  ASSERT_EQ(::symlink((outside + "precious.vtm").c_str(), (dir_ + "11.vtm").c_str()), 0);
  age("11.vtm", kTwoDays, true);
  age("outside/precious.vtm", kTwoDays);

  DeleteStaleTempTextFiles();
  for (const Case& c : files) EXPECT_EQ(Exists(c.name), !c.deleted) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ + "10.vtm"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "11.vtm"));
  EXPECT_TRUE(fs::exists(outside + "precious.vtm"));
}

// A program killed with its texts open leaves them behind: the next start deletes them,
// however young, while the texts of a program that still runs stay, however old.
TEST_F(FileRoutinesTest, StaleTempTextsAreThoseNoRunningProgramOwns) {
  for (const bool ownerRuns : {false, true}) {
    SCOPED_TRACE(ownerRuns ? "the owner runs" : "the owner was killed");
    // ready tells the parent that the child's files exist; release keeps the child alive until the
    // parent closes it.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // Another program: takes a text, a page cache pair and a converter's side file.
      const std::string text = NewTempTextFileName();
      const std::string base = NewTempBaseName(".vtm");
      std::ofstream(text) << "text";
      std::ofstream(base + "i.vtm") << "pictures";
      std::ofstream(text + "_") << "side";
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      if (ownerRuns) {
        char wait;
        [[maybe_unused]] const ssize_t got = ::read(release[0], &wait, 1);
      }
      ::_exit(0);  // no end of its own, as under kill -9
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // For a killed owner, the parent waits for the exit so the owner is surely gone before the
    // start runs.
    if (!ownerRuns) ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.insert(entry.path().filename().string());
    ASSERT_TRUE(left.count("0.vtm") && left.count("1.vtm") && left.count("1i.vtm") && left.count("0.vtm_"));
    // Old as they are, a running program's texts are its own.
    for (const char* name : {"0.vtm", "1i.vtm"}) {
      // Seventy-two hours back, so age alone cannot be why these files stay.
      const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(
          (std::chrono::system_clock::now() - std::chrono::hours(72)).time_since_epoch()).count();
      const struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + name).c_str(), times, 0), 0);
    }

    DeleteStaleTempTextFiles();
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir_)) after.insert(entry.path().filename().string());
    if (ownerRuns) {
      EXPECT_EQ(after, left);
      ::close(release[1]);
      ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    } else {
      ::close(release[1]);
      // All four files go, young as they are.
      EXPECT_TRUE(after.empty()) << "left: " << *after.begin();
    }
    // A fresh, empty folder for the second round.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
  }
}

// Another copy of the program in a forked child, sharing the test's temporary folder and
// driven one command at a time: "take" claims a text and answers its name, "delete
// <path>" deletes a file, "end" ends as the program does (deleting its texts) and exits.
// Made before the test takes any name itself, so the child starts with none.
class OtherProgram {
 public:
  // down carries commands to the child, and up carries answers back. If a pipe fails, pid_ stays
  // -1 and Ok() is false. The child never returns from Serve.
  OtherProgram() {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      Serve(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  // A child still running is killed and reaped before the test's ends of the pipes are closed.
  ~OtherProgram() {
    if (pid_ > 0) Kill();
    ::close(to_);
    ::close(from_);
  }
  bool Ok() const { return pid_ > 0; }

  // Sends one command line and blocks until one answer line comes back; a short write answers "?".
  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "?";
    return ReadLine(from_);
  }
  // As kill -9: nothing of the program's own end runs.
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // After "end" the child deletes its texts, answers and exits; waitpid reaps it.
  void End() {
    Ask("end");
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Takes the temporary folder's lock and is stopped holding it, as by Ctrl+Z; whether
  // it is.
  bool HoldTheFolderStopped() {
    if (Ask("hold") != "held") return false;
    int status = 0;
    // WUNTRACED makes waitpid report the stop instead of waiting for an exit.
    return ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }

 private:
  // Reads one byte at a time so nothing past the newline is consumed; at end of file it returns
  // what it has, possibly empty.
  static std::string ReadLine(int fd) {
    std::string line;
    for (char c; ::read(fd, &c, 1) == 1 && c != '\n';) line += c;
    return line;
  }
  [[noreturn]] static void Serve(int in, int out) {
    // Lives as long as the child, so a lock taken by "hold" stays held while the child is stopped.
    platform::HeldFile folderLock;
    for (;;) {
      const std::string command = ReadLine(in);
      std::string answer = "done";
      if (command == "hold") {
        // The answer is written before SIGSTOP so the test's Ask returns. The continue skips the
        // usual answer, since it has already been sent.
        answer = folderLock.HoldFolder(TmpDir, 0) ? "held\n" : "not held\n";
        if (::write(out, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) ::_exit(0);
        ::raise(SIGSTOP);
        continue;
      }
      if (command == "take") {
        answer = NewTempTextFileName();
      } else if (command.rfind("delete ", 0) == 0) {
        fs::remove(command.substr(7));
      } else if (command == "end") {
        DeleteTempTextFiles();
      } else {
        ::_exit(0);  // the test has gone
      }
      answer += "\n";
      // The answer to "end" is sent before exiting, so End's Ask returns before it reaps the
      // child.
      if (::write(out, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()) || command == "end")
        ::_exit(0);
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// While another program holds the temporary folder's lock and is stopped there (Ctrl+Z),
// no name is decided, since it may be claiming any of them, and nothing is deleted: a
// start leaves a killed program's texts and an ending program its own, for a start after
// the holder is gone. No call waits for the stopped holder.
TEST_F(FileRoutinesTest, WithoutTheFolderLockNoNameIsDecidedAndNothingIsDeleted) {
  OtherProgram killed, holder;
  ASSERT_TRUE(killed.Ok() && holder.Ok());
  // Killing the child after it takes a name leaves a text whose owner no longer runs.
  const std::string killedText = killed.Ask("take");
  std::ofstream(killedText) << "del programma ucciso";
  killed.Kill();
  const std::string ownText = NewTempTextFileName();
  ASSERT_FALSE(ownText.empty());
  std::ofstream(ownText) << "di questo programma";
  ASSERT_TRUE(holder.HoldTheFolderStopped());

  // Every call below must give up instead of waiting for the stopped holder; 1.5 seconds bounds
  // all four.
  const auto start = std::chrono::steady_clock::now();
  // An empty string means no name was decided.
  EXPECT_EQ(NewTempTextFileName(), "");
  EXPECT_EQ(NewTempBaseName(".vtm"), "");
  DeleteStaleTempTextFiles();
  EXPECT_TRUE(fs::exists(killedText)) << "a start deleted without the lock";
  DeleteTempTextFiles();
  EXPECT_TRUE(fs::exists(ownText)) << "an ending program deleted without the lock";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));

  holder.Kill();
  // With the holder gone, a single start leaves the folder empty; each entry still there is
  // reported.
  DeleteStaleTempTextFiles();
  for (const auto& entry : fs::directory_iterator(dir_)) ADD_FAILURE() << "left: " << entry.path();
}

// A program deletes a text it is done with; another then takes the free number for its
// own text. The first program's end leaves that text, which the other reads by name.
TEST_F(FileRoutinesTest, AProgramsEndLeavesTheTextAnotherTookUnderANumberItGaveUp) {
  OtherProgram first, second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  ASSERT_EQ(first.Ask("take"), dir_ + "0.vtm");
  ASSERT_EQ(first.Ask("take"), dir_ + "1.vtm");
  // Giving up 1 makes it the lowest free number, so the second program gets it.
  first.Ask("delete " + dir_ + "1.vtm");
  ASSERT_EQ(second.Ask("take"), dir_ + "1.vtm");
  Write("1.vtm", "il testo del secondo");

  // The first program's end deletes 0.vtm but not 1.vtm, which now belongs to the second.
  first.End();
  EXPECT_FALSE(Exists("0.vtm"));
  EXPECT_EQ(Read("1.vtm"), "il testo del secondo");
  second.End();
  EXPECT_FALSE(Exists("1.vtm"));
}

// Two programs took the same number one after the other; one of them was killed. A start
// deletes the killed one's texts, whichever of the two took the number last, and keeps
// every text of the one that runs.
TEST_F(FileRoutinesTest, AStartDeletesTheTextsOfAKilledProgramAndNoneOfOneThatRuns) {
  for (const bool killedTookLast : {false, true}) {
    SCOPED_TRACE(killedTookLast ? "the killed program took the number last" : "the running one took it last");
    std::set<std::string> killedTexts, runningTexts;
    {
      // The inner block ends both children through their destructors before the folder is checked
      // for leftovers.
      OtherProgram killed, running;
      ASSERT_TRUE(killed.Ok() && running.Ok());
      OtherProgram& before = killedTookLast ? running : killed;
      OtherProgram& after = killedTookLast ? killed : running;
      std::set<std::string>& beforeTexts = killedTookLast ? runningTexts : killedTexts;
      std::set<std::string>& afterTexts = killedTookLast ? killedTexts : runningTexts;
      // before takes two numbers and gives the second back; after takes that number and then one
      // more.
      beforeTexts.insert(before.Ask("take"));
      const std::string given = before.Ask("take");
      before.Ask("delete " + given);
      ASSERT_EQ(after.Ask("take"), given);
      afterTexts.insert(given);
      afterTexts.insert(after.Ask("take"));
      for (const std::string& text : killedTexts) std::ofstream(text) << "del programma ucciso";
      for (const std::string& text : runningTexts) std::ofstream(text) << "del programma che gira";
      killed.Kill();

      DeleteStaleTempTextFiles();
      for (const std::string& text : killedTexts) EXPECT_FALSE(fs::exists(text)) << text;
      for (const std::string& text : runningTexts) EXPECT_TRUE(fs::exists(text)) << text;
      running.End();
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      ADD_FAILURE() << "left: " << entry.path();
    }
  }
}

// A folder fit for the program's texts is used as it is; anything that someone else
// could own or reach is refused, and a fresh private folder in the system's temporary
// folder is answered instead.
TEST_F(FileRoutinesTest, UsableTempFolderRefusesFoldersThatCouldBeSomeoneElses) {
  const std::string system = dir_ + "system/";
  fs::create_directory(system);
  // TMPDIR points into the test folder, so the fallback folder appears where it can be checked;
  // the old value is restored at the end.
  const char* savedTmp = std::getenv("TMPDIR");
  const std::string savedTmpValue = savedTmp ? savedTmp : "";
  ::setenv("TMPDIR", system.c_str(), 1);
  fs::create_directory(dir_ + "elsewhere");

  struct Case {
    const char* name;
    const char* plant;  // "" nothing, "0700", "0777", "link", "nobody"
    bool kept;
  };
  // A missing nested folder is created and used. An own folder with 0700 is kept. A world-writable
  // folder, a symlink, or a folder owned by another user is replaced.
  const Case cases[] = {
      {"missing/deeper", "", true},
      {"own", "0700", true},
      {"shared", "0777", false},
      {"link", "link", false},
      {"nobody's", "nobody", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + c.name;
    const std::string plant = c.plant;
    if (plant == "link") {
      fs::create_directory_symlink(dir_ + "elsewhere", folder);
    } else if (!plant.empty()) {
      fs::create_directory(folder);
      ::chmod(folder.c_str(), plant == "0777" ? 0777 : 0700);
      if (plant == "nobody") {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0) << "the test needs root";
      }
    }
    const std::string used = UsableTempFolder(folder);
    if (c.kept) {
      EXPECT_EQ(used, folder + "/");
    } else {
      // The fallback folder lies in TMPDIR and its name begins with "orvanedr-".
      EXPECT_EQ(used.rfind(system + "orvanedr-", 0), 0u) << used;
      EXPECT_EQ(used.back(), '/');
    }
    struct stat st {};
    // lstat reports a link as a link, so a returned link would fail the directory check.
    ASSERT_EQ(::lstat(used.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Both fresh folders, the fallback and the created missing one, must be 0700.
    if (!c.kept || plant.empty()) {
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  // Nothing was created through the link.
  EXPECT_TRUE(fs::is_empty(dir_ + "elsewhere"));
  if (savedTmp) ::setenv("TMPDIR", savedTmpValue.c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST_F(FileRoutinesTest, TextsAreNeverWrittenThroughAPlantedLink) {
  Write("victim", "keep");
  Write("source.vtm", "some text.\r\n");
  ASSERT_EQ(::symlink((dir_ + "victim").c_str(), (dir_ + "0.vtm").c_str()), 0);
  // A link at the text's path makes each write throw, whether it truncates, appends (true) or
  // joins lines, and the file it points at keeps "keep".
  EXPECT_THROW(WriteFileBytes(dir_ + "0.vtm", "written", false), std::system_error);
  EXPECT_THROW(WriteFileBytes(dir_ + "0.vtm", "written", true), std::system_error);
  EXPECT_THROW(AppendTextFile(dir_ + "0.vtm", dir_ + "source.vtm", true), std::system_error);
  EXPECT_EQ(Read("victim"), "keep");

  // false truncates and true appends: "ab" then "cd" gives "abcd", and "e" then replaces it all.
  WriteFileBytes(dir_ + "1.vtm", "ab", false);
  WriteFileBytes(dir_ + "1.vtm", "cd", true);
  EXPECT_EQ(Read("1.vtm"), "abcd");
  WriteFileBytes(dir_ + "1.vtm", "e", false);
  EXPECT_EQ(Read("1.vtm"), "e");
}

TEST_F(FileRoutinesTest, DeleteTempTextFilesReportsWhatItCouldNotDelete) {
  const std::string a = NewTempTextFileName();
  const std::string b = NewTempTextFileName();
  fs::remove(a);
  fs::create_directory(a);  // now something unlink cannot remove
  // The throw comes only after every other handed-out file has been tried.
  EXPECT_THROW(DeleteTempTextFiles(), std::system_error);
  EXPECT_FALSE(fs::exists(b));  // the others are still deleted
}

TEST_F(FileRoutinesTest, NextRecordingFileNameSkipsExistingRecordings) {
  // Takes the lowest n with no OrvaneN plus the current extension in the folder that SetUp made
  // WaveNomeDir. Orvane3.wav does not block Orvane3.mp3, and the chosen file is not created.
  WaveFormatoFile = "mp3";
  Write("Orvane1.mp3", "");
  Write("Orvane2.mp3", "");
  Write("Orvane3.wav", "");
  NextRecordingFileName();
  EXPECT_EQ(RecordingFileName, "Orvane3.mp3");
  EXPECT_FALSE(Exists("Orvane3.mp3"));
  WaveFormatoFile = "wav";
  NextRecordingFileName();
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
}

TEST_F(FileRoutinesTest, ListFolderFilesAddsToWhatTheCallerPassed) {
  Write("a.vtm", "12345");
  Write("b.vtm", "123");
  Write("c.txt", "1");
  fs::create_directory(dir_ + "d.vtm");
  int pumps = 0;
  platform::SetPumpHandler([&pumps] { ++pumps; });

  std::vector<std::string> list{"earlier"};
  std::int64_t count = 10, total = 100;
  // The folder is given without a trailing separator. Full paths of matching regular files are
  // appended, skipping the directory d.vtm. count and total grow from the caller's values: 10 + 2
  // = 12, and 100 + 5 + 3 = 108.
  ListFolderFiles(dir_.substr(0, dir_.size() - 1), "*.vtm", &list, &count, &total);
  EXPECT_EQ(list, (std::vector<std::string>{"earlier", dir_ + "a.vtm", dir_ + "b.vtm"}));
  EXPECT_EQ(count, 12);
  EXPECT_EQ(total, 108);
  EXPECT_GE(pumps, 1);

  std::int64_t onlyCount = 0;
  // Null pointers skip the outputs the caller does not want; "*.*" counts all three files.
  ListFolderFiles(dir_, "*.*", nullptr, &onlyCount, nullptr);
  EXPECT_EQ(onlyCount, 3);
  // A missing folder changes none of the outputs.
  ListFolderFiles(dir_ + "missing", "*.*", &list, &count, &total);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(count, 12);
}

TEST_F(FileRoutinesTest, AppendTextFileCopiesBytesUnchanged) {
  std::mt19937 rng(7);
  // Two 64512-byte blocks plus 100 bytes make three reads. The random bytes include NUL, CR and
  // LF, which must pass unchanged when lines are not joined.
  std::string data(64512 * 2 + 100, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  Write("src.bin", data);
  Write("dst.bin", "abc");
  int pumps = 0;
  platform::SetPumpHandler([&pumps] { ++pumps; });
  AppendTextFile(dir_ + "dst.bin", dir_ + "src.bin", false);
  EXPECT_EQ(Read("dst.bin"), "abc" + data);
  EXPECT_EQ(pumps, 3);  // one per block

  // A missing destination is created.
  AppendTextFile(dir_ + "new.bin", dir_ + "src.bin", false);
  EXPECT_EQ(Read("new.bin"), data);
}

TEST_F(FileRoutinesTest, AppendTextFileToItselfCopiesItOnce) {
  Write("self.txt", "ab\r\ncd.\n");
  // The source is copied as it was before the call, so the appended half is not read again.
  AppendTextFile(dir_ + "self.txt", dir_ + "self.txt", false);
  EXPECT_EQ(Read("self.txt"), "ab\r\ncd.\nab\r\ncd.\n");
  Write("self.txt", "ab\r\ncd.\n");
  AppendTextFile(dir_ + "self.txt", dir_ + "self.txt", true);
  EXPECT_EQ(Read("self.txt"), "ab\r\ncd.\nab cd.\r\n");
}

TEST_F(FileRoutinesTest, AppendTextFileDoesNothingWithoutASource) {
  Write("empty.txt", "");
  for (bool join : {false, true}) {
    // Neither a missing nor an empty source creates the destination.
    AppendTextFile(dir_ + "dst.txt", dir_ + "none.txt", join);
    AppendTextFile(dir_ + "dst.txt", dir_ + "empty.txt", join);
    EXPECT_FALSE(Exists("dst.txt"));
  }
}

TEST_F(FileRoutinesTest, AppendTextFileReportsAnUnwritableDestination) {
  Write("src.txt", "text.");
  // A destination in a missing folder throws, with or without joining.
  for (bool join : {false, true})
    EXPECT_THROW(AppendTextFile(dir_ + "missing/dst.txt", dir_ + "src.txt", join), std::system_error);
}

TEST_F(FileRoutinesTest, AppendTextFileJoinsLinesIntoParagraphs) {
  struct Case {
    std::string name;
    std::string source;
    std::string expected;
  };
  // In the last case the CR is the 64512th byte, the end of the first block, and the LF starts the
  // next block. They still make one break, joined with a blank.
  const Case cases[] = {
      {"broken line joins with a blank", "Hello\r\nworld.\r\n", "Hello world.\r\n"},
      {"hyphen before lower case joins", "infor-\nmazione.\n", "informazione.\r\n"},
      {"hyphen before a capital stays", "Jean-\nPaul.\n", "Jean- Paul.\r\n"},
      {"capital at the end ends a paragraph", "TITLE\nbody text\nends here)\n", "TITLE\r\nbody text ends here)\r\n"},
      {"every empty line is written", "a\n\n\nb.", "a\r\n\r\nb.\r\n"},
      {"leading blanks kept", "  indented\n  next line.\n", "  indented  next line.\r\n"},
      {"trailing blank joins directly", "word \nnext.\n", "word next.\r\n"},
      {"last line without end", "last words", "last words\r\n"},
      {"CR lines", "one\rtwo.", "one two.\r\n"},
      {"hyphen after a blank", "x -\ny", "x y\r\n"},
      {"blank-only line ends", "\x93quoted\x94\n\t\nmore", "\x93quoted\x94\r\nmore\r\n"},
      {"brackets end", "see [1]\nnext}\nand?\n", "see [1]\r\nnext}\r\nand?\r\n"},
      {"CR LF across a block border", std::string(64511, 'a') + "\r\nb.",
       std::string(64511, 'a') + " b.\r\n"},
  };
  for (const Case& c : cases) {
    Write("src.txt", c.source);
    Write("dst.txt", "prev\r\n");
    AppendTextFile(dir_ + "dst.txt", dir_ + "src.txt", true);
    EXPECT_EQ(Read("dst.txt"), "prev\r\n" + c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orvane
