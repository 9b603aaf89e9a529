/*
 * Drives TAudioIn over FakeCaptureSystem. The fixture sets up a mono, 16-bit, 8000 Hz input with
 * 1000-byte buffers. It records each callback as a string in events and keeps every handed-on byte
 * in received. A test makes the device produce bytes with fake.Produce; the callbacks arrive only
 * when Drain runs the posted main-thread tasks. The expectations then compare event sequences, and
 * ExpectContinuous checks the bytes against the device's pattern. One test checks the property
 * defaults and limits on its own TAudioIn, without the fixture.
 */
#include "app/recorder/AudioIO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/FakeCapture.h"
#include "platform/pump/MainThread.h"

namespace orvane {
namespace {

using platform::FakeCaptureSystem;

class AudioInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing capture source 0 and running the posted tasks first means no selection or leftover
    // task from an earlier test reaches the new TAudioIn.
    platform::SetCaptureSystem(&fake);
    platform::SetCaptureSource(0, "");
    platform::RunPostedTasks();
    in = std::make_unique<TAudioIn>();
    in->SetWaveDevice(0);
    in->SetBufferSize(1000);
    in->SetFrameRate(8000);
    in->SetQuantization(16);
    in->SetStereo(false);
    in->OnStart = [this](TAudioIO&) { events.push_back("start"); };
    in->OnStop = [this](TAudioIO&) { events.push_back("stop"); };
    // The handler returns answer; a test that sets it to false asks the recording to end.
    in->OnBufferFilled = [this](unsigned char* data, int& size) {
      events.push_back("buffer " + std::to_string(size));
      received.insert(received.end(), data, data + size);
      return answer;
    };
  }
  void TearDown() override {
    // The object is destroyed before the posted tasks run. Any late events are therefore run
    // against a TAudioIn that is gone, and this happens before the capture system is unset.
    in.reset();
    platform::RunPostedTasks();
    platform::SetCaptureSystem(nullptr);
  }
  void Drain() { platform::RunPostedTasks(); }

  // The received bytes are the device's pattern from its first byte, none missing.
  void ExpectContinuous() {
    for (std::size_t i = 0; i < received.size(); ++i) {
      ASSERT_EQ(received[i], FakeCaptureSystem::PatternByte(static_cast<std::int64_t>(i))) << "byte " << i;
    }
  }

  FakeCaptureSystem fake;
  std::unique_ptr<TAudioIn> in;
  std::vector<std::string> events;
  std::vector<unsigned char> received;
  bool answer = true;
};

TEST(AudioIOProperties, LimitsAndFormat) {
  TAudioIn in;
  EXPECT_EQ(in.BufferSize(), 8192);
  EXPECT_EQ(in.NumBuffers(), 4);
  EXPECT_EQ(in.FrameRate(), 22050);
  EXPECT_FALSE(in.Stereo());
  EXPECT_EQ(in.Quantization(), 16);
  EXPECT_EQ(in.WaveDevice(), -1);

  struct Case { int set; int expected; };
  // The buffer count is held between 2 and 4: 1 gives 2, 9 gives 4, and -7 gives 2.
  for (Case c : {Case{1, 2}, Case{9, 4}, Case{3, 3}, Case{-7, 2}}) {
    in.SetNumBuffers(c.set);
    EXPECT_EQ(in.NumBuffers(), c.expected) << c.set;
  }
  // Any value above 8 becomes 16, and any value of 8 or below becomes 8: 12 gives 16, 9 gives 16,
  // 0 gives 8, and -3 gives 8.
  for (Case c : {Case{12, 16}, Case{0, 8}, Case{8, 8}, Case{9, 16}, Case{-3, 8}, Case{16, 16}}) {
    in.SetQuantization(c.set);
    EXPECT_EQ(in.Quantization(), c.expected) << c.set;
  }
  in.SetBufferSize(100);
  // 512 is the smallest buffer size accepted.
  EXPECT_EQ(in.BufferSize(), 512);

  in.SetStereo(true);
  in.SetQuantization(16);
  in.SetFrameRate(44100);
  in.SetBufferSize(22050);
  EXPECT_EQ(in.BlockAlign(), 4);
  EXPECT_EQ(in.BytesPerSecond(), 176400);
  // The buffer is cut down to a whole number of frames. 22050 bytes at 4 bytes per frame is 5512
  // frames, which is 22048 bytes. At 8-bit mono a frame is 1 byte, so 22050 is kept.
  EXPECT_EQ(in.EffectiveBufferSize(), 22048);
  in.SetQuantization(8);
  in.SetStereo(false);
  EXPECT_EQ(in.EffectiveBufferSize(), 22050);
}

TEST_F(AudioInTest, RecordsEveryByteInOrderAndRequeues) {
  platform::SetCaptureSource(0, "monitor-a");
  in->SetStereo(true);
  ASSERT_TRUE(in->Start()) << in->ErrorText();
  EXPECT_EQ(fake.opened_source, "monitor-a");
  EXPECT_EQ(fake.opened_format.channels, 2);
  EXPECT_EQ(fake.opened_format.rate, 8000);
  EXPECT_EQ(fake.opened_format.bits, 16);
  // 3000 + 2500 bytes fill five 1000-byte buffers and leave 500 bytes inside the device. Each
  // buffer is queued again after it is handled, so four stay queued.
  fake.Produce(3000);
  Drain();
  fake.Produce(2500);
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 1000", "buffer 1000", "buffer 1000", "buffer 1000",
                                              "buffer 1000"}));
  EXPECT_EQ(fake.produced, 5500);
  ExpectContinuous();
  EXPECT_EQ(fake.QueuedBuffers(), 4);
  EXPECT_EQ(in->ProcessedBuffers(), 5);
}

