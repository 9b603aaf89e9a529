#pragma once
// Turns one PDF image (an image XObject or an inline image) into a picture the canvas can
// draw: reads the image dictionary and its masks, runs the filter chain and the image codecs,
// converts the samples of every bit depth and colour family to a 24-bit bitmap, and draws the
// result through three points with its mask, colour key or stencil fill colour.
//
// A decoder belongs to the thread that made it and takes no locks. Its maker sets the colour
// manager and the three events, loads it once (LoadImageStream or LoadInlineImage) and may
// then draw it any number of times. Damaged images end undecoded (nothing is drawn) or with
// the pixels converted so far; nothing here throws to the caller but a load called off
// (TWorkCancellation), which throws rather than leave the image as if it were damaged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/color/ColorSpaces.h"
#include "pdflib/filters/FilterLimits.h"
#include "pdflib/filters/Predictor.h"
#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

class TPDFObject;
class TPDFStream;
class TPDFIndRef;
class TPDFStructure;
class TPDFPintoro;
class TOndaraStringList;
class TPDFJPEGImage;
struct TPDFInlineImage;

// Called with a stream read through a reference, and the reference: decrypts it before use and
// restores it afterwards.
using TPDFStreamEvent = std::function<void(TPDFStream* stream, TPDFIndRef* reference)>;

// Bytes one run-length coded image may expand to; larger output is refused as damaged.
constexpr std::size_t kMaxRunLengthOutput = kDefaultMaxDecodedSize;

// The PDF RunLengthDecode filter. Output beyond maxOutput bytes gives the empty result.
std::string RunLengthDecode(std::string_view data, std::size_t maxOutput = kMaxRunLengthOutput);

// Rewrites the two-entry palette of the PNG file in stream, for stencils: "SetTrans" saves the
// palette in saved and paints its non-black entry in color (red in the low byte) with the other
// entry made transparent; "Reset" writes saved back; "Swap" exchanges the entries (saved holds
// the exchanged pair). The palette chunk's checksum is brought up to date. A PNG without a
// two-entry palette is left as it is.
void PatchPalette(MemoryStream& stream, std::string_view operation, std::uint32_t color,
                  std::uint8_t saved[2][3]);

class TPDFImageDecoder {
 public:
  // Mask kinds.
  static constexpr std::uint8_t kNoMask = 0;
  static constexpr std::uint8_t kStencil = 1;
  static constexpr std::uint8_t kMaskPicture = 2;
  static constexpr std::uint8_t kSoftMask = 3;
  static constexpr std::uint8_t kColorKey = 4;

  // A component's scaled samples (its share of the largest sample, 0 to 255) to the bytes
  // they are drawn with.
  using SampleMap = std::array<std::uint8_t, 256>;

  TPDFImageDecoder();
  ~TPDFImageDecoder();
  TPDFImageDecoder(const TPDFImageDecoder&) = delete;
  TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

