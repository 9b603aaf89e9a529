#pragma once
// The PDF library's JPEG picture: encoded JPEG data decoded to a bitmap on demand, or a bitmap
// encoded to JPEG data with a quality. Coding is done by libjpeg (API 62) with pixels in the
// bitmap's blue-green-red order; CMYK pictures are turned into RGB by a colour manager.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// A fatal libjpeg error (its message), or a picture beyond kMaxImagePixels.
class EJPEGError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A complete JPEG file and what its header says; shared between pictures, read-only once made.
struct TJPEGData {
  MemoryStream Data;
  int Width = 0;
  int Height = 0;
  bool Grayscale = false;
  int Components = 0;  // colour components of the coded picture, from the header
};

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum class TProgressStage { psStarting, psRunning, psEnding };

class TPDFJPEGImage {
 public:
  TPDFJPEGImage();
  TPDFJPEGImage(const TPDFJPEGImage&) = delete;
  TPDFJPEGImage& operator=(const TPDFJPEGImage&) = delete;

  // Shares source's JPEG data and copies its bitmap, if any.
  void Assign(const TPDFJPEGImage& source);
  // Starts new empty data with a copy of bitmap, encoded by the next save.
  void Assign(const TBitmap& bitmap);
  // The decoded picture (decoding now when needed).
  void AssignTo(TBitmap& destination);

  // Reads everything from the stream's position to its end as the JPEG file and reads its
  // header. Throws EJPEGError for a header libjpeg refuses or a picture beyond the size limit.
  void LoadFromStream(ByteStream& stream);
  // Encodes the bitmap first when there is no JPEG data, then writes the JPEG data. An empty
  // bitmap writes nothing. Throws EJPEGError when libjpeg fails.
  void SaveToStream(ByteStream& stream);
  // Form streaming: a 32-bit little-endian byte count, then the JPEG data.
  void ReadData(ByteStream& stream);
  void WriteData(ByteStream& stream);

  // Stretches the decoded picture into the rectangle [left, right) x [top, bottom) of canvas
  // (nearest pixel), converting to the canvas's pixel format.
  void Draw(TBitmap& canvas, int left, int top, int right, int bottom);
  bool GetEmpty() const;
  // The bitmap's size when there is one, else the JPEG's size at the current Scale, computed
  // from the header without decoding.
  int GetWidth();
  int GetHeight();
  // True when other shares this picture's data, or both hold byte-equal JPEG data.
  bool Equals(const TPDFJPEGImage& other) const;

  // nullptr is ignored; otherwise manager (owned by the caller) converts CMYK from now on.
  void SetColorManager(TPDFColorManager* manager);
  // Decodes CMYK samples as stored rather than inverted (once; later calls change nothing).
  void DecodeStoredCMYK();

  bool Smoothing = true;
  bool Grayscale = false;
  TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;
  std::uint8_t Quality = 90;
  // Set by loading: the file has several scans. Decoding is the same either way.
  bool ProgressiveDisplay = false;
  TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
  // Output size divided by 2 to this power (0..3).
  std::uint8_t Scale = 0;
  bool CMYKAsStored = false;
  // Four maps, one a component, that the stored CMYK bytes go through before they are read
  // (as a picture's /Decode array maps them); none when empty. Set before decoding.
  std::vector<std::array<std::uint8_t, 256>> CMYKSampleMaps;
  // Colours an 8-bit decode maps into (at most 256 entries); empty lets libjpeg choose 236.
  std::vector<TPaletteEntry> Palette;
  // Progress of decoding and encoding: stage, percent, and the rows done so far.
  std::function<void(TProgressStage, int, int)> OnProgress;

  // The JPEG data (null before loading or saving) and the bitmap (null before decoding or
  // assignment); both stay owned by the picture.
  const TJPEGData* JPEGData() const { return JPEGData_.get(); }
  const TBitmap* Bitmap() const { return Bitmap_.get(); }

 private:
  void Decode();
  void Encode();

  std::shared_ptr<TJPEGData> JPEGData_;
  std::unique_ptr<TBitmap> Bitmap_;
  TPDFSimpleColorManager OwnColorManager;
  TPDFColorManager* ColorManager = &OwnColorManager;
};

// Encodes height rows of width pixels held as native 32-bit words 0x00RRGGBB (a Cairo RGB24
// picture), row y at pixels + y * stride bytes, as a colour JPEG file of quality (clamped to
// 1..100) appended to stream; nothing for an empty picture. Throws EJPEGError when libjpeg or
// the stream fails.
void EncodeXRGBWords(const std::uint8_t* pixels, int width, int height, std::size_t stride, int quality,
                     ByteStream& stream);

// What DecodeXRGBWords found in a JPEG file's header.
struct TJPEGWordsHeader {
  int Width = 0;
  int Height = 0;
  bool Grayscale = false;  // one component, decoded as one byte a pixel
  // More than pixels: a comment, application data other than the JFIF and Adobe headers
  // (Exif, an ICC profile, XMP...), or a JFIF density in physical units.
  bool Metadata = false;
};

// Where DecodeXRGBWords writes: row 0 at Pixels, each next row Stride bytes further on.
// A null Pixels declines the picture.
struct TJPEGWordsTarget {
  std::uint8_t* Pixels = nullptr;
  std::size_t Stride = 0;
};

enum class TJPEGWordsResult { Decoded, Declined, Failed };

// Decodes a whole JPEG file with libjpeg's defaults (the accurate integer transform, smooth
// upsampling): a colour picture as native 32-bit words 0xFFRRGGBB, a gray one as bytes, into
// the memory place(header) answers. Data cut short or damaged inside a scan is decoded as
// libjpeg fills it in, as every other reader of the library shows it. Declined for pictures
// of other than one or three components (CMYK, YCCK), or when place declines; Failed when
// libjpeg gives up (not a JPEG file, damaged tables or markers), the rows then partly written.
TJPEGWordsResult DecodeXRGBWords(std::string_view data,
                                 const std::function<TJPEGWordsTarget(const TJPEGWordsHeader&)>& place);

}  // namespace orvane::pdf
