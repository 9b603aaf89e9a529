// The coder and the library binding against a stand-in library that copies the input
// samples to the output, so every byte sent and every chunk boundary is visible.
#include "app/recorder/LameCoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "app/recorder/tests/support/FakeLameControls.h"
#include "app/recorder/tests/support/RecorderTestFiles.h"
#include "app/recorder/LameDll.h"

namespace orvane {
namespace {

using testing::Bytes;

const std::string kFake = std::string(FAKE_LAME_DIR) + "lame_enc.dll";
const std::string kIncomplete = std::string(FAKE_LAME_INCOMPLETE_DIR) + "lame_enc.dll";

// The stand-in's own controls, from the copy the binding loaded.
struct FakeControls : testing::FakeLameControls {
  // Built from the same folder the binding loads from, so the log read here belongs to the loaded
  // copy.
  FakeControls() : FakeLameControls(FAKE_LAME_DIR) {}
};

// Takes a by value so it can append and return without touching the caller's data. The expected
// output is the samples followed by the flush bytes.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Bytes kFlush = {'F', 'L', 'U', 'S', 'H'};

class LameCoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded in every test because some tests free the library. fake is assigned only after
    // loading, so its log belongs to the loaded copy.
    ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(kFake));
    fake = FakeControls();
    ASSERT_NE(fake.log, nullptr);
    // The default script: 1000 samples per chunk, a 16384-byte output buffer, no init error, and
    // -1 so that no encode call fails. Setting the last value to 3 makes the third call fail, and
    // setting the third value makes beInitStream return it.
    fake.script(1000, 16384, 0, -1);
    coder.OnBeginProcess = [this](TLameCoder&) { events.push_back("begin"); };
    coder.OnBeginFile = [this](TLameCoder&, std::int16_t n, const std::string& f) {
      events.push_back("file " + std::to_string(n) + " " + f);
    };
    coder.OnEndFile = [this](TLameCoder&, std::int16_t n, const std::string& f) {
      events.push_back("done " + std::to_string(n) + " " + f);
    };
    coder.OnProgress = [this](TLameCoder&, std::int16_t p) { progress.push_back(p); };
    coder.OnEndProcess = [this](TLameCoder&) { events.push_back("end"); };
  }
  std::vector<std::uint32_t> Chunks() const {
    return std::vector<std::uint32_t>(fake.log->chunk_samples, fake.log->chunk_samples + fake.log->encodes);
  }
  // Returns the text of an ELameError, or an empty string when Encode finishes. Any other
  // exception still propagates.
  std::string EncodeError() {
    try {
      coder.Encode();
    } catch (const ELameError& e) {
      return e.what();
    }
    return "";
  }

  testing::ScratchFolder dir;
  FakeControls fake;
  TLameCoder coder;
  std::vector<std::string> events;
  std::vector<int> progress;
};

