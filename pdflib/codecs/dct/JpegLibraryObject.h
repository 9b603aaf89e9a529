#pragma once
// A libjpeg compressor or decompressor, and memory the library hands out with malloc, that are
// freed on every way out of the scope that holds them: a return, an exception thrown through
// it (a page called off while the picture's bitmap is being made), or the longjmp from the
// library's error handler back to the frame that called setjmp. Declare them in that frame,
// after the error manager they use, so that the longjmp never skips them.
#include <cstdio>  // jpeglib.h needs FILE and size_t
#include <cstdlib>

#include <jpeglib.h>

namespace orvane::pdf {

template <typename Info>
class JpegLibraryObject {
 public:
  // Zeroed: destroying it before jpeg_create_compress or jpeg_create_decompress has run, or
  // a second time, frees nothing.
  JpegLibraryObject() = default;
  ~JpegLibraryObject() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info_)); }
  JpegLibraryObject(const JpegLibraryObject&) = delete;
  JpegLibraryObject& operator=(const JpegLibraryObject&) = delete;

  Info& operator*() { return info_; }

 private:
  Info info_{};
};

// A buffer libjpeg allocated for the caller (an ICC profile).
struct JpegLibraryMemory {
  JpegLibraryMemory() = default;
  ~JpegLibraryMemory() { std::free(data); }
  JpegLibraryMemory(const JpegLibraryMemory&) = delete;
  JpegLibraryMemory& operator=(const JpegLibraryMemory&) = delete;

  unsigned char* data = nullptr;
};

}  // namespace orvane::pdf
