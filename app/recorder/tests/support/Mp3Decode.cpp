#include "app/recorder/tests/support/Mp3Decode.h"

#include <lame/lame.h>

#include <algorithm>

namespace orvane::testing {
namespace {
constexpr int kDecoderDelay = 529;
}

DecodedMp3 DecodeMp3(const Bytes& mp3) {
  DecodedMp3 d;
  int delay = -1, padding = -1;
  hip_t hip = hip_decode_init();
  std::vector<short> left(16384), right(16384);
  // One frame per call: feed a piece, then take frames until the decoder wants more.
  auto take = [&](unsigned char* in, std::size_t n) {
    mp3data_struct info{};
    int frame_delay = -1, frame_padding = -1;
    const int got = hip_decode1_headersB(hip, in, n, left.data(), right.data(), &info, &frame_delay, &frame_padding);
    if (frame_delay >= 0) {
      delay = frame_delay;
      padding = frame_padding;
    }
    if (info.header_parsed) {
      d.rate = info.samplerate;
      d.channels = info.stereo;
    }
    for (int i = 0; i < got; ++i) d.samples.push_back(left[static_cast<std::size_t>(i)]);
    return got;
  };
  Bytes copy = mp3;
  for (std::size_t pos = 0; pos < copy.size(); pos += 256) {
    const std::size_t n = std::min<std::size_t>(copy.size() - pos, 256);
    if (take(copy.data() + pos, n) < 0) break;
    while (take(copy.data(), 0) > 0) {
    }
  }
  hip_decode_exit(hip);
  // As players do with a tag frame: the coder's delay (and the decoder's own, 529
  // samples) is cut from the start, the last frame's padding from the end.
  if (delay >= 0) {
    const auto size = static_cast<std::ptrdiff_t>(d.samples.size());
    const std::ptrdiff_t start = std::min<std::ptrdiff_t>(delay + kDecoderDelay, size);
    const std::ptrdiff_t end = std::max<std::ptrdiff_t>(start, size - std::max(0, padding - kDecoderDelay));
    d.samples = std::vector<std::int16_t>(d.samples.begin() + start, d.samples.begin() + end);
  }
  return d;
}

}  // namespace orvane::testing