TEST(LameConfigRecord, BytesOfTheRecord) {
  TLameCoder coder;
  LameConfigRecord r = coder.ConfigRecord();
  ASSERT_EQ(r.size(), 331u);
  // The top byte is widened to unsigned before its shift, so that a byte such as 0xFF does not
  // shift into the sign bit of int.
  auto field = [&](int at) {
    return static_cast<std::int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24);
  };
  const std::vector<std::pair<int, std::int32_t>> defaults = {
      {0, 256}, {4, 1}, {8, 331}, {12, 44100}, {16, 0}, {20, 0}, {24, 128}, {28, 320}, {32, 0}, {36, 1},
      {40, 0},  {44, 0}, {48, 0}, {52, -1},   {56, 0}, {60, 0}, {64, 0},  {68, 0},   {72, 4}};
  for (auto [at, v] : defaults) EXPECT_EQ(field(at), v) << "offset " << at;
  // From offset 76 to the end of the record, every byte stays zero.
  for (std::size_t i = 76; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[0], 0x00);
  EXPECT_EQ(r[1], 0x01);  // 256, little-endian

  coder.SetMode(TLameMode::MONO);
  coder.SetSampleRate(22050);
  coder.SetBitrate(64);
  coder.SetCRC(false);
  coder.SetPrivate(true);
  coder.SetCopyright(true);
  coder.SetOriginal(true);
  coder.SetEnableVBR(true);
  coder.SetVBRQuality(2);
  coder.SetQuality(2);
  r = coder.ConfigRecord();
  // Enabled flags are written as -1. With CRC off, offset 48 becomes 0, and it appears here as -1
  // only because of how the defaults were set. Mono writes 3 at offset 20.
  const std::vector<std::pair<int, std::int32_t>> changed = {{12, 22050}, {20, 3}, {24, 64}, {32, 2}, {48, -1},
                                                             {52, 0},     {56, -1}, {60, -1}, {64, -1}, {68, -1},
                                                             {72, 2}};
  for (auto [at, v] : changed) EXPECT_EQ(field(at), v) << "offset " << at;
  coder.SetMode(TLameMode::DUALCHANNEL);
  EXPECT_EQ(coder.ConfigRecord()[20], 2);
}

TEST(LameCoderSettings, OutputNamesAssignAndVbrHeader) {
  TLameCoder a;
  a.SetInputFiles({"/x/rec.wav", "/y.z/noext", "plain.mp3"});
  // The last extension is replaced by .mp3. A name without one, even inside a folder with a dot,
  // gets .mp3 appended, and .mp3 stays as it is.
  EXPECT_EQ(a.OutputFiles(), (std::vector<std::string>{"/x/rec.mp3", "/y.z/noext.mp3", "plain.mp3"}));
  a.SetEnableVBR(true);
  EXPECT_TRUE(a.WriteVBRHeader());
  a.SetBitrate(256);
  a.SetMode(TLameMode::MONO);
  TLameCoder b;
  // Assign copies the settings, so the records match, but it does not copy the input files.
  b.Assign(a);
  EXPECT_EQ(b.ConfigRecord(), a.ConfigRecord());
  EXPECT_TRUE(b.InputFiles().empty());
}

TEST_F(LameCoderTest, WaveInputGoesInWholeChunksThenTheRest) {
  // Stereo 16-bit: a chunk is 1000 samples per channel = 4000 bytes; 2.5 chunks of data.
  const Bytes data = testing::CountedBytes(10000);
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, data));
  coder.SetInputFiles({dir / "in.wav"});
  coder.Encode();
  // 10000 bytes of stereo 16-bit data are 5000 samples. With 2000 samples (4000 bytes) per chunk,
  // that gives 2000, 2000 and a remaining 1000. Progress is the bytes done over all bytes: 4000 of
  // 10000 is 40, 8000 is 80, and the end is 100.
  EXPECT_EQ(Chunks(), (std::vector<std::uint32_t>{2000, 2000, 1000}));
  EXPECT_EQ(progress, (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(testing::ReadBytes(dir / "in.mp3"), Concat(data, kFlush));
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "file 0 " + (dir / "in.wav"), "done 0 " + (dir / "in.mp3"),
                                              "end"}));
  EXPECT_EQ(fake.log->inits, 1);
  EXPECT_EQ(fake.log->closes, 1);
}

TEST_F(LameCoderTest, InputWithoutWaveIsRawFromByteZero) {
  // Bytes 8..11 are not "WAVE", so the 44 bytes are samples too.
  const Bytes raw = testing::CountedBytes(2500);
  testing::WriteBytes(dir / "in.raw", raw);
  coder.SetMode(TLameMode::MONO);
  coder.SetInputFiles({dir / "in.raw"});
  coder.Encode();
  // Mono raw input: a chunk is samples-per-chunk bytes.
  EXPECT_EQ(Chunks(), (std::vector<std::uint32_t>{500, 500, 250}));
  EXPECT_EQ(testing::ReadBytes(dir / "in.mp3"), Concat(raw, kFlush));

  fake.script(1000, 16384, 0, -1);
  coder.SetMode(TLameMode::JSTEREO);
  coder.Encode();
  EXPECT_EQ(Chunks(), (std::vector<std::uint32_t>{1000, 250}));
}

