// The recording file and the recorder's plain rules: the WAV header for every format the
// settings offer, the sizes patched at the end, a write the disk refuses, the size limit,
// the elapsed time and the check of a name chosen in the save dialog.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/recorder/WaveRecording.h"

namespace orvane {
namespace {

using Bytes = std::vector<unsigned char>;

// A fresh folder under the system temp folder, removed with everything in it when the object goes;
// operator/ joins a name under it with a slash.
class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/recpanel-file-XXXXXX";
    // mkdtemp fills in the six X's inside the buffer itself, so a writable pointer into pattern is
    // passed and the returned name is that same filled-in buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file that cannot be opened leaves the stream failed, so both iterators compare equal and the
// result is empty rather than an error.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian; the top byte is widened to 32 bits before its shift, because a byte of 0x80 or
// more shifted 24 places as an int would pass the int range. For example 24 00 00 00 reads as 36.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Two bytes, little-endian; the header's 16-bit fields (format tag, channels, block align, bits)
// are read with it.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// A RIFF chunk id ("RIFF", "WAVE", "fmt ", "data") at the given offset, as text to compare.
std::string Tag4(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Bytes counting up from `from` and wrapping at 251, so Counted(4000, 3000) goes on where
// Counted(3000) stopped, and a piece shifted by 256 bytes or any power of two would not match. For
// example Counted(3, 250) is 250, 0, 1.
Bytes Counted(std::size_t n, int from = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((from + i) % 251);
  return b;
}

// For every rate, channel count and sample size, Create alone writes exactly the 44-byte header.
// Byte rate is rate * channels * bits / 8 and block align channels * bits / 8; for example 22050
// Hz stereo 16-bit gives 88200 and 4.
TEST(WaveRecordingFile, HeaderForEveryOfferedFormat) {
  Scratch dir;
  // The WAV lists' rates with both channel counts and both sample sizes, and the MP3
  // lists' rates (captured as 16-bit).
  for (int rate : {4000, 8000, 11025, 22050, 44100}) {
    for (int channels : {1, 2}) {
      for (int bits : {8, 16}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " ch, " + std::to_string(bits) + " bit");
        const std::string path = dir / "a.wav";
        WaveRecordingFile f;
        ASSERT_TRUE(f.Create(path, channels, rate, bits)) << f.Error();
        const Bytes h = ReadAll(path);
        ASSERT_EQ(h.size(), 44u);
        EXPECT_EQ(Tag4(h, 0), "RIFF");
        // Right after Create, with no data yet, both size fields are 0; after Finish with no data
        // the RIFF size is 36, as the next test shows.
        EXPECT_EQ(U32(h, 4), 0u) << "0 while recording";
        EXPECT_EQ(Tag4(h, 8), "WAVE");
        EXPECT_EQ(Tag4(h, 12), "fmt ");
        // fmt chunk length 16 and format tag 1 are the plain PCM layout.
        EXPECT_EQ(U32(h, 16), 16u);
        EXPECT_EQ(U16(h, 20), 1u);
        EXPECT_EQ(U16(h, 22), static_cast<std::uint32_t>(channels));
        EXPECT_EQ(U32(h, 24), static_cast<std::uint32_t>(rate));
        EXPECT_EQ(U32(h, 28), static_cast<std::uint32_t>(rate * channels * bits / 8));
        EXPECT_EQ(U16(h, 32), static_cast<std::uint32_t>(channels * bits / 8));
        EXPECT_EQ(U16(h, 34), static_cast<std::uint32_t>(bits));
        EXPECT_EQ(Tag4(h, 36), "data");
        EXPECT_EQ(U32(h, 40), 0u);
        ASSERT_TRUE(f.Finish());
      }
    }
  }
}

// 44100 Hz * 2 channels * 2 bytes gives 176400 bytes a second and 4-byte frames.
TEST(WaveRecordingFile, StereoSixteenBitCdRate) {
  Scratch dir;
  WaveRecordingFile f;
  ASSERT_TRUE(f.Create(dir / "cd.wav", 2, 44100, 16));
  ASSERT_TRUE(f.Finish());
  const Bytes h = ReadAll(dir / "cd.wav");
  EXPECT_EQ(U32(h, 28), 176400u);
  EXPECT_EQ(U16(h, 32), 4u);
}

// Covers the empty recording (n = 0) and a length far above any single piece. Finish must leave
// RIFF size n + 36 and data size n.
TEST(WaveRecordingFile, SizesArePatchedWhenFinished) {
  Scratch dir;
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{70001}}) {
    const std::string path = dir / "n.wav";
    WaveRecordingFile f;
    ASSERT_TRUE(f.Create(path, 1, 8000, 8));
    const Bytes data = Counted(n);
    // In uneven pieces, as buffers come.
    std::size_t at = 0;
    // Piece sizes run 1, 4, 13, 40, 121, 364, ... and the last is cut to what is left: for n =
    // 1000 the sum is 543 after six pieces, so the seventh, 1093, is cut to 457.
    for (std::size_t piece = 1; at < n; piece = piece * 3 + 1) {
      const std::size_t k = std::min(piece, n - at);
      ASSERT_TRUE(f.Append(data.data() + at, static_cast<int>(k)));
      at += k;
    }
    // Size counts the 44 header bytes as well as every byte appended.
    EXPECT_EQ(f.Size(), static_cast<std::int64_t>(n + 44));
    ASSERT_TRUE(f.Finish());
    EXPECT_FALSE(f.IsOpen());
    const Bytes b = ReadAll(path);
    ASSERT_EQ(b.size(), n + 44);
    EXPECT_EQ(U32(b, 4), n + 36);
    EXPECT_EQ(U32(b, 40), n);
    EXPECT_EQ(Bytes(b.begin() + 44, b.end()), data);
  }
}

