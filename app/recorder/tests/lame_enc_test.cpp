// The real encoder library: one second of tone at every rate, bit rate and mode the
// recorder offers becomes an MP3 that libmp3lame's own decoder reads back at about the
// input's length; the entries refuse bad input with their error codes.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>

#include "app/recorder/tests/support/Mp3Decode.h"
#include "app/recorder/tests/support/RecorderTestFiles.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"

namespace orvane {
namespace {

using testing::Bytes;

struct Decoded {
  int rate = 0;
  int channels = 0;
  int bitrate = 0;  // kbit/s of the first frame (later ones report averages)
  std::int64_t frames = 0;
  double rms = 0;
  std::int64_t crossings = 0;  // swings of the left channel through +-2000, both ways
};

Decoded Decode(const Bytes& mp3) {
  Decoded d;
  hip_t hip = hip_decode_init();
  // One frame per call: feed a piece, then take frames until the decoder wants more.
  std::vector<short> left(16384), right(16384);
  double energy = 0;
  int side = 0;
  auto take = [&](unsigned char* in, std::size_t n) {
    mp3data_struct info{};
    int got = hip_decode1_headers(hip, in, n, left.data(), right.data(), &info);
    if (info.header_parsed) {
      d.rate = info.samplerate;
      d.channels = info.stereo;
      if (d.bitrate == 0) d.bitrate = info.bitrate;
    }
    for (int i = 0; i < got; ++i) {
      energy += static_cast<double>(left[i]) * left[i];
      // Hysteresis, so the near-silence of the encoder's delay counts nothing.
      int now = left[i] > 2000 ? 1 : (left[i] < -2000 ? -1 : side);
      if (side != 0 && now != side) ++d.crossings;
      side = now;
    }
    if (got > 0) d.frames += got;
    return got;
  };
  Bytes copy = mp3;
  for (std::size_t pos = 0; pos < copy.size(); pos += 256) {
    std::size_t n = std::min<std::size_t>(copy.size() - pos, 256);
    if (take(copy.data() + pos, n) < 0) break;
    while (take(copy.data(), 0) > 0) {
    }
  }
  hip_decode_exit(hip);
  d.rms = d.frames ? std::sqrt(energy / static_cast<double>(d.frames)) : 0;
  return d;
}

class LameEncTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(REAL_LAME_DIR) + "lame_enc.dll")); }
  testing::ScratchFolder dir;
};

TEST_F(LameEncTest, EveryOfferedSettingEncodesOneSecondOfTone) {
  const TLameMode modes[] = {TLameMode::STEREO, TLameMode::JSTEREO, TLameMode::DUALCHANNEL, TLameMode::MONO};
  for (int rate : {8000, 11025, 22050, 44100}) {
    for (int bitrate : {16, 32, 64, 128, 256}) {
      for (TLameMode mode : modes) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz, " << bitrate << " kbit/s, mode " << static_cast<int>(mode));
        const int channels = mode == TLameMode::MONO ? 1 : 2;
        testing::WriteBytes(dir / "tone.wav", testing::Wav(channels, rate, testing::ToneSamples(channels, rate, 440, 1.0)));
        TLameCoder coder;
        coder.SetSampleRate(rate);
        coder.SetBitrate(bitrate);
        coder.SetMode(mode);
        coder.SetInputFiles({dir / "tone.wav"});
        ASSERT_NO_THROW(coder.Encode());
        Decoded d = Decode(testing::ReadBytes(dir / "tone.mp3"));
        EXPECT_EQ(d.rate, rate);
        EXPECT_EQ(d.channels, channels);
        // What the recorder settings tell the user the recordings will have.
        EXPECT_EQ(d.bitrate, Mp3BitrateAt(rate, bitrate));
        // The encoder adds its delay and pads the last frame: at most a few frames more.
        EXPECT_GE(d.frames, rate);
        EXPECT_LE(d.frames, rate + 4 * 1152);
        EXPECT_GT(d.rms, 1000.0);
        // 440 Hz crosses zero about 880 times a second.
        EXPECT_NEAR(static_cast<double>(d.crossings), 880.0, 80.0);
      }
    }
  }
}