  // Uses manager (not owned; it must outlive the decoder) instead of the decoder's own.
  void SetColorManager(TPDFSimpleColorManager* manager);
  // Reads an image XObject: its dictionary, masks first, then its data. The caller has
  // decrypted the stream itself; the decoder brackets only the mask and palette streams it
  // reads with OnDecryptStream and OnRestoreStream. stream is not owned and is not kept.
  void LoadImageStream(TPDFStream* stream);
  // Reads an inline image that ParseInlineImage filled. pool resolves references in the
  // image's parameters and colour space; it may be nullptr.
  void LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* pool);
  // Draws the decoded image through matrix (the unit square to canvas pixels: a, b, c, d, e, f)
  // with its mask or colour key; a stencil is painted in fillColor (red in the low byte).
  // An undecoded image draws nothing.
  void DrawToCanvas(TPDFPintoro& canvas, const double matrix[6], std::uint32_t fillColor);
  // Bytes the decoded image holds: the encoded picture when there is one, else the samples.
  std::size_t DataSize() const;

  // The name of a colour-space object: a device family ("DeviceGray", "DeviceRGB",
  // "DeviceCMYK"), "Indexed", "Lab", "Separation", "DeviceN", another name as written, or
  // empty. Fills the decoder's Indexed table, ICC profile and special spaces on the way.
  std::string ParseColorSpace(TPDFObject* object);

  // Image geometry from the dictionary; 0 when missing.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerComponent = 0;
  std::string ColorSpaceName;
  std::string BaseColorSpaceName;  // of an Indexed space
  std::string LookupTable;         // Indexed table bytes
  std::int32_t HiVal = -1;         // Indexed highest index; -1 when not a number
  std::string FilterText;          // /Filter as text
  std::string DecodeParmsText;     // /DecodeParms as text, in brackets
  std::string DecodeText;          // /Decode as text; rewritten by the sample conversion
  std::string SampleData;          // the stored data, then the data after the filter chain
  std::string ICCProfile;          // an RGB ICC profile, until applied

  // The picture: Bitmap (nullptr after the PNG hand-off) or EncodedStream (a PNG or BMP file);
  // neither for CCITT pictures, gray or RGB JPEG files and gray, RGB or Indexed samples drawn
  // without a mask, which stay in SampleData until they are drawn (samples whose only filter is
  // FlateDecode still compressed).
  bool Decoded = false;
  // The samples ended before the last row; the rows beyond them are black. Drawing still shows
  // the picture, but tools that copy images out need to know it is not whole. Not known for
  // samples kept compressed until they are drawn, which such tools never are.
  bool SamplesShort = false;
  std::unique_ptr<TBitmap> Bitmap;
  std::unique_ptr<MemoryStream> EncodedStream;
  std::unique_ptr<TBitmap> MaskBitmap;
  std::string MaskDecodeText;
  std::vector<double> ColorKey;
  std::uint8_t MaskKind = kNoMask;
  bool MaskOnly = false;  // decodes a mask for another decoder
  // Set before loading by tools that copy pictures out: a CCITT picture is then decoded whole
  // into Bitmap or EncodedStream, as every other picture is, instead of being kept coded.
  bool KeepWholePicture = false;
  // Pictures kept coded until drawn (one-bit fax scans, gray and RGB JPEG files): how often the
  // coded data was decoded for drawing, and the pixel size of the last such decode. A picture
  // is decoded once however often it is drawn (fax), and no larger than it is drawn (JPEG).
  int DrawDecodes = 0;
  int DrawDecodeWidth = 0;
  int DrawDecodeHeight = 0;

  TPDFResolveEvent OnResolveObject;
  TPDFStreamEvent OnDecryptStream;
  TPDFStreamEvent OnRestoreStream;

  TGDIPlusSettings GDIPlusSettings;
  std::uint8_t SavedPalette[2][3] = {};
  // Content position after EI; kept for the Type 3 glyph rasterizer, unused here.
  std::int32_t InlineEndPosition = 0;

  std::unique_ptr<TPDFLabColorSpace> LabSpace;
  std::unique_ptr<TPDFSeparationColorSpace> SeparationSpace;
  std::unique_ptr<TPDFDeviceNColorSpace> DeviceNSpace;

 private:
  TPDFObject* Resolved(TPDFObject* object) const;
  void ReadImageDictionary(TPDFStream* stream);
  // The end of either load: throws when the page was called off, else marks an image that
  // got no picture as undecoded.
  void EndLoad();
  void ReadMask(TPDFObject* entry, std::uint8_t kind);
  void Decode();
  void RunFilterChain(std::string& codec, TOndaraStringList& codecParms, std::string& globals);
  void ConvertSamples();
  // One-bit gray and Indexed pictures drawn as they are keep their samples as the rows they
  // are, read at each draw at the size drawn, instead of a picture of the whole image.
  bool KeepsOneBitRows() const;
  void KeepOneBitRows();
  // Gray, RGB and Indexed samples of more than one bit drawn as they are: kept as the rows they
  // are (compressed, when FlateDecode is their only filter) and read at each draw, reduced to
  // the size drawn as they come, instead of a picture of the whole image.
  bool KeepsSampleRows() const;
  void KeepSampleRows();
  void SampleRowToBGRA(const std::uint8_t* samples, std::uint8_t* out) const;
  void DrawSampleRows(TPDFPintoro& canvas, const double points[6]);
  void ConvertOneBitGray();
  void ConvertTrueColor();
  // The /Decode array of the picture's n components as maps of their scaled samples, each to a
  // byte of the range the component has without one (0 to 1; Lab's L 0 to 100, a and b its
  // /Range); empty when it maps every sample to itself.
  std::vector<SampleMap> SampleMaps(std::size_t n) const;
  SampleMap GrayMap() const;
  // The colours of the Indexed samples of bits bits: each sample's table entry through /Decode
  // (Dmin + sample x (Dmax - Dmin) / (2^bits - 1), rounded, clipped to the table).
  std::vector<std::uint32_t> IndexedPalette(int bits);
  // A colour key names samples as stored: its ends are decoded as the pixels of the picture's
  // n components are, so that it still picks the same pixels.
  void DecodeColorKey(std::size_t n);
  void EncodeStencil(bool swap);
  void HandOffPNG();
  void ApplyICCProfile();
  void MapLab();
  void MapSeparation();
  void MapDeviceN();
  void MapIndexed();
  void DecodeDCT();
  // Maps the decoded pixels of a gray or colour JPEG picture through its /Decode array.
  void ApplyJpegDecode();
  void DecodeCCITT(const TOndaraStringList& parms);
  void DecodeJBIG2(const std::string& globals);
  void DecodeJPX();
  void SetTwoColorPalette(TBitmap& bitmap, bool exchange) const;
  // The colours of the zero and one bits of a fax or JBIG2 picture (one black in the codecs'
  // output), exchanged when exchange is set; a gray picture's through its /Decode array.
  void TwoColors(bool exchange, TPaletteEntry& zero, TPaletteEntry& one) const;
  // Whether TwoColors maps a gray picture's colours through /Decode itself, so that callers
  // exchange them for BlackIs1 alone.
  bool TwoColorsDecodeGray() const;
  bool HasPicture() const { return Bitmap || EncodedStream || faxRows_.Kept || jpegKept_ || sampleRows_.Kept; }
  bool DrawsJpegAsItIs(const TPDFJPEGImage& jpeg) const;
  void DrawFaxRows(TPDFPintoro& canvas, const double points[6], std::uint32_t fillColor);
  void BuildEncodedStream(const double points[6]);
  // Brings the picture and its mask to one size, drawn through points: the picture's, or,
  // for a mask larger on a side, the larger of each side but no more than drawn.
  void FitPictureAndMask(const double points[6]);
  bool InvertsMask() const;
  // Draws a picture with its mask picture or soft mask from the two, row by row, reduced to
  // the size drawn as the rows come; false when they need a PNG file.
  bool DrawMaskedRows(TPDFPintoro& canvas, const double points[6]);
  void DrawColorKeyed(TPDFPintoro& canvas, const double points[6]);
  // The colour of Indexed table entry index (above HiVal: HiVal; beyond the table: black).
  std::uint32_t IndexedColor(std::int64_t index);
  bool TrueColorSize(int components, std::size_t& rowBytes) const;

  // A CCITT picture drawn as it is: kept coded in SampleData until its first draw, which
  // decodes it row by row into Rows (one bit a pixel, far smaller than any drawn picture);
  // later draws read Rows.
  // One-bit raw samples drawn as they are use the same form with Raw set: their rows are
  // SampleData itself.
  struct FaxRows {
    bool Kept = false;
    bool Raw = false;
    std::int32_t K = 0;
    bool ByteAlign = false;
    TPaletteEntry Colors[2];  // of zero and one bits; a stencil's are the swapped pair
    bool Decoded = false;
    bool AllZero = false;  // the decoder gave up and the picture is all zero bits
    std::vector<std::uint8_t> Rows;
  } faxRows_;
  // Samples of more than one bit drawn as they are (KeepsSampleRows).
  struct SampleRows {
    bool Kept = false;
    bool Deflated = false;  // SampleData is still the FlateDecode data, with these parameters
    TPDFFlateParms Parms;
    std::size_t RowBytes = 0;
    enum { kGray, kRGB, kIndexed } Family = kGray;
    std::vector<SampleMap> Maps;          // gray and RGB samples through /Decode; empty for none
    std::vector<std::uint32_t> Palette;  // Indexed colours by sample value
  } sampleRows_;
  // A gray or RGB JPEG file drawn as it is: kept coded in SampleData and decoded at each draw
  // at the size it is drawn, so that a shrunk scan is never held whole.
  bool jpegKept_ = false;
  bool pictureAndMaskFitted_ = false;
  // The picture and its mask as decoded, while Bitmap and MaskBitmap are copies brought to a
  // size smaller than the larger of each side (FitPictureAndMask).
  std::unique_ptr<TBitmap> unfittedPicture_, unfittedMask_;
  TPDFStructure* owner_ = nullptr;  // pool of the image's objects; not owned
  std::unique_ptr<TPDFSimpleColorManager> ownColorManager_;
  TPDFSimpleColorManager* colorManager_;
};

}  // namespace orvane::pdf
