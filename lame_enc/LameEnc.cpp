// The lame_enc interface over libmp3lame. Every entry catches everything and answers
// an error code: the library is loaded into the program and must never take it down.
#include "lame_enc/lame_enc.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace {

constexpr std::uint8_t kLibraryMajor = 1;
constexpr std::uint8_t kLibraryMinor = 0;

// MPEG-1 sample rates and bit rates; MPEG-2 and 2.5 share the second bit rate table.
constexpr std::array<int, 9> kRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::array<int, 14> kMpeg1Bitrates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> kMpeg2Bitrates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Input rates outside this range are refused rather than resampled.
constexpr int kMinInputRate = 1000;
constexpr int kMaxInputRate = 192000;

template <std::size_t N>
int Nearest(const std::array<int, N>& table, long long value) {
  int best = table[0];
  for (int v : table)
    if (std::llabs(v - value) < std::llabs(best - value)) best = v;
  return best;
}

struct Stream {
  lame_global_flags* flags = nullptr;
  int channels = 2;
  std::uint32_t buffer_size = 0;
};

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::set<Stream*>& Live() {
  static std::set<Stream*> live;
  return live;
}

Stream* Find(BE_STREAM handle) {
  std::lock_guard lock(LiveMutex());
  auto* s = reinterpret_cast<Stream*>(handle);
  return Live().count(s) ? s : nullptr;
}