TEST_F(LameCoderTest, HeaderOnlyAndEmptyInputsGiveTheFlushOnly) {
  testing::WriteBytes(dir / "head.wav", testing::Wav(2, 44100, {}));
  testing::WriteBytes(dir / "empty.wav", {});
  coder.SetInputFiles({dir / "head.wav", dir / "empty.wav"});
  coder.Encode();
  // Inputs with no sample bytes send no chunk and report no progress, yet each still gets an
  // output holding the flush.
  EXPECT_EQ(fake.log->encodes, 0);
  EXPECT_EQ(testing::ReadBytes(dir / "head.mp3"), kFlush);
  EXPECT_EQ(testing::ReadBytes(dir / "empty.mp3"), kFlush);
  EXPECT_EQ(events.back(), "end");
  EXPECT_TRUE(progress.empty());
}

TEST_F(LameCoderTest, AbortStopsAfterTheChunkWithoutEndEvents) {
  testing::WriteBytes(dir / "a.wav", testing::Wav(2, 44100, testing::CountedBytes(40000)));
  testing::WriteBytes(dir / "b.wav", testing::Wav(2, 44100, testing::CountedBytes(40000)));
  coder.SetInputFiles({dir / "a.wav", dir / "b.wav"});
  coder.OnProgress = [this](TLameCoder& c, std::int16_t p) {
    progress.push_back(p);
    // The abort is seen after the second chunk. The stream is then closed without deinit, so no
    // flush is written. a.mp3 keeps its two 4000-byte chunks, b.wav is never started, and neither
    // "done" nor "end" is sent.
    if (progress.size() == 2) c.Abort();
  };
  coder.Encode();
  EXPECT_EQ(fake.log->encodes, 2);
  EXPECT_EQ(fake.log->deinits, 0);
  EXPECT_EQ(fake.log->closes, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "file 0 " + (dir / "a.wav")}));
  EXPECT_EQ(testing::ReadBytes(dir / "a.mp3").size(), 8000u);
  // The next run starts with the flag cleared.
  events.clear();
  coder.OnProgress = nullptr;
  // Encode clears the abort flag when it starts, so this run completes.
  coder.Encode();
  EXPECT_EQ(events.back(), "end");
}

TEST_F(LameCoderTest, ErrorTextsAndRelease) {
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, testing::CountedBytes(20000)));
  coder.SetInputFiles({dir / "in.wav"});

  // The third chunk fails with code 77. The stream is still closed, and the two chunks already
  // written (8000 bytes) stay in the output.
  fake.script(1000, 16384, 0, 3);
  EXPECT_EQ(EncodeError(), "Errore fatale: beEncodeChunk fallito 77");
  EXPECT_EQ(fake.log->closes, 1);
  EXPECT_EQ(testing::ReadBytes(dir / "in.mp3").size(), 8000u);  // the partial output stays

  // A stream that does not open stops the file before anything is read or written.
  fake.script(1000, 16384, 3, -1);
  events.clear();
  EXPECT_EQ(EncodeError(), "Errore fatale: beInitStream fallito 3");
  EXPECT_EQ(fake.log->encodes, 0);
  EXPECT_EQ(fake.log->closes, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"begin"}));

  // The input shrinks under the coder: a short read.
  fake.script(1000, 16384, 0, -1);
  // After the first chunk, the file is cut to 5000 data bytes. The next 4000-byte read finds only
  // 1000 bytes, which is a short read.
  coder.OnProgress = [&](TLameCoder&, std::int16_t) { truncate((dir / "in.wav").c_str(), 44 + 5000); };
  EXPECT_EQ(EncodeError(), "Errore fatale in lettura (cod. 01)!");
  EXPECT_EQ(fake.log->closes, 1);
  coder.OnProgress = nullptr;

  // The disk is full.
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, testing::CountedBytes(200000)));
  fake.script(1000, 16384, 0, -1);
  // Writes to /dev/full fail, and the first chunk write reports code 02.
  coder.SetOutputFiles({"/dev/full"});
  EXPECT_EQ(EncodeError(), "Errore fatale in scrittura (cod. 02)!");
  EXPECT_EQ(fake.log->closes, 1);

  // With no chunk to write, the full disk shows when the flush is written.
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, {}));
  fake.script(1000, 16384, 0, -1);
  EXPECT_EQ(EncodeError(), "Errore fatale in scrittura (cod. 03)!");
}

