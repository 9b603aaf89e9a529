// Capture from a private PulseAudio daemon's null output while a tone plays into it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/Capture.h"
#include "platform/pump/MainThread.h"
#include "platform/audio/tests/support/TestSoundServer.h"

namespace orvane::platform {
namespace {

using orvane::testing::TestSoundServer;
using orvane::testing::TonePlayer;

struct Recorder : CaptureListener {
  void CaptureOpened() override { log.push_back("open"); }
  void CaptureBufferDone(unsigned char* data, int bytes) override {
    log.push_back("buffer");
    returned.push_back({data, bytes});
  }
  void CaptureClosed() override { log.push_back("close"); }
  std::vector<std::string> log;
  std::vector<std::pair<unsigned char*, int>> returned;
};

double Rms16(const unsigned char* data, int bytes) {
  double sum = 0;
  int n = bytes / 2;
  for (int i = 0; i < n; ++i) {
    auto v = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    sum += static_cast<double>(v) * v;
  }
  return n ? std::sqrt(sum / n) : 0;
}

// Runs posted events until done() or the generous bound passes.
template <typename F>
bool RunUntil(F done, int timeout_ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    WaitAndRunPostedTasks(50);
  }
  return true;
}

class PulseCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
    SetCaptureSource(0, std::string(TestSoundServer::kSink) + ".monitor");
  }
  void TearDown() override {
    Capture().EndReady();
    RunPostedTasks();
    SetCaptureSource(0, "");
  }
  TestSoundServer server;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<std::vector<unsigned char>> buffers;
};

TEST_F(PulseCaptureTest, FullBuffersOfTheToneComeBackInOrder) {
  TonePlayer tone(TestSoundServer::kSink, 440);
  ASSERT_TRUE(tone.Playing());
  // Kept ready until the output's sound reaches the monitor: an output that was idle
  // has mixed up to two seconds of silence ahead, which the tone follows.
  ASSERT_TRUE(Capture().KeepReady(0, PcmFormat{44100, 16, 2}));
  ASSERT_TRUE(RunUntil([] { return Capture().ReadyHasSound(); }));
  std::string error;
  auto stream = Capture().Open(0, PcmFormat{44100, 16, 2}, recorder, error);
  ASSERT_TRUE(stream) << error;
  buffers.assign(4, std::vector<unsigned char>(8820));  // 50 ms each
  for (auto& b : buffers) ASSERT_TRUE(stream->AddBuffer(b.data(), static_cast<int>(b.size()), error)) << error;
  ASSERT_TRUE(stream->Start(error)) << error;

  std::size_t handled = 0;
  ASSERT_TRUE(RunUntil([&] {
    for (; handled < recorder->returned.size(); ++handled) {
      auto [data, bytes] = recorder->returned[handled];
      EXPECT_EQ(bytes, 8820);
      EXPECT_EQ(data, buffers[handled % 4].data());
      stream->AddBuffer(data, 8820, error);
    }
    return handled >= 12;
  }));
  auto [data, bytes] = recorder->returned[11];
  EXPECT_GT(Rms16(data, bytes), 3000);
  stream->Close();
  stream.reset();
  ASSERT_TRUE(RunUntil([&] { return recorder->log.back() == "close"; }));
  EXPECT_EQ(recorder->log.front(), "open");
  EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "close"), 1);
}

// The stream kept ready becomes the recording's, and goes back to being kept ready when
// the recording closes, so the next recording needs no new stream (which would miss what
// the output had mixed ahead). A recording in another format makes a stream of its own.
TEST_F(PulseCaptureTest, ARecordingsStreamIsKeptReadyForTheNext) {
  const PcmFormat format{11025, 8, 1};
  ASSERT_TRUE(Capture().KeepReady(0, format));
  ASSERT_TRUE(RunUntil([] { return Capture().ReadyHasSound(); }));
  std::string error;
  auto stream = Capture().Open(0, format, recorder, error);
  ASSERT_TRUE(stream) << error;
  EXPECT_FALSE(Capture().ReadyHasSound()) << "the recording took the stream kept ready";
  buffers.assign(2, std::vector<unsigned char>(1103));  // 100 ms each
  for (auto& b : buffers) ASSERT_TRUE(stream->AddBuffer(b.data(), static_cast<int>(b.size()), error)) << error;
  ASSERT_TRUE(stream->Start(error)) << error;
  ASSERT_TRUE(RunUntil([&] { return !recorder->returned.empty(); }));
  stream->Close();
  stream.reset();
  EXPECT_TRUE(Capture().ReadyHasSound()) << "the closed recording's stream was not kept ready";

  auto other = Capture().Open(0, PcmFormat{22050, 16, 2}, recorder, error);
  ASSERT_TRUE(other) << error;
  EXPECT_FALSE(Capture().ReadyHasSound()) << "a stream of another format was kept";
  other->Close();
}

TEST_F(PulseCaptureTest, ResetHandsBackWhatTheBuffersHold) {
  SetCaptureSource(0, TestSoundServer::kSource);
  std::string error;
  auto stream = Capture().Open(-1, PcmFormat{22050, 8, 1}, recorder, error);
  ASSERT_TRUE(stream) << error;
  buffers.assign(3, std::vector<unsigned char>(22050 * 10));  // ten seconds each
  for (auto& b : buffers) ASSERT_TRUE(stream->AddBuffer(b.data(), static_cast<int>(b.size()), error));
  ASSERT_TRUE(stream->Start(error));
  // Let some sound in: the null source can take a couple of seconds to deliver its first
  // bytes on a busy machine, so wait for them (the buffer starts as zeros, 8-bit silence is
  // 0x80) rather than for a fixed time.
  for (int waited = 0; waited < 10000 && std::atomic_ref<unsigned char>(buffers[0][0]).load() == 0; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stream->Reset();
  ASSERT_TRUE(RunUntil([&] { return recorder->returned.size() == 3; }));
  EXPECT_GT(recorder->returned[0].second, 0);
  EXPECT_LT(recorder->returned[0].second, 22050 * 10);
  EXPECT_EQ(recorder->returned[1].second, 0);
  EXPECT_EQ(recorder->returned[2].second, 0);
  // 8-bit silence is 0x80.
  EXPECT_EQ(buffers[0][0], 0x80);
  EXPECT_EQ(stream->LostBytes(), 0);
}

TEST_F(PulseCaptureTest, MissingSourceDoesNotOpen) {
  SetCaptureSource(0, "no_such_source");
  std::string error;
  EXPECT_EQ(Capture().Open(0, PcmFormat{44100, 16, 2}, recorder, error), nullptr);
  EXPECT_FALSE(error.empty());
  RunPostedTasks();
  EXPECT_TRUE(recorder->log.empty());
}

TEST_F(PulseCaptureTest, ServerGoingAwayHandsBackTheBuffers) {
  std::string error;
  auto stream = Capture().Open(0, PcmFormat{44100, 16, 2}, recorder, error);
  ASSERT_TRUE(stream) << error;
  buffers.assign(4, std::vector<unsigned char>(176400 * 5));
  for (auto& b : buffers) ASSERT_TRUE(stream->AddBuffer(b.data(), static_cast<int>(b.size()), error));
  ASSERT_TRUE(stream->Start(error));
  server.Stop();
  ASSERT_TRUE(RunUntil([&] { return recorder->returned.size() == 4; }));
  EXPECT_FALSE(stream->AddBuffer(buffers[0].data(), 100, error));
  EXPECT_FALSE(error.empty());
  stream->Close();
  ASSERT_TRUE(RunUntil([&] { return recorder->log.back() == "close"; }));
}

}  // namespace
}  // namespace orvane::platform
