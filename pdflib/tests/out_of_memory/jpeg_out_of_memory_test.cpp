// A JPEG encoder that runs out of memory part way raises its error and gives back everything it
// held. The memory runs out for real: in the sanitized build this program's allocator refuses
// any block over 1 MB (so it holds no other tests); elsewhere a child process's data size is
// limited to a little over what it uses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the sanitizer's run-time library at start, so it must be seen from outside.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1";
}
#endif

namespace {

using namespace orvane::pdf;

// Limits the calling process's data size to its present size and `more` bytes.
void LimitDataTo(std::size_t more) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t kilobytes = 0;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) kilobytes = std::stoul(line.substr(7));
  const rlimit limit{kilobytes * 1024 + more, kilobytes * 1024 + more};
  setrlimit(RLIMIT_DATA, &limit);
}

}  // namespace

TEST(JpegOutOfMemory, AnEncoderOutOfMemoryPastItsFirstBuffersRaisesAndFreesWhatItHeld) {
  // Noise rows read at overlapping places of one buffer of under 1 MB: a picture whose JPEG
  // data (several MB at quality 100) outgrows what may be allocated, long after the encoder's
  // first buffers were filled and given up for larger ones.
  constexpr int kWidth = 1200, kHeight = 1000;
  constexpr std::size_t kStride = 4 * 37;
  std::vector<std::uint8_t> noise(kWidth * 4 + kHeight * kStride);
  std::mt19937 random(7);
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    LimitDataTo(1024 * 1024);
#endif
    int status = 2;  // the picture was encoded whole: the memory limit did not hold
    try {
      MemoryStream stream;
      EncodeXRGBWords(noise.data(), kWidth, kHeight, kStride, 100, stream);
    } catch (const EJPEGError&) {
      status = 0;
    } catch (...) {
      status = 3;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A memory fault ends the child through the sanitizer's report or the C library's abort.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
