#pragma once
// MP3 files made by the recorder's tests, decoded with LAME's decoder; a file with a tag
// frame is trimmed of the coder's delay and padding, as players do.
#include <cstdint>
#include <vector>

#include "app/recorder/tests/support/RecorderTestFiles.h"

namespace orvane::testing {

struct DecodedMp3 {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // the left channel
};

DecodedMp3 DecodeMp3(const Bytes& mp3);

}  // namespace orvane::testing
