// Encoding speed: one hour (or ORVANE_BENCH_SECONDS) of 44.1 kHz stereo 16-bit WAV to
// 128 kbit/s MP3 through TLameCoder and through the lame command line on the same file,
// with the same settings (stereo, CRC, engine quality 5). Prints both times and their
// ratio. The command line is skipped when lame is not installed.
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recorder/LameCoder.h"
#include "app/recorder/WaveHeader.h"

// environ is handed to posix_spawnp so that lame runs with this process's environment, including
// its PATH.
extern char** environ;

namespace {

// Gives the running benchmark's folder with a trailing slash. If /proc/self/exe cannot be read,
// read_symlink returns an empty path and the result is just "/".
std::string ProgramFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() + "/";
}

// Uses the steady clock, so a change to the wall clock while encoding cannot distort the timing.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool WriteTone(const std::string& path, int seconds) {
  std::ofstream f(path, std::ios::binary);
  // 176400 bytes per second is 44100 frames × 2 channels × 2 bytes. Held in 32 bits, the data size
  // fits up to 24347 seconds; the default 3600 s gives 635,040,000 bytes.
  const std::uint32_t data = static_cast<std::uint32_t>(seconds) * 176400u;
  orvane::WaveHeader h = orvane::MakeWaveHeader(2, 44100, 16, data);
  f.write(reinterpret_cast<const char*>(h.data()), h.size());
  // The block holds one second of interleaved stereo: 88200 samples, written as 176400 bytes.
  std::vector<std::int16_t> block(44100 * 2);
  for (int s = 0; s < seconds; ++s) {
    for (int i = 0; i < 44100; ++i) {
      // t counts from the start of the file rather than the block, so each sine keeps its phase
      // across the one-second blocks.
      double t = (static_cast<double>(s) * 44100 + i) / 44100;
      // A tone gliding over the voice range, so the encoder has real work.
      double v = 8000 * std::sin(2 * M_PI * (220 + 20 * (s % 30)) * t) + 2000 * std::sin(2 * M_PI * 3100 * t);
      // Both channels get the same sample. The peak is 8000 + 2000 = 10000, well inside int16.
      block[2 * i] = block[2 * i + 1] = static_cast<std::int16_t>(v);
    }
    f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
  }
  // Checks the stream state, so a failed open or any failed write returns false.
  return static_cast<bool>(f);
}

// args is taken by value so that data() gives the writable char* that argv needs. Returns -1 when
// the spawn fails or the child does not exit normally; otherwise it returns the child's exit code.
int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns -1 when stat fails, and main prints that number as the size.
long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

int main() {
  const char* env = getenv("ORVANE_BENCH_SECONDS");
  // A missing value, a non-numeric value or a value of zero or less falls back to 3600 s.
  const int seconds = env && atoi(env) > 0 ? atoi(env) : 3600;
  // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/orvane-encode-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string wav = dir + "/hour.wav";
  std::printf("writing %d s of WAV ...\n", seconds);
  if (!WriteTone(wav, seconds)) {
    std::printf("cannot write %s\n", wav.c_str());
    return 1;
  }

  if (!orvane::TLameCoder::LoadEncoderLibrary(ProgramFolder() + "lame_enc.dll")) {
    std::printf("liblame_enc.so not found next to the benchmark\n");
    return 1;
  }
  orvane::TLameCoder coder;
  coder.SetSampleRate(44100);
  coder.SetBitrate(128);
  coder.SetMode(orvane::TLameMode::STEREO);
  coder.SetInputFiles({wav});
  coder.SetOutputFiles({dir + "/coder.mp3"});
  auto start = std::chrono::steady_clock::now();
  // Only Encode is timed; loading the library and setting up the coder fall outside the
  // measurement.
  coder.Encode();
  const double ours = Seconds(start);
  std::printf("TLameCoder:   %8.2f s  (%lld bytes)\n", ours, FileSize(dir + "/coder.mp3"));

  start = std::chrono::steady_clock::now();
  // --silent keeps lame's progress output out of both the timing and the printout. Any nonzero
  // result, including -1 when lame is absent, takes the skipped branch.
  int rc = Run({"lame", "--silent", "-m", "s", "-b", "128", "--cbr", "-q", "5", "-p", "-t", wav, dir + "/cli.mp3"});
  const double cli = Seconds(start);
  if (rc == 0) {
    std::printf("lame command: %8.2f s  (%lld bytes)\n", cli, FileSize(dir + "/cli.mp3"));
    // A ratio above 1 means TLameCoder took longer than the command line.
    std::printf("ratio TLameCoder / lame: %.3f\n", ours / cli);
  } else {
    std::printf("lame command line not available: skipped\n");
  }
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing, so the benchmark still exits
  // with 0.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