TEST_F(AudioInTest, StopNowHandsOnTheLastPartBeforeClosing) {
  ASSERT_TRUE(in->Start());
  fake.Produce(2000);
  Drain();
  // Two more full buffers are waiting to be handled when the stop comes, and a third
  // is half full inside the device.
  fake.Produce(2500);
  // StopNow hands on the 500-byte part before the stop event, which gives 4500 bytes in all.
  in->StopNow();
  EXPECT_FALSE(in->IsOpen());
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 1000", "buffer 1000", "buffer 1000", "buffer 1000",
                                              "buffer 500", "stop"}));
  EXPECT_EQ(received.size(), 4500u);
  ExpectContinuous();
  EXPECT_EQ(fake.closes, 1);
}

TEST_F(AudioInTest, StopWhenDoneLetsBuffersComeBackUnheardThenCloses) {
  ASSERT_TRUE(in->Start());
  fake.Produce(1000);
  Drain();
  // From this point, buffers the device fills come back without reaching the handler.
  in->StopWhenDone();
  fake.Produce(4000);
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 1000", "stop"}));
  EXPECT_FALSE(in->IsOpen());
}

TEST_F(AudioInTest, HandlerSayingStopEndsTheRecording) {
  answer = false;
  ASSERT_TRUE(in->Start());
  // Even with the handler answering false, the four buffers already filled each reach it before
  // the stop.
  fake.Produce(4000);
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 1000", "buffer 1000", "buffer 1000", "buffer 1000",
                                              "stop"}));
  EXPECT_FALSE(in->IsOpen());
}

TEST_F(AudioInTest, DeviceThatDoesNotOpenLeavesItsTextAndNoEvents) {
  fake.open_error = "no such device";
  EXPECT_FALSE(in->Start());
  EXPECT_EQ(in->ErrorText(), "no such device");
  Drain();
  EXPECT_TRUE(events.empty());

  fake.open_error.clear();
  // There is no device 5, so Start fails even with no open error set.
  in->SetWaveDevice(5);
  EXPECT_FALSE(in->Start());
  EXPECT_FALSE(in->ErrorText().empty());
}

TEST_F(AudioInTest, FailedStartClosesSoStopFollowsStart) {
  fake.start_error = "device busy";
  EXPECT_FALSE(in->Start());
  EXPECT_EQ(in->ErrorText(), "Error starting wave record: device busy");
  EXPECT_FALSE(in->IsOpen());
  Drain();
  // Start fires its start event before the device fails to start, and the close that follows adds
  // the stop event.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(AudioInTest, RefusedBufferClosesSoStopFollowsStart) {
  // The device accepts fewer buffers than TAudioIn queues, which is four by default.
  fake.add_buffer_limit = 2;
  EXPECT_FALSE(in->Start());
  EXPECT_EQ(in->ErrorText(), "The fake device refuses the buffer");
  EXPECT_FALSE(in->IsOpen());
  Drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "start");
  EXPECT_EQ(events.back(), "stop");
}

TEST_F(AudioInTest, OpeningTwiceFails) {
  ASSERT_TRUE(in->Start());
  EXPECT_FALSE(in->Start());
  EXPECT_EQ(in->ErrorText(), "Wave Input device is already open");
  // The second Start fails before it reaches the device, so the device is opened only once.
  EXPECT_EQ(fake.opens, 1);
}

TEST_F(AudioInTest, DeviceLostMidwayHandsOnWhatItHadAndCloses) {
  ASSERT_TRUE(in->Start());
  fake.Produce(1500);
  // The device fails with one full buffer and 500 bytes done; both parts are handed on before the
  // stop.
  fake.FailDevice();
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 1000", "buffer 500", "stop"}));
  ExpectContinuous();
  EXPECT_FALSE(in->IsOpen());
  EXPECT_FALSE(in->ErrorText().empty());
}

TEST_F(AudioInTest, RestartBeforeOldEventsArriveKeepsTheNewRecordingSound) {
  ASSERT_TRUE(in->Start());
  fake.Produce(1500);
  in->StopNow();
  ASSERT_TRUE(in->Start()) << in->ErrorText();
  Drain();
  // The old device's buffers are not read: their memory is queued again already.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "stop", "start"}));
  // The new device has its four buffers queued, and the events left over from the old device are
  // dropped.
  EXPECT_EQ(in->QueuedBuffers(), 4);
  fake.Produce(1000);
  Drain();
  EXPECT_EQ(events.back(), "buffer 1000");
}

TEST_F(AudioInTest, NewBufferSizeWhileRecordingTakesEffectAtTheNextOpen) {
  ASSERT_TRUE(in->Start());
  // The buffers already queued keep their 1000 bytes; the new size applies only from the next
  // Start.
  in->SetBufferSize(3000);
  fake.Produce(2000);
  Drain();
  EXPECT_EQ(events.back(), "buffer 1000");
  in->StopNow();
  Drain();
  events.clear();
  ASSERT_TRUE(in->Start());
  fake.Produce(3000);
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "buffer 3000"}));
}

TEST_F(AudioInTest, DestroyedWhileRecordingDropsLateEvents) {
  ASSERT_TRUE(in->Start());
  fake.Produce(2500);
  // Destroying the object while it records closes the device once, and the 2500 bytes still
  // pending never reach the handlers.
  in.reset();
  Drain();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(fake.closes, 1);
}

}  // namespace
}  // namespace orvane