TEST_F(LameCoderTest, BadInputsFailCleanly) {
  // A header whose block align is 0 would make chunks of no bytes: the loop would never end.
  Bytes wav = testing::Wav(2, 44100, testing::CountedBytes(4000));
  // Offset 32 holds the header's block align. Both 0 and 0xFFFF are refused as read errors before
  // any loop runs.
  wav[32] = wav[33] = 0;
  testing::WriteBytes(dir / "zero.wav", wav);
  // One so large the chunk leaves 16 bits.
  wav[32] = wav[33] = 0xFF;
  testing::WriteBytes(dir / "huge.wav", wav);
  for (const char* name : {"zero.wav", "huge.wav"}) {
    coder.SetInputFiles({dir / name});
    EXPECT_EQ(EncodeError(), "Errore fatale in lettura (cod. 01)!") << name;
  }

  coder.SetInputFiles({dir / "missing.wav"});
  EXPECT_EQ(EncodeError(), "Cannot open file \"" + (dir / "missing.wav") + "\"");
  // Whatever fails after a stream is opened, every opened stream is closed.
  EXPECT_EQ(fake.log->closes, fake.log->inits);

  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, testing::CountedBytes(4000)));
  coder.SetInputFiles({dir / "in.wav"});
  coder.SetOutputFiles({dir / "no-such-folder/out.mp3"});
  EXPECT_NE(EncodeError().find("Cannot create file"), std::string::npos);
  coder.SetOutputFiles({});
  // An empty output list ends in an error, not a crash.
  EXPECT_NE(EncodeError(), "");

  // A library that asks for no samples at all.
  coder.SetInputFiles({dir / "in.wav"});
  // A script asking for zero samples per chunk would make chunks of no bytes, so it is refused in
  // the same way.
  fake.script(0, 16384, 0, -1);
  EXPECT_EQ(EncodeError(), "Errore fatale in lettura (cod. 01)!");
}

TEST_F(LameCoderTest, GarbageInputsEncodeOrFailButNeverCrash) {
  std::uint32_t seed = 12345;
  // A fixed-seed congruential generator, so every run repeats the same 200 inputs.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    Bytes b(next() % 3000);
    for (auto& c : b) c = static_cast<unsigned char>(next() >> 16);
    // On even rounds with room for a 44-byte header, "WAVE" is stamped at offset 8 so that the
    // header path also sees garbage.
    if (round % 2 == 0 && b.size() >= 44) std::memcpy(b.data() + 8, "WAVE", 4);  // a header over garbage
    testing::WriteBytes(dir / "junk.wav", b);
    coder.SetInputFiles({dir / "junk.wav"});
    fake.script(1 + next() % 3000, 16384, 0, -1);
    try {
      coder.Encode();
    } catch (const ELameError&) {
    }
    // Whether the round encodes or throws, the number of closes must match the number of inits.
    ASSERT_EQ(fake.log->closes, fake.log->inits) << round;
  }
}