std::int32_t Field(const unsigned char* record, int offset) {
  std::uint32_t v = static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
                    static_cast<std::uint32_t>(record[offset + 2]) << 16 |
                    static_cast<std::uint32_t>(record[offset + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

// The record's quality preset: 0 normal, 1 low, 2 high; others encode as normal.
int EngineQuality(std::int32_t preset) {
  switch (preset) {
    case 1: return 7;
    case 2: return 2;
    default: return 5;
  }
}

BE_ERR Configure(lame_global_flags* gf, const unsigned char* cfg, int& channels) {
  const std::int32_t in_rate = Field(cfg, BE_CFG_SAMPLE_RATE);
  const std::int32_t mode = Field(cfg, BE_CFG_MODE);
  if (in_rate < kMinInputRate || in_rate > kMaxInputRate || mode < 0 || mode > 3)
    return BE_ERR_INVALID_FORMAT_PARAMETERS;

  // A rate MPEG does not have is resampled to the nearest one it has; the bit rate
  // becomes the nearest one allowed at the output rate.
  const int out_rate = Nearest(kRates, in_rate);
  const bool mpeg1 = out_rate >= 32000;
  auto bitrate = [&](std::int32_t kbps) {
    return mpeg1 ? Nearest(kMpeg1Bitrates, kbps) : Nearest(kMpeg2Bitrates, kbps);
  };

  channels = mode == 3 ? 1 : 2;
  lame_set_num_channels(gf, channels);
  lame_set_in_samplerate(gf, in_rate);
  lame_set_out_samplerate(gf, out_rate);
  // The engine has no true dual-channel coding; such streams are coded as stereo.
  static constexpr MPEG_mode kModes[] = {STEREO, JOINT_STEREO, STEREO, MONO};
  lame_set_mode(gf, kModes[mode]);
  lame_set_quality(gf, EngineQuality(Field(cfg, BE_CFG_PRESET)));
  lame_set_error_protection(gf, Field(cfg, BE_CFG_CRC) != 0);
  lame_set_copyright(gf, Field(cfg, BE_CFG_COPYRIGHT) != 0);
  lame_set_original(gf, Field(cfg, BE_CFG_ORIGINAL) != 0);
  lame_set_extension(gf, Field(cfg, BE_CFG_PRIVATE) != 0);
  lame_set_emphasis(gf, 0);
  // The tag frame (encoder delay, padding and, for VBR, the seek table) is a blank frame
  // until beWriteInfoTag fills it in. A constant-rate stream always has it: the caller that
  // fills it in gives players the exact length. A variable-rate stream has it only when
  // the record asks for the VBR header, as such a caller will fill it in.
  const bool vbr = Field(cfg, BE_CFG_ENABLE_VBR) != 0;
  lame_set_bWriteVbrTag(gf, !vbr || Field(cfg, BE_CFG_WRITE_VBR_HEADER) != 0);

  const int kbps = bitrate(Field(cfg, BE_CFG_BITRATE));
  if (vbr) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_q(gf, std::clamp<std::int32_t>(Field(cfg, BE_CFG_VBR_QUALITY), 0, 9));
    lame_set_VBR_min_bitrate_kbps(gf, kbps);
    lame_set_VBR_max_bitrate_kbps(gf, std::max(kbps, bitrate(Field(cfg, BE_CFG_MAX_BITRATE))));
  } else {
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kbps);
  }
  return lame_init_params(gf) < 0 ? BE_ERR_INVALID_FORMAT_PARAMETERS : BE_ERR_SUCCESSFUL;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where the stream's first frame lies: after an ID3v2 tag, when the file starts with one.
long FirstFrameOffset(std::FILE* f) {
  unsigned char id3[10];
  if (std::fread(id3, 1, sizeof id3, f) != sizeof id3 || std::memcmp(id3, "ID3", 3) != 0) return 0;
  const long size = (id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F);
  return 10 + size + ((id3[5] & 0x10) ? 10 : 0);
}

// Writes the finished tag frame over the blank frame the stream began with. A stream
// without one succeeds with nothing written; a file that does not begin with that blank
// frame is left as it is.
BE_ERR WriteTagFrame(lame_global_flags* gf, const char* file_name) {
  if (!lame_get_bWriteVbrTag(gf)) return BE_ERR_SUCCESSFUL;
  if (!file_name) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  std::vector<unsigned char> frame(lame_get_lametag_frame(gf, nullptr, 0));
  if (frame.empty() || lame_get_lametag_frame(gf, frame.data(), frame.size()) != frame.size())
    return BE_ERR_SUCCESSFUL;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file_name, "r+b"));
  if (!f) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  const long at = FirstFrameOffset(f.get());
  std::vector<unsigned char> blank(frame.size());
  if (std::fseek(f.get(), at, SEEK_SET) != 0 || std::fread(blank.data(), 1, blank.size(), f.get()) != blank.size())
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // The blank frame has the tag frame's version, layer, bit rate and sample rate (its
  // channel mode bits may differ) and nothing but zeros after its header; anything else
  // is not this stream's.
  if (std::memcmp(blank.data(), frame.data(), 3) != 0 ||
      std::any_of(blank.begin() + 4, blank.end(), [](unsigned char b) { return b != 0; }))
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (std::fseek(f.get(), at, SEEK_SET) != 0 || std::fwrite(frame.data(), 1, frame.size(), f.get()) != frame.size())
    return BE_ERR_ENCODING_FAILED;
  return std::fclose(f.release()) == 0 ? BE_ERR_SUCCESSFUL : BE_ERR_ENCODING_FAILED;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BE_ERR beInitStream(const void* config, uint32_t* samples_per_chunk,
                                                           uint32_t* output_buffer_size, BE_STREAM* stream) {
  try {
    if (!config || !samples_per_chunk || !output_buffer_size || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const auto* cfg = static_cast<const unsigned char*>(config);
    if (static_cast<std::uint32_t>(Field(cfg, BE_CFG_FORMAT)) != BE_CONFIG_LAME) return BE_ERR_INVALID_FORMAT;
    // The fields read below must lie inside the record the caller says it passed.
    if (Field(cfg, BE_CFG_SIZE) < BE_CFG_END) return BE_ERR_INVALID_FORMAT;

    auto* s = new Stream;
    s->flags = lame_init();
    if (!s->flags) {
      delete s;
      return BE_ERR_NO_MORE_HANDLES;
    }
    BE_ERR r = Configure(s->flags, cfg, s->channels);
    if (r != BE_ERR_SUCCESSFUL) {
      lame_close(s->flags);
      delete s;
      return r;
    }
    const int frame = lame_get_framesize(s->flags);
    // One call may carry four chunks; the engine's own bound for n samples per channel
    // is 1.25 n + 7200 bytes, which also covers the flush.
    s->buffer_size = static_cast<std::uint32_t>(5 * frame + 7200);
    {
      std::lock_guard lock(LiveMutex());
      Live().insert(s);
    }
    *samples_per_chunk = static_cast<std::uint32_t>(frame * s->channels);
    *output_buffer_size = s->buffer_size;
    *stream = reinterpret_cast<BE_STREAM>(s);
    return BE_ERR_SUCCESSFUL;
  } catch (...) {
    return BE_ERR_NO_MORE_HANDLES;
  }
}

__attribute__((visibility("default"))) BE_ERR beEncodeChunk(BE_STREAM stream, uint32_t sample_count,
                                                            const int16_t* samples, uint8_t* output,
                                                            uint32_t* bytes_written) {
  try {
    Stream* s = Find(stream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    if (!output || !bytes_written || (sample_count > 0 && !samples)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *bytes_written = 0;
    const int frames = static_cast<int>(sample_count / static_cast<uint32_t>(s->channels));
    if (frames == 0) return BE_ERR_SUCCESSFUL;
    auto* pcm = const_cast<short*>(reinterpret_cast<const short*>(samples));
    const int n = s->channels == 1
                      ? lame_encode_buffer(s->flags, pcm, pcm, frames, output, static_cast<int>(s->buffer_size))
                      : lame_encode_buffer_interleaved(s->flags, pcm, frames, output, static_cast<int>(s->buffer_size));
    if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (n < 0) return BE_ERR_ENCODING_FAILED;
    *bytes_written = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
  } catch (...) {
    return BE_ERR_ENCODING_FAILED;
  }
}

__attribute__((visibility("default"))) BE_ERR beDeinitStream(BE_STREAM stream, uint8_t* output,
                                                             uint32_t* bytes_written) {
  try {
    Stream* s = Find(stream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    if (!output || !bytes_written) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *bytes_written = 0;
    const int n = lame_encode_flush(s->flags, output, static_cast<int>(s->buffer_size));
    if (n < 0) return BE_ERR_ENCODING_FAILED;
    *bytes_written = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
  } catch (...) {
    return BE_ERR_ENCODING_FAILED;
  }
}

__attribute__((visibility("default"))) BE_ERR beCloseStream(BE_STREAM stream) {
  try {
    Stream* s = nullptr;
    {
      std::lock_guard lock(LiveMutex());
      auto it = Live().find(reinterpret_cast<Stream*>(stream));
      if (it == Live().end()) return BE_ERR_INVALID_HANDLE;
      s = *it;
      Live().erase(it);
    }
    lame_close(s->flags);
    delete s;
    return BE_ERR_SUCCESSFUL;
  } catch (...) {
    return BE_ERR_INVALID_HANDLE;
  }
}

__attribute__((visibility("default"))) BE_ERR beWriteInfoTag(BE_STREAM stream, const char* file_name) {
  try {
    Stream* s = Find(stream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    BE_ERR result = WriteTagFrame(s->flags, file_name);
    beCloseStream(stream);
    return result;
  } catch (...) {
    beCloseStream(stream);
    return BE_ERR_ENCODING_FAILED;
  }
}

__attribute__((visibility("default"))) void beVersion(void* version) {
  if (!version) return;
  auto* v = static_cast<unsigned char*>(version);
  std::memset(v, 0, BE_VERSION_SIZE);
  lame_version_t engine;
  get_lame_version_numerical(&engine);
  v[0] = kLibraryMajor;
  v[1] = kLibraryMinor;
  v[2] = static_cast<unsigned char>(engine.major);
  v[3] = static_cast<unsigned char>(engine.minor);
}

}  // extern "C"
