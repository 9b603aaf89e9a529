// A JPEG picture whose page is called off while its bitmap takes its memory gives back all
// the decoder's memory. The program's operator new calls the page off at that moment
// (HeapHooks).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator's count of bytes in use (its header is clang's only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "pdflib/tests/allocation/support/HeapHooks.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/image/Bitmap.h"

namespace {

using namespace orvane::pdf;
using heaphooks::callOffAt;
using heaphooks::callOffFlag;

// Bytes of the heap in use now: exact, whatever the allocator keeps cached for later.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A progressive CMYK JPEG of side x side pixels, as PIL writes it; empty when that fails.
std::string ProgressiveCmykJpeg(int side) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("called-off-" + std::to_string(::getpid()) + ".jpg");
  const std::string command =
      "/usr/bin/python3 -c \"from PIL import Image; g = Image.linear_gradient('L').resize((" + std::to_string(side) +
      ", " + std::to_string(side) + ")); Image.merge('CMYK', (g, g.rotate(90), g.rotate(180), g.rotate(270)))"
      ".save('" + file.string() + "', quality=90, progressive=True)\"";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  return bytes;
}

TEST(JpegCalledOffMemory, ThreeDecodesCalledOffAtTheirBitmapKeepNothing) {
  constexpr int kSide = 3000;
  const std::string jpeg = ProgressiveCmykJpeg(kSide);
  ASSERT_FALSE(jpeg.empty()) << "python3-pil could not write the picture";
  TPDFJPEGImage picture;
  MemoryStream in(jpeg);
  picture.LoadFromStream(in);
  ASSERT_TRUE(picture.ProgressiveDisplay);

  const std::size_t before = HeapInUse();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> flag{false};
    const TWorkCancellation cancellation(&flag);
    // The four-byte-a-pixel bitmap is the decode's only allocation this large.
    callOffAt = std::size_t{kSide} * kSide * 4;
    callOffFlag = &flag;
    TBitmap bitmap;
    EXPECT_THROW(picture.AssignTo(bitmap), std::runtime_error);
    EXPECT_EQ(callOffFlag, nullptr) << "the bitmap was never allocated";
    callOffFlag = nullptr;
  }
  const std::size_t after = HeapInUse();
  // One decode holds some 70 MB of libjpeg's memory for a picture of this size.
  EXPECT_LE(after, before + (std::size_t{5} << 20))
      << (static_cast<double>(after) - static_cast<double>(before)) / (1 << 20) << " MB kept";

  // Not called off, the same picture decodes whole.
  TBitmap bitmap;
  picture.AssignTo(bitmap);
  EXPECT_EQ(bitmap.Width(), kSide);
}

}  // namespace