TEST_F(LameCoderTest, FourGigabyteWaveCountsIn64Bits) {
  const std::string big = dir / "big.wav";
  {
    Bytes head = testing::Wav(2, 44100, {});
    testing::WriteBytes(big, head);
  }
  const std::int64_t data = 4LL * 1024 * 1024 * 1024 + 4000;  // just past 4 GiB of samples
  // A sparse file of 4 GiB + 4000 data bytes. If the length were counted in 32 bits, it would wrap
  // to 4000, giving a single chunk of 2000 samples and progress of 100.
  if (truncate(big.c_str(), 44 + data) != 0) GTEST_SKIP() << "no room for a sparse 4 GiB file";
  coder.SetInputFiles({big});
  coder.OnProgress = [&](TLameCoder& c, std::int16_t p) {
    progress.push_back(p);
    if (progress.size() == 3) c.Abort();
  };
  coder.Encode();
  EXPECT_EQ(Chunks(), (std::vector<std::uint32_t>{2000, 2000, 2000}));
  // 12000 bytes out of about 4 GiB round down to 0 percent. The abort after three chunks keeps the
  // whole file from being read.
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 0}));
}

TEST_F(LameCoderTest, NotLoadedRaisesInsteadOfCrashing) {
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, testing::CountedBytes(4000)));
  coder.SetInputFiles({dir / "in.wav"});
  FreeLameLibrary();
  EXPECT_FALSE(LameLibraryLoaded());
  // With the library freed, Encode raises an error instead of calling an entry that is missing.
  EXPECT_FALSE(EncodeError().empty());
}

TEST_F(LameCoderTest, LoadingNeedsEveryEntryAndKeepsTheOldLibraryOtherwise) {
  // An empty path and a folder with no library both fail, and the library already loaded stays in
  // place.
  EXPECT_FALSE(TLameCoder::LoadEncoderLibrary(""));
  EXPECT_FALSE(TLameCoder::LoadEncoderLibrary(dir / "lame_enc.dll"));
  EXPECT_TRUE(LameLibraryLoaded());

  // The incomplete library lacks "beVersion".
  EXPECT_FALSE(LoadLameLibrary(kIncomplete));
  EXPECT_FALSE(TLameCoder::LoadEncoderLibrary(kIncomplete));
  ASSERT_TRUE(LameLibraryLoaded());
  // After a refused load, the previous entries are still bound.
  EXPECT_NE(Lame().beVersion, nullptr);

  // The library loaded before still encodes.
  testing::WriteBytes(dir / "in.wav", testing::Wav(2, 44100, testing::CountedBytes(4000)));
  coder.SetInputFiles({dir / "in.wav"});
  coder.Encode();
  EXPECT_EQ(events.back(), "end");

  // Not a library at all.
  testing::WriteBytes(dir / "liblame_enc.so", testing::CountedBytes(100));
  EXPECT_FALSE(TLameCoder::LoadEncoderLibrary(dir / "lame_enc.dll"));
  EXPECT_TRUE(LameLibraryLoaded());

  FreeLameLibrary();
  // With nothing loaded before, a refused load leaves nothing loaded.
  EXPECT_FALSE(LoadLameLibrary(kIncomplete));
  EXPECT_FALSE(LameLibraryLoaded());
}

TEST_F(LameCoderTest, VersionIsReadWhenTheCoderIsMade) {
  TLameCoder made_with_library;
  EXPECT_EQ(made_with_library.LameVersion().DLLMajorVersion(), 9);
  EXPECT_EQ(made_with_library.LameVersion().DLLMinorVersion(), 8);
  EXPECT_EQ(made_with_library.LameVersion().MajorVersion(), 7);
  EXPECT_EQ(made_with_library.LameVersion().MinorVersion(), 6);
  // The numbers were read when the coder was made, so they remain after the library is freed. A
  // new TLameVersion starts at zero, and Assign copies every field.
  FreeLameLibrary();
  TLameVersion none;
  EXPECT_EQ(none.MajorVersion(), 0);
  none.Assign(made_with_library.LameVersion());
  EXPECT_EQ(none.MajorVersion(), 7);
  EXPECT_EQ(none.DLLMinorVersion(), 8);
}

}  // namespace
}  // namespace orvane