TEST_F(LameEncTest, RatesOutsideMpegAreResampled) {
  testing::WriteBytes(dir / "tone.wav", testing::Wav(1, 4000, testing::ToneSamples(1, 4000, 440, 1.0)));
  TLameCoder coder;
  coder.SetSampleRate(4000);
  coder.SetBitrate(999);
  coder.SetMode(TLameMode::MONO);
  coder.SetInputFiles({dir / "tone.wav"});
  ASSERT_NO_THROW(coder.Encode());
  Decoded d = Decode(testing::ReadBytes(dir / "tone.mp3"));
  EXPECT_EQ(d.rate, 8000);
  EXPECT_GE(d.frames, 8000 - 200);
  EXPECT_LE(d.frames, 8000 + 4 * 1152);
  EXPECT_NEAR(static_cast<double>(d.crossings), 880.0, 80.0);
}

// With the tag frame written a player trims the coder's delay and the last frame's
// padding, and hears exactly the samples encoded. (At the lowest bit rates a constant-rate
// frame is too small to hold the tag, and the engine leaves it out.)
TEST_F(LameEncTest, TheTagFrameGivesTheExactLength) {
  struct Case {
    int rate;
    int bitrate;
    TLameMode mode;
    bool vbr;
  };
  for (Case c : {Case{11025, 64, TLameMode::MONO, false}, Case{8000, 32, TLameMode::MONO, false},
                 Case{22050, 96, TLameMode::JSTEREO, false}, Case{44100, 128, TLameMode::STEREO, false},
                 Case{44100, 128, TLameMode::STEREO, true}, Case{11025, 32, TLameMode::MONO, true}}) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.bitrate << " kbit/s, vbr " << c.vbr);
    const int channels = c.mode == TLameMode::MONO ? 1 : 2;
    testing::WriteBytes(dir / "tone.wav", testing::Wav(channels, c.rate, testing::ToneSamples(channels, c.rate, 440, 1.0)));
    TLameCoder coder;
    coder.SetSampleRate(c.rate);
    coder.SetBitrate(c.bitrate);
    coder.SetMode(c.mode);
    coder.SetEnableVBR(c.vbr);
    coder.SetInputFiles({dir / "tone.wav"});
    ASSERT_NO_THROW(coder.Encode());
    testing::DecodedMp3 d = testing::DecodeMp3(testing::ReadBytes(dir / "tone.mp3"));
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_NEAR(static_cast<double>(d.samples.size()), c.rate, 2.0);
  }
}

// One second of tone at 11,025 Hz, 64 kbit/s, mono, through the entries; the stream is
// left open after the flush.
Bytes EncodeOneSecond(BE_STREAM& stream) {
  const LameEntries& e = Lame();
  TLameCoder coder;
  coder.SetSampleRate(11025);
  coder.SetBitrate(64);
  coder.SetMode(TLameMode::MONO);
  LameConfigRecord config = coder.ConfigRecord();
  std::uint32_t samples = 0, size = 0;
  Bytes mp3;
  if (e.beInitStream(config.data(), &samples, &size, &stream) != BE_ERR_SUCCESSFUL) return mp3;
  const Bytes tone = testing::ToneSamples(1, 11025, 440, 1.0);
  std::vector<std::uint8_t> out(size);
  std::uint32_t written = 0;
  for (std::size_t at = 0; at < tone.size(); at += 2 * samples) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(2 * samples, tone.size() - at) / 2);
    if (e.beEncodeChunk(stream, n, reinterpret_cast<const std::int16_t*>(tone.data() + at), out.data(), &written) !=
        BE_ERR_SUCCESSFUL)
      return Bytes();
    mp3.insert(mp3.end(), out.begin(), out.begin() + written);
  }
  if (e.beDeinitStream(stream, out.data(), &written) != BE_ERR_SUCCESSFUL) return Bytes();
  mp3.insert(mp3.end(), out.begin(), out.begin() + written);
  return mp3;
}

// The same stream closed without the tag frame: its blank first frame, the coder's delay
// and the padding all play.
TEST_F(LameEncTest, WithoutTheTagFrameTheLengthIsNotExact) {
  const LameEntries& e = Lame();
  ASSERT_NE(e.beWriteInfoTag, nullptr);
  BE_STREAM stream = 0;
  const Bytes mp3 = EncodeOneSecond(stream);
  ASSERT_FALSE(mp3.empty());
  EXPECT_EQ(e.beCloseStream(stream), BE_ERR_SUCCESSFUL);
  EXPECT_GT(testing::DecodeMp3(mp3).samples.size(), 11025u + 500u);
}

