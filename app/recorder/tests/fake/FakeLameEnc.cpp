// A stand-in encoder library for the coder's tests: its "encoding" copies the input
// samples to the output unchanged, so a test can see exactly which bytes were sent in
// which chunk. It logs every call and fails when told to. Built twice: once complete,
// once without "beVersion" (FAKE_LAME_INCOMPLETE).
#include <cstdint>
#include <cstring>

#include "app/recorder/tests/support/FakeLameControls.h"
#include "lame_enc/lame_enc.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeLameLog log_;
std::uint32_t samples_per_chunk = 1000;
std::uint32_t buffer_size = 16384;
std::uint32_t init_result = 0;
int fail_at = -1;  // 1-based call of beEncodeChunk that fails
std::uint32_t fail_code = 77;
const char kFlush[] = "FLUSH";
}  // namespace

EXPORT FakeLameLog* fake_lame_log() { return &log_; }

EXPORT void fake_lame_script(std::uint32_t spc, std::uint32_t size, std::uint32_t init, int fail_call) {
  std::memset(&log_, 0, sizeof log_);
  samples_per_chunk = spc;
  buffer_size = size;
  init_result = init;
  fail_at = fail_call;
}

EXPORT BE_ERR beInitStream(const void* config, std::uint32_t* samples, std::uint32_t* size, BE_STREAM* stream) {
  ++log_.inits;
  std::memcpy(log_.config, config, BE_CONFIG_SIZE);
  if (init_result != 0) return init_result;
  *samples = samples_per_chunk;
  *size = buffer_size;
  *stream = 4242;
  return 0;
}

EXPORT BE_ERR beEncodeChunk(BE_STREAM stream, std::uint32_t count, const std::int16_t* samples,
                            std::uint8_t* output, std::uint32_t* written) {
  if (stream != 4242) return 4;
  if (log_.encodes < 4096) log_.chunk_samples[log_.encodes] = count;
  ++log_.encodes;
  if (log_.encodes == fail_at) return fail_code;
  std::uint32_t bytes = count * 2;
  if (bytes > buffer_size) return 5;
  std::memcpy(output, samples, bytes);
  *written = bytes;
  return 0;
}

EXPORT BE_ERR beDeinitStream(BE_STREAM, std::uint8_t* output, std::uint32_t* written) {
  ++log_.deinits;
  std::memcpy(output, kFlush, 5);
  *written = 5;
  return 0;
}

EXPORT BE_ERR beCloseStream(BE_STREAM) {
  ++log_.closes;
  return 0;
}

#ifndef FAKE_LAME_INCOMPLETE
EXPORT void beVersion(void* version) {
  auto* v = static_cast<unsigned char*>(version);
  std::memset(v, 0, BE_VERSION_SIZE);
  v[0] = 9;
  v[1] = 8;
  v[2] = 7;
  v[3] = 6;
}
#endif