// A process killed while it records (a crash, kill -9) never reaches Finish: what it
// left must still be a WAV file naming the data it holds.
TEST(WaveRecordingFile, ARecordingKilledMidwayPlaysUpToItsLastBuffer) {
  Scratch dir;
  const std::string path = dir / "killed.wav";
  const Bytes data = Counted(50000);
  // The child records and then kills itself with SIGKILL, so neither Finish nor any destructor
  // runs; the parent then reads what is on disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit or the signal, so it never returns into the test runner or
  // runs exit handlers; exit code 1 means Create or an Append failed.
  if (child == 0) {
    WaveRecordingFile f;
    if (!f.Create(path, 2, 22050, 16)) ::_exit(1);
    std::size_t at = 0;
    // Uneven pieces of 7, 15, 31, 63, ... bytes, the last cut to what is left.
    for (std::size_t piece = 7; at < data.size(); piece = piece * 2 + 1) {
      const std::size_t k = std::min(piece, data.size() - at);
      if (!f.Append(data.data() + at, static_cast<int>(k))) ::_exit(1);
      at += k;
    }
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Anything but death by SIGKILL means the child stopped early through its own _exit(1).
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recording itself failed";
  const Bytes b = ReadAll(path);
  // Passes only if both header sizes already name all 50000 bytes, that is, Append keeps them
  // current rather than leaving them to Finish.
  ASSERT_EQ(b.size(), data.size() + 44);
  EXPECT_EQ(U32(b, 4), data.size() + 36);
  EXPECT_EQ(U32(b, 40), data.size());
  EXPECT_EQ(Bytes(b.begin() + 44, b.end()), data);
}

// A 5000-byte file at the same path becomes a bare 44-byte header, so Create truncates. A path
// under a folder that does not exist fails, names the path in Error and leaves nothing open.
TEST(WaveRecordingFile, CreateReplacesAnExistingFileAndReportsAFolderThatIsGone) {
  Scratch dir;
  {
    std::ofstream old(dir / "x.wav", std::ios::binary);
    old << std::string(5000, 'z');
  }
  WaveRecordingFile f;
  ASSERT_TRUE(f.Create(dir / "x.wav", 1, 8000, 16));
  ASSERT_TRUE(f.Finish());
  EXPECT_EQ(ReadAll(dir / "x.wav").size(), 44u);

  WaveRecordingFile g;
  EXPECT_FALSE(g.Create(dir / "missing/x.wav", 1, 8000, 16));
  EXPECT_NE(g.Error().find("missing/x.wav"), std::string::npos) << g.Error();
  EXPECT_FALSE(g.IsOpen());
}

// A full disk: the process may write no file beyond a few kilobytes.
TEST(WaveRecordingFile, ABufferTheDiskRefusesLeavesTheFileWhole) {
  Scratch dir;
  const std::string path = dir / "full.wav";
  WaveRecordingFile f;
  ASSERT_TRUE(f.Create(path, 1, 8000, 16));
  ASSERT_TRUE(f.Append(Counted(3000).data(), 3000));

  // The current limit is saved so it can be put back right after the one refused write.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; ignored, the write
  // fails with an error instead, which is what Append must report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The file is 3044 bytes, so 4000 more would make 7044 and pass the 5000-byte cap; only a part
  // of the buffer could fit.
  small.rlim_cur = 5000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool appended = f.Append(Counted(4000, 3000).data(), 4000);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(appended);
  EXPECT_NE(f.Error().find("full.wav"), std::string::npos) << f.Error();
  EXPECT_NE(f.Error().find("Impossibile scrivere il file della registrazione"), std::string::npos) << f.Error();
  // The refused buffer is not counted: Size stays 44 + 3000.
  EXPECT_EQ(f.Size(), 3044);
  ASSERT_TRUE(f.Finish());
  const Bytes b = ReadAll(path);
  // The part that would have fit under 5000 bytes is not left behind either, so the file ends
  // exactly where the last accepted buffer ended.
  ASSERT_EQ(b.size(), 3044u) << "no part of the refused buffer stays";
  EXPECT_EQ(U32(b, 40), 3000u);
  EXPECT_EQ(Bytes(b.begin() + 44, b.end()), Counted(3000));
}

// Runs a recording into a folder on a 64 KB disk of its own (a tmpfs mounted in a
// private mount namespace of a child process) until the disk refuses a buffer, and
// answers the error text; nullopt where this system allows no such disk.
std::optional<std::string> ErrorOfARecordingOnAFullDisk(const std::string& folder) {
  // The pipe carries the child's error text to the parent, which reads it until end of file.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  // Everything from here to _exit runs in the child, so the mount and the namespaces never reach
  // the test process.
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The ids are read before any unshare, because the uid and gid maps written below must name
    // the ids of the outer namespace.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A mount namespace alone needs the right to mount; failing that, a new user namespace maps
    // this user to root inside it, which gives that right there.
    if (::unshare(CLONE_NEWNS) != 0) {
      // Without the right to mount: a user namespace of our own gives it.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(2);
      auto write_file = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        return static_cast<bool>(out.flush());
      };
      // Its result is not checked; an unprivileged process has to deny setgroups before it may
      // write gid_map.
      write_file("/proc/self/setgroups", "deny");
      if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        ::_exit(2);
    }
    // Marking every mount private first keeps the 64 KB tmpfs mounted over the folder from
    // spreading back to the parent's namespace. Exit code 2 means no such disk could be made.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("orvane-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(2);
    WaveRecordingFile f;
    // Kept only if all 100 appends of 4096 bytes, about 400 KB, pass, which a 64 KB disk cannot
    // hold.
    std::string error = "the disk never filled";
    if (!f.Create(folder + "/full.wav", 1, 8000, 16)) {
      error = f.Error();
    } else {
      const Bytes buffer = Counted(4096);
      for (int i = 0; i < 100; ++i) {
        if (!f.Append(buffer.data(), static_cast<int>(buffer.size()))) {
          error = f.Error();
          break;
        }
      }
    }
    // One write of the whole text; the parent's loop reads until end of file, which comes when the
    // child exits and its end of the pipe closes.
    [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], error.data(), error.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[512];
  // The parent closed its own write end just before, otherwise read would never see end of file.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit 2 (no namespace or no mount) and any other failure both read as a system that allows no
  // such disk.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The user reads why the recording stopped, in the program's language.
TEST(WaveRecordingFile, AFullDiskIsToldInItalian) {
  // The small disk is mounted over dir/small only in the child, so the parent's folder stays empty
  // and Scratch can remove it.
  Scratch dir;
  std::filesystem::create_directory(dir / "small");
  const std::optional<std::string> error = ErrorOfARecordingOnAFullDisk(dir / "small");
  if (!error) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_NE(error->find("Impossibile scrivere il file della registrazione"), std::string::npos) << *error;
  EXPECT_NE(error->find("Il disco \xE8 pieno."), std::string::npos) << *error;
  EXPECT_NE(error->find("small/full.wav"), std::string::npos) << *error;
}

// Leaving the scope without Finish still patches the header: 400 data bytes give a 444-byte file
// with RIFF size 436.
TEST(WaveRecordingFile, AnUnfinishedFileIsFinishedWhenDropped) {
  Scratch dir;
  {
    WaveRecordingFile f;
    ASSERT_TRUE(f.Create(dir / "drop.wav", 2, 22050, 16));
    ASSERT_TRUE(f.Append(Counted(400).data(), 400));
  }
  const Bytes b = ReadAll(dir / "drop.wav");
  ASSERT_EQ(b.size(), 444u);
  EXPECT_EQ(U32(b, 4), 436u);
  EXPECT_EQ(U32(b, 40), 400u);
}

// A positive limit passes through; kMaxSizeLimitMb megabytes comes back as 2047 MB; zero or
// negative falls back to kMaxWaveFileSize.
TEST(RecordingRules, SizeLimitAndSeconds) {
  EXPECT_EQ(RecordingSizeLimit(640 * 1048576), 640LL * 1048576);
  EXPECT_EQ(RecordingSizeLimit(kMaxSizeLimitMb * 1048576), 2047LL * 1048576);
  // Values the dialog never stores (a hand-edited store) fall back to what WAV holds.
  EXPECT_EQ(RecordingSizeLimit(0), kMaxWaveFileSize);
  EXPECT_EQ(RecordingSizeLimit(-5), kMaxWaveFileSize);

  // Seconds are whole seconds, rounded down: 61 seconds and one byte short of a 62nd at 176400
  // bytes a second give 61. Zero channels or a zero rate give 0 rather than a division by zero.
  EXPECT_EQ(RecordingSeconds(176400 * 61 + 176399, 2, 16, 44100), 61);
  EXPECT_EQ(RecordingSeconds(7999, 1, 8, 8000), 0);
  EXPECT_EQ(RecordingSeconds(8000, 1, 8, 8000), 1);
  EXPECT_EQ(RecordingSeconds(1000, 0, 16, 8000), 0);
  EXPECT_EQ(RecordingSeconds(1000, 1, 16, 0), 0);
}

TEST(RecordingRules, NameChosenInTheSaveDialog) {
  struct Case {
    const char* chosen;
    int filter;
    bool lame;
    RecordingNameCheck check;
    const char* name;
    const char* ext;
  };
  // The last case shows that a dot in a folder name is not taken for an extension.
  const Case cases[] = {
      {"/r/a.wav", 1, false, RecordingNameCheck::Accept, "/r/a.wav", "wav"},
      {"/r/a.WAV", 2, false, RecordingNameCheck::Accept, "/r/a.WAV", "wav"},
      {"/r/a", 1, false, RecordingNameCheck::Accept, "/r/a.wav", "wav"},
      {"/r/a", 2, true, RecordingNameCheck::Accept, "/r/a.mp3", "mp3"},
      {"/r/a", 2, false, RecordingNameCheck::NeedsEncoder, "/r/a.mp3", "mp3"},
      {"/r/a", 3, true, RecordingNameCheck::BadExtension, "/r/a", ""},
      {"/r/a.Mp3", 1, true, RecordingNameCheck::Accept, "/r/a.Mp3", "mp3"},
      {"/r/a.mp3", 3, false, RecordingNameCheck::NeedsEncoder, "/r/a.mp3", "mp3"},
      {"/r/a.txt", 1, true, RecordingNameCheck::BadExtension, "/r/a.txt", "txt"},
      {"/r.d/a", 1, false, RecordingNameCheck::Accept, "/r.d/a.wav", "wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " filter " + std::to_string(c.filter));
    const RecordingNameChoice r = CheckRecordingName(c.chosen, c.filter, c.lame);
    EXPECT_EQ(r.check, c.check);
    EXPECT_EQ(r.fileName, c.name);
    EXPECT_EQ(r.extension, c.ext);
  }
}

}  // namespace
}  // namespace orvane