// A file that does not begin with the stream's blank frame is left as it is: one of
// zeros, and one whose first frame has the same header but holds sound. The stream is
// closed all the same.
TEST_F(LameEncTest, TheTagFrameGoesOnlyOverTheBlankFrame) {
  const LameEntries& e = Lame();
  ASSERT_NE(e.beWriteInfoTag, nullptr);
  BE_STREAM stream = 0;
  Bytes sounding = EncodeOneSecond(stream);
  ASSERT_GT(sounding.size(), 100u);
  sounding[100] = 0x55;
  ASSERT_EQ(e.beCloseStream(stream), BE_ERR_SUCCESSFUL);
  for (const Bytes& other : {Bytes(4096, 0), sounding}) {
    ASSERT_FALSE(EncodeOneSecond(stream).empty());
    testing::WriteBytes(dir / "other.mp3", other);
    EXPECT_EQ(e.beWriteInfoTag(stream, (dir / "other.mp3").c_str()), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_TRUE(testing::ReadBytes(dir / "other.mp3") == other);
    EXPECT_EQ(e.beCloseStream(stream), BE_ERR_INVALID_HANDLE);
  }
}

TEST_F(LameEncTest, EntriesRefuseBadInput) {
  const LameEntries& e = Lame();
  TLameCoder coder;
  LameConfigRecord good = coder.ConfigRecord();
  std::uint32_t samples = 0, size = 0;
  BE_STREAM stream = 0;

  LameConfigRecord r = good;
  r[0] = 1;
  EXPECT_EQ(e.beInitStream(r.data(), &samples, &size, &stream), BE_ERR_INVALID_FORMAT);
  r = good;
  r[8] = 10;
  r[9] = 0;  // a record too short to hold the fields
  EXPECT_EQ(e.beInitStream(r.data(), &samples, &size, &stream), BE_ERR_INVALID_FORMAT);
  struct Field { int offset; std::int32_t value; };
  for (Field f : {Field{BE_CFG_SAMPLE_RATE, 0}, Field{BE_CFG_SAMPLE_RATE, -44100}, Field{BE_CFG_SAMPLE_RATE, 10000000},
                  Field{BE_CFG_MODE, 7}, Field{BE_CFG_MODE, -1}}) {
    r = good;
    for (int i = 0; i < 4; ++i) r[f.offset + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(f.value) >> (8 * i));
    EXPECT_EQ(e.beInitStream(r.data(), &samples, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS) << f.offset;
  }
  EXPECT_EQ(e.beInitStream(nullptr, &samples, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);

  ASSERT_EQ(e.beInitStream(good.data(), &samples, &size, &stream), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(samples, 2304u);  // one MPEG-1 frame of both channels
  std::vector<std::uint8_t> out(size);
  std::vector<std::int16_t> pcm(samples * 2, 0);
  std::uint32_t written = 0;
  // Twice the chunk, as stereo WAV input sends, fits the buffer.
  EXPECT_EQ(e.beEncodeChunk(stream, samples * 2, pcm.data(), out.data(), &written), BE_ERR_SUCCESSFUL);
  EXPECT_LE(written, size);
  EXPECT_EQ(e.beEncodeChunk(stream + 1, samples, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
  EXPECT_EQ(e.beEncodeChunk(stream, samples, nullptr, out.data(), &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
  EXPECT_EQ(e.beDeinitStream(stream, out.data(), &written), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(e.beCloseStream(stream), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(e.beCloseStream(stream), BE_ERR_INVALID_HANDLE);
  EXPECT_EQ(e.beDeinitStream(stream, out.data(), &written), BE_ERR_INVALID_HANDLE);
}

TEST_F(LameEncTest, VersionNumbers) {
  TLameCoder coder;
  EXPECT_EQ(coder.LameVersion().DLLMajorVersion(), 1);
  lame_version_t v;
  get_lame_version_numerical(&v);
  EXPECT_EQ(coder.LameVersion().MajorVersion(), v.major);
  EXPECT_EQ(coder.LameVersion().MinorVersion(), v.minor);
}

}  // namespace
}  // namespace orvane
