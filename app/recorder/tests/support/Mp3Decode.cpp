#include "app/recorder/tests/support/Mp3Decode.h"

#include <lame/lame.h>

#include <algorithm>

namespace orvane::testing {

DecodedMp3 DecodeMp3(const Bytes& mp3) {
  DecodedMp3 d;
  hip_t hip = hip_decode_init();
  std::vector<short> left(16384), right(16384);
  // One frame per call: feed a piece, then take frames until the decoder wants more.
  auto take = [&](unsigned char* in, std::size_t n) {
    mp3data_struct info{};
    const int got = hip_decode1_headers(hip, in, n, left.data(), right.data(), &info);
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
  return d;
}

}  // namespace orvane::testing
