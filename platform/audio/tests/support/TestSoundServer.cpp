/*
 * Runs a private PulseAudio daemon as a child process in its own temporary folder, points this
 * process's PULSE_SERVER at the daemon's socket, and waits until the capture layer's shared
 * connection gets through. Stop sends the child a signal and deletes the folder, and Start calls
 * Stop first. TonePlayer opens a playback stream on that same connection. The stream's write
 * callback fills each requested buffer with a stereo sine, and its state callback wakes the
 * constructor, which waits until the stream is ready or has failed. Every stream call is made
 * under PulseLock.
 */
#include "platform/audio/tests/support/TestSoundServer.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/audio/CapturePulseConnection.h"

extern char** environ;

namespace orvane::testing {
namespace {

// Polls waitpid every 20 ms without blocking. True once the child has been reaped, false when
// timeout_ms passes first.
bool WaitForChild(pid_t pid, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

bool TestSoundServer::Start(std::string& why) {
  // Ends any earlier daemon and removes its folder, so calling Start twice replaces the daemon
  // instead of leaving one behind.
  Stop();
  // mkdtemp rewrites the trailing X's in place, which is why the template must be a writable
  // array.
  char tmpl[] = "/tmp/orvane-pulse-XXXXXX";
  if (!mkdtemp(tmpl)) {
    why = "cannot make a runtime folder";
    return false;
  }
  dir_ = tmpl;
  const std::string socket = dir_ + "/native";
  // -n skips the default script, so only the listed modules load. --daemonize=no keeps the spawned
  // child as the daemon itself, so pid_ is the daemon's pid. --exit-idle-time=-1 keeps the daemon
  // running while no client is connected.
  std::vector<std::string> args = {
      "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
      "--log-target=file:" + dir_ + "/log",
      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
      std::string("--load=module-null-sink sink_name=") + kSink +
          " sink_properties=device.description=Orvane_test_output",
      std::string("--load=module-null-source source_name=") + kSource +
          " description=Orvane_test_input"};
  // The daemon receives only this environment, so its runtime and home files land in dir_ and are
  // removed with it.
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_,
                                  "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  std::vector<char*> argv, envp;
  // argv and envp point into the strings of args and env, so those vectors must stay unchanged
  // until posix_spawnp returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
    why = "pulseaudio is not installed";
    Stop();
    return false;
  }
  pid_ = pid;
  // Every PulseAudio connection this process makes from here on targets the new daemon's socket.
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

  // The daemon is up once a client gets through.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string error;
  while (std::chrono::steady_clock::now() < end) {
    int status;
    // A child reaped here has already exited; pid_ is cleared first so Stop does not signal a pid
    // that is gone.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why = "pulseaudio ended at start; see its log";
      Stop();
      return false;
    }
    struct stat st;
    // Connects only once the socket file exists, and returns true at the first connection that
    // succeeds.
    if (stat(socket.c_str(), &st) == 0 && platform::CapturePulseConnection::Get(error)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // error holds the last connection attempt's message, or stays empty if the socket never appeared
  // within the 15 seconds.
  why = "pulseaudio did not answer: " + error;
  Stop();
  return false;
}

void TestSoundServer::Stop() {
  if (pid_ > 0) {
    // SIGTERM gets five seconds; after that SIGKILL and another wait, which reaps the child.
    kill(pid_, SIGTERM);
    if (!WaitForChild(pid_, 5000)) {
      kill(pid_, SIGKILL);
      WaitForChild(pid_, 5000);
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing, and ec is
    // not checked.
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

// The callbacks reach this through a raw pointer, so it lives in a unique_ptr whose address stays
// fixed. frame counts stereo frames, so the sine's phase continues from one callback to the next.
struct TonePlayer::State {
  std::shared_ptr<platform::CapturePulseConnection> connection;
  pa_stream* stream = nullptr;
  double frequency = 440;
  int rate = 44100;
  std::int64_t frame = 0;
};

namespace {
// For 1764 requested bytes the loop makes 882 samples, which is 441 frames with both channels
// equal, and writes 1764 bytes. For an odd 7 bytes it makes 3 samples, fills one frame and writes
// 4 bytes. At frequency 0 every sample is 0.
void WriteTone(pa_stream* s, std::size_t bytes, void* data) {
  auto* st = static_cast<TonePlayer::State*>(data);
  std::vector<std::int16_t> samples(bytes / 2);
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2, ++st->frame) {
    double v = std::sin(2 * M_PI * st->frequency * static_cast<double>(st->frame) / st->rate);
    samples[i] = samples[i + 1] = static_cast<std::int16_t>(v * 12000);
  }
  pa_stream_write(s, samples.data(), (samples.size() / 2) * 4, nullptr, 0, PA_SEEK_RELATIVE);
}
// Wakes the constructor's WaitUntil on each state change of the stream.
void StreamState(pa_stream*, void* data) { static_cast<TonePlayer::State*>(data)->connection->Signal(); }
}  // namespace

TonePlayer::TonePlayer(const std::string& sink, double frequency, int rate, int latency_ms) : state_(new State) {
  state_->frequency = frequency;
  state_->rate = rate;
  std::string error;
  state_->connection = platform::CapturePulseConnection::Get(error);
  // When the connection or the stream cannot be made, stream stays null; Playing then answers
  // false and the destructor does nothing.
  if (!state_->connection) return;
  platform::PulseLock lock(*state_->connection);
  pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 2};
  state_->stream = pa_stream_new(state_->connection->Context(), "test tone", &spec, nullptr);
  if (!state_->stream) return;
  pa_stream_set_write_callback(state_->stream, WriteTone, state_.get());
  pa_stream_set_state_callback(state_->stream, StreamState, state_.get());
  // A short playback buffer makes the null output render in small steps; with the
  // default two seconds its monitor would deliver the tone in bursts that long.
  pa_buffer_attr attr;
  // -1 lets the server choose these fields. For 40 ms at 44100 Hz, 16-bit stereo, tlength is 44100
  // × 4 × 0.04 = 7056 bytes.
  attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
  attr.tlength = latency_ms > 0 ? static_cast<std::uint32_t>(pa_usec_to_bytes(latency_ms * PA_USEC_PER_MSEC, &spec))
                               : static_cast<std::uint32_t>(-1);
  pa_stream_connect_playback(state_->stream, sink.c_str(), &attr,
                             latency_ms > 0 ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS, nullptr, nullptr);
  // Returns on a failed stream as well as a ready one; Playing tells which.
  state_->connection->WaitUntil([&] {
    pa_stream_state_t s = pa_stream_get_state(state_->stream);
    return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
  });
}

bool TonePlayer::Playing() const {
  if (!state_->stream) return false;
  platform::PulseLock lock(*state_->connection);
  return pa_stream_get_state(state_->stream) == PA_STREAM_READY;
}

TonePlayer::~TonePlayer() {
  if (!state_->stream) return;
  platform::PulseLock lock(*state_->connection);
  // The callbacks are cleared before disconnecting, so no callback reaches State while it is being
  // freed after this body.
  pa_stream_set_write_callback(state_->stream, nullptr, nullptr);
  pa_stream_set_state_callback(state_->stream, nullptr, nullptr);
  pa_stream_disconnect(state_->stream);
  pa_stream_unref(state_->stream);
}

}  // namespace orvane::testing
