#pragma once
// A bitmap read from JPEG 2000 data (a JP2 file or a raw codestream) into an 8-, 24- or
// 32-bit picture, and written back as a JP2 file. Coding is done by OpenJPEG; the JP2 header's
// channel definitions are read and written here.
#include <cstdint>
#include <span>
#include <string>
#include <stdexcept>

#include "pdflib/base/ByteStream.h"
#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// Damaged or unknown JPEG 2000 data, or a failed save.
class EJpeg2000Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file kinds this bitmap reads, by extension.
struct TPictureFormat {
  const char* Extension;
  const char* Description;
};
std::span<const TPictureFormat> Jpeg2000PictureFormats();

class TJpeg2000Bitmap : public TBitmap {
 public:
  TJpeg2000Bitmap() = default;

  // Reads the image from the stream's position to its end; afterwards the stream stands just
  // after the bytes the decoder used. Throws EJpeg2000Error for an unknown kind (nothing
  // consumed), for data that does not decode, and for images beyond kMaxImagePixels. When the
  // calling thread's work is called off (TWorkCancellation) it throws std::runtime_error within
  // a few milliseconds, even in the middle of the decode, which then goes on by itself on a
  // thread of its own to its end and is dropped.
  void LoadFromStream(ByteStream& stream);
  // The same for the JPEG 2000 data itself; *used (when given) receives how many of its bytes
  // the decoder read, also when it throws EJpeg2000Error.
  void LoadFromData(std::string data, std::uint64_t* used = nullptr);
  // Whether a decode left going on by itself still runs (those that have ended are joined):
  // while one does, the code that runs it must stay loaded.
  static bool DecodesLeftRunning();
  // Appends a JP2 file of the picture (24 or 32 bits; other formats as 24 bits) in the sRGB
  // colour space, with one channel-definition box. Throws EJpeg2000Error on failure.
  void SaveToStream(ByteStream& stream) const;

  // Saving: no compression limit when set, else the rate follows Quality (0..100).
  bool Lossless = false;
  std::uint8_t Quality = 80;
};

}  // namespace orvane::pdf
