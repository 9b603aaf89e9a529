#include "pdflib/image/ImageDecoder.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "pdflib/base/NumberText.h"
#include "pdflib/base/OndaraStringList.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/Matrix.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/codecs/ccitt/CCITTDecoder.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/filters/PDFLZWDecompressor.h"
#include "pdflib/filters/Predictor.h"
#include "pdflib/image/PNGReader.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

namespace {

using SampleMap = TPDFImageDecoder::SampleMap;

// Colour spaces nest (Indexed over ICCBased over ...) only a few levels in real files; deeper
// nesting is a reference cycle.
constexpr int kMaxColorSpaceNesting = 4;
// The longest side of a picture the canvas can draw into (Cairo's limit).
constexpr int kMaxSurfaceSide = 32767;
// Distinct DeviceN pixel values whose colours are kept during one conversion.
constexpr std::size_t kMaxCachedColors = std::size_t{1} << 16;
// PDF allows at most 32 DeviceN colorants.
constexpr int kMaxDeviceNComponents = 32;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::int32_t RoundedInt(const TPDFObject* object) {
  auto* number = PDFCast<TPDFNumeric>(object);
  if (!number || !std::isfinite(number->GetValue())) return 0;
  const double v = std::nearbyint(number->GetValue());
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::uint8_t ByteOf(double v) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)); }

SampleMap IdentityMap() {
  SampleMap map;
  for (std::size_t v = 0; v < map.size(); ++v) map[v] = static_cast<std::uint8_t>(v);
  return map;
}

SampleMap ReversedMap() {
  SampleMap map;
  for (std::size_t v = 0; v < map.size(); ++v) map[v] = static_cast<std::uint8_t>(255 - v);
  return map;
}

TPaletteEntry GrayEntry(std::uint8_t v) { return TPaletteEntry{v, v, v, 0}; }

// The numbers of a /Decode text such as "[ 1 0 ]"; what is not a number is passed over.
std::vector<double> DecodeNumbers(std::string_view text) {
  std::vector<double> numbers;
  const std::string body(text);
  for (const char* at = body.c_str(); *at;) {
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    if (end == at) {
      ++at;
      continue;
    }
    numbers.push_back(std::isfinite(v) ? v : 0.0);  // "/nan" and the like are not numbers here
    at = end;
  }
  return numbers;
}

// The maps of a /Decode text for components whose samples are read scaled (a sample's share
// of its largest value, as 0 to 255): sample v of component c decodes to Dmin + v / 255 x
// (Dmax - Dmin), given as a byte of ranges[c], the range the component has without a
// /Decode. Empty when the text maps every sample to itself or holds too few numbers.
std::vector<SampleMap> DecodeMaps(std::string_view text, const std::vector<std::pair<double, double>>& ranges) {
  const std::vector<double> numbers = DecodeNumbers(text);
  if (ranges.empty() || numbers.size() < 2 * ranges.size()) return {};
  std::vector<SampleMap> maps(ranges.size());
  bool identity = true;
  for (std::size_t c = 0; c < ranges.size(); ++c) {
    const double low = numbers[2 * c], high = numbers[2 * c + 1];
    const auto [rangeLow, rangeHigh] = ranges[c];
    for (std::size_t v = 0; v < 256; ++v) {
      const double decoded = low + static_cast<double>(v) / 255.0 * (high - low);
      maps[c][v] = rangeHigh > rangeLow ? ByteOf((decoded - rangeLow) / (rangeHigh - rangeLow)) : 0;
      identity = identity && maps[c][v] == v;
    }
  }
  if (identity) return {};
  return maps;
}

// Sets a 24-bit pixel from a colour value (red in the low byte).
void PutColor(std::uint8_t* pixel, std::uint32_t color) {
  pixel[0] = static_cast<std::uint8_t>(color >> 16);
  pixel[1] = static_cast<std::uint8_t>(color >> 8);
  pixel[2] = static_cast<std::uint8_t>(color);
}

std::uint32_t CMYKColor(TPDFSimpleColorManager& manager, double c, double m, double y, double k) {
  double r = 0, g = 0, b = 0;
  manager.CMYKToRGB(c, m, y, k, r, g, b);
  return ByteOf(r) | ByteOf(g) << 8 | static_cast<std::uint32_t>(ByteOf(b)) << 16;
}

// Reads the samples of one row: scaled to 0..255, or unscaled indexes.
class SampleReader {
 public:
  SampleReader(const std::uint8_t* row, int bits) : row_(row), bits_(bits) {}
  std::uint32_t Index(std::size_t k) const {
    switch (bits_) {
      case 1: return row_[k >> 3] >> (7 - (k & 7)) & 1;
      case 2: return row_[k >> 2] >> (2 * (3 - (k & 3))) & 3;
      case 4: return (k & 1) ? row_[k >> 1] & 15 : row_[k >> 1] >> 4;
      case 8: return row_[k];
      case 16: return static_cast<std::uint32_t>(row_[2 * k]) << 8 | row_[2 * k + 1];
      default: return 0;
    }
  }
  std::uint8_t Scaled(std::size_t k) const {
    switch (bits_) {
      case 1: return Index(k) ? 255 : 0;
      case 2: return static_cast<std::uint8_t>(Index(k) * 255 / 3);
      case 4: return static_cast<std::uint8_t>(Index(k) * 255 / 15);
      case 8: return row_[k];
      case 16: return row_[2 * k];
      default: return 0;
    }
  }

 private:
  const std::uint8_t* row_;
  int bits_;
};

// Runs fn(pixel) over every pixel of a 24-bit bitmap.
template <class Fn>
void ForEachPixel(TBitmap& bitmap, Fn fn) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) fn(p);
  }
}

// True when JP2 data says in its header's colour box that the image is CMYK (enumerated
// colour space 12).
bool JP2HeaderSaysCMYK(std::string_view data) {
  const auto box = [&](std::size_t at, std::size_t end, std::string_view type, std::size_t& contentAt,
                       std::size_t& contentEnd) {
    while (at + 8 <= end) {
      std::uint64_t length = static_cast<std::uint64_t>(static_cast<std::uint8_t>(data[at])) << 24 |
                             static_cast<std::uint8_t>(data[at + 1]) << 16 |
                             static_cast<std::uint8_t>(data[at + 2]) << 8 | static_cast<std::uint8_t>(data[at + 3]);
      std::size_t header = 8;
      if (length == 1) return false;  // 64-bit lengths belong to large code streams, not headers
      if (length == 0) length = end - at;
      if (length < header || length > end - at) return false;
      if (data.substr(at + 4, 4) == type) {
        contentAt = at + header;
        contentEnd = at + static_cast<std::size_t>(length);
        return true;
      }
      at += static_cast<std::size_t>(length);
    }
    return false;
  };
  std::size_t headerAt = 0, headerEnd = 0, colourAt = 0, colourEnd = 0;
  if (!box(0, data.size(), "jp2h", headerAt, headerEnd)) return false;
  if (!box(headerAt, headerEnd, "colr", colourAt, colourEnd) || colourEnd - colourAt < 7) return false;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[colourAt + i]); };
  return byte(0) == 1 && byte(3) == 0 && byte(4) == 0 && byte(5) == 0 && byte(6) == 12;
}

// Draws bitmap scaled to width x height through a full-quality canvas; the bitmap is left as
// it is when the canvas cannot draw images. Unless exact, drawn one pixel beyond the picture
// on the right and at the bottom, so the last row and column are covered whatever the scaling
// rounds to.
void ScaleBitmap(TBitmap& bitmap, int width, int height, const TGDIPlusSettings& settings, bool exact = false) {
  TPDFPageSurface surface;
  if (!surface.SetSize(width, height)) return;
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, settings);
  if (canvas.Mode() != 2) return;
  TWorkCancellation::Check();
  const int beyond = exact ? 0 : 1;
  canvas.DrawBitmap(bitmap, 0, 0, width + beyond, height + beyond);
  TWorkCancellation::Check();
  bitmap = surface.ToBitmap();
}

// bitmap shrunk to width x height (neither larger than the bitmap's sides) as a 24-bit
// picture, each pixel the rounded mean of the pixels that fall into it. Read a row at a time:
// only the small picture is made, whatever the bitmap's size.
TBitmap ReducedBitmap(const TBitmap& bitmap, int width, int height) {
  const int sourceWidth = bitmap.Width(), sourceHeight = bitmap.Height();
  TBitmap out(width, height, TPixelFormat::pf24bit);
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::size_t> column(static_cast<std::size_t>(sourceWidth));  // the target column of each
  std::vector<std::uint64_t> columnCount(w, 0);
  for (std::size_t x = 0; x < column.size(); ++x) {
    column[x] = static_cast<std::size_t>(static_cast<std::uint64_t>(x) * w / column.size());
    ++columnCount[column[x]];
  }
  const bool oneBit = bitmap.PixelFormat() == TPixelFormat::pf1bit;
  const std::vector<TPaletteEntry>& palette = bitmap.Palette();
  // One-bit pictures count set bits per target column; the others sum blue, green and red.
  std::vector<std::uint64_t> sums(oneBit ? w : 3 * w, 0);
  std::vector<std::uint8_t> bgr(oneBit ? 0 : 3 * column.size());
  std::uint64_t rowsIn = 0;
  int targetY = 0;
  for (int y = 0; y < sourceHeight; ++y) {
    if (y % 64 == 0) TWorkCancellation::Check();
    const std::uint8_t* in = bitmap.ScanLine(y);
    if (oneBit) {
      for (std::size_t x = 0; x < column.size(); x += 8) {
        const std::uint8_t byte = in[x / 8];
        const std::size_t last = std::min(x + 8, column.size()) - 1;
        if (column[x] == column[last] && last == x + 7) {
          sums[column[x]] += static_cast<unsigned>(std::popcount(byte));
        } else {
          for (std::size_t k = x; k <= last; ++k) sums[column[k]] += byte >> (7 - (k - x)) & 1;
        }
      }
    } else {
      for (std::size_t x = 0; x < column.size(); ++x) {
        const std::uint8_t* p = bgr.data() + 3 * x;
        switch (bitmap.PixelFormat()) {
          case TPixelFormat::pf8bit: {
            const TPaletteEntry& e = palette[in[x]];
            bgr[3 * x] = e.Blue, bgr[3 * x + 1] = e.Green, bgr[3 * x + 2] = e.Red;
            break;
          }
          case TPixelFormat::pf32bit: std::memcpy(bgr.data() + 3 * x, in + 4 * x, 3); break;
          default: std::memcpy(bgr.data() + 3 * x, in + 3 * x, 3); break;
        }
        std::uint64_t* sum = sums.data() + 3 * column[x];
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
      }
    }
    ++rowsIn;
    const int nextY = y + 1 == sourceHeight ? height
                                            : static_cast<int>(static_cast<std::uint64_t>(y + 1) * static_cast<std::uint64_t>(height) /
                                                               static_cast<std::uint64_t>(sourceHeight));
    if (nextY == targetY) continue;
    std::uint8_t* target = out.ScanLine(targetY);
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint64_t count = columnCount[x] * rowsIn;
      if (oneBit) {
        const std::uint64_t ones = sums[x], zeros = count - ones;
        const TPaletteEntry &zero = palette[0], &one = palette[1];
        target[3 * x] = static_cast<std::uint8_t>((zero.Blue * zeros + one.Blue * ones + count / 2) / count);
        target[3 * x + 1] = static_cast<std::uint8_t>((zero.Green * zeros + one.Green * ones + count / 2) / count);
        target[3 * x + 2] = static_cast<std::uint8_t>((zero.Red * zeros + one.Red * ones + count / 2) / count);
      } else {
        for (std::size_t c = 0; c < 3; ++c) target[3 * x + c] = static_cast<std::uint8_t>((sums[3 * x + c] + count / 2) / count);
      }
    }
    std::fill(sums.begin(), sums.end(), 0);
    rowsIn = 0;
    targetY = nextY;
  }
  return out;
}

// A 24-bit copy of bitmap at width x height: shrunk by ReducedBitmap where it is larger, then
// scaled up through the canvas where it is smaller (kept as it is when the canvas cannot),
// onto the exact size: a picture stretched by a pixel would shift a fine pattern's columns.
TBitmap FittedBitmap(const TBitmap& bitmap, int width, int height, const TGDIPlusSettings& settings) {
  const int reducedWidth = std::min(width, bitmap.Width()), reducedHeight = std::min(height, bitmap.Height());
  TBitmap out;
  if (reducedWidth < bitmap.Width() || reducedHeight < bitmap.Height()) {
    out = ReducedBitmap(bitmap, reducedWidth, reducedHeight);
  } else {
    out = bitmap;
    out.SetPixelFormat(TPixelFormat::pf24bit);
  }
  if (out.Width() != width || out.Height() != height) ScaleBitmap(out, width, height, settings, true);
  return out;
}

// Draws an encoded picture into a width x height bitmap with colour management; false when
// the canvas cannot draw images.
bool DrawStreamToBitmap(std::string_view stream, TBitmap& bitmap, const TGDIPlusSettings& settings) {
  TPDFPageSurface surface;
  if (!surface.SetSize(bitmap.Width(), bitmap.Height())) return false;
  TPDFPintoro canvas;
  canvas.AttachCanvasGDIPlus(surface, settings);
  if (canvas.Mode() != 2) return false;
  canvas.DrawImageStream(stream, true, 0, 0, bitmap.Width(), bitmap.Height());
  bitmap = surface.ToBitmap();
  return true;
}

// Brings the drawing binding up once per thread: it has no output, so more would only cost.
void WarmUpGDIPlus(const TGDIPlusSettings& settings) {
  thread_local bool warm = false;
  if (warm) return;
  warm = true;
  LoadGdiPlus(settings.LibraryPath);
}

}  // namespace

std::string RunLengthDecode(std::string_view data, std::size_t maxOutput) {
  std::string out;
  std::size_t i = 0;
  const auto fits = [&](std::size_t more) { return out.size() + more <= maxOutput; };
  while (i < data.size()) {
    const std::uint8_t n = static_cast<std::uint8_t>(data[i++]);
    if (n == 128) break;
    if (n < 128) {
      const std::size_t count = std::min<std::size_t>(n + 1u, data.size() - i);
      if (!fits(count)) return {};
      out.append(data.substr(i, count));
      i += count;
    } else {
      if (i >= data.size()) break;
      const std::size_t count = 257u - n;
      if (!fits(count)) return {};
      out.append(count, data[i++]);
    }
  }
  return out;
}

void PatchPalette(MemoryStream& stream, std::string_view operation, std::uint32_t color, std::uint8_t saved[2][3]) {
  stream.SetPosition(0);
  TPNGReader reader;
  reader.ScanOnly = true;
  reader.ReadChunks(stream);
  if (reader.PaletteCount != 2 || reader.PaletteDataPos <= 0) return;
  std::uint8_t entries[2][3];
  stream.SetPosition(reader.PaletteDataPos);
  if (stream.Read(entries, 6) != 6) return;

  std::string transparency;
  if (operation == "Reset") {
    std::memcpy(entries, saved, 6);
  } else if (operation == "Swap") {
    std::swap(entries[0], entries[1]);
    std::memcpy(saved, entries, 6);
  } else if (operation == "SetTrans") {
    // Keep the transparency chunk only when it is the two-byte one written here; another would
    // not fit in its place.
    std::memcpy(saved, entries, 6);
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                                 static_cast<std::uint8_t>(color >> 16)};
    const bool firstIsBlack = entries[0][0] == 0 && entries[0][1] == 0 && entries[0][2] == 0;
    std::memcpy(entries[firstIsBlack ? 1 : 0], rgb, 3);
    std::string typeAndData = firstIsBlack ? std::string("tRNS\x00\xFF", 6) : std::string("tRNS\xFF\x00", 6);
    const std::uint32_t crc = PNGCrc32(typeAndData);
    transparency = std::string("\0\0\0\x02", 4) + typeAndData;
    for (int shift = 24; shift >= 0; shift -= 8) transparency += static_cast<char>(crc >> shift);
  } else {
    return;
  }

  // The palette and its checksum: a PNG reader rejects a palette chunk whose CRC is stale.
  std::string plte("PLTE");
  plte.append(reinterpret_cast<const char*>(entries), 6);
  const std::uint32_t crc = PNGCrc32(plte);
  std::uint8_t crcBytes[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                              static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  stream.SetPosition(reader.PaletteDataPos);
  stream.Write(entries, 6);
  stream.Write(crcBytes, 4);

  if (transparency.empty()) return;
  if (reader.TransparencyChunkPos > 0) {
    if (reader.Transparency.size() != 2) return;
    stream.SetPosition(reader.TransparencyChunkPos);
    stream.Write(transparency.data(), transparency.size());
  } else if (reader.FirstImageChunkPos > 0) {
    InsertIntoStream(stream, transparency, reader.FirstImageChunkPos);
  }
}

TPDFImageDecoder::TPDFImageDecoder()
    : Bitmap(std::make_unique<TBitmap>()),
      ownColorManager_(std::make_unique<TPDFSimpleColorManager>()),
      colorManager_(ownColorManager_.get()) {
  GDIPlusSettings.HighQuality = 1;
  GDIPlusSettings.Enabled = 1;
  GDIPlusSettings.Reserved = 1;
  GDIPlusSettings.KeepQualityForImages = 1;
  WarmUpGDIPlus(GDIPlusSettings);
}

TPDFImageDecoder::~TPDFImageDecoder() = default;

void TPDFImageDecoder::SetColorManager(TPDFSimpleColorManager* manager) {
  if (!manager) return;
  ownColorManager_.reset();
  colorManager_ = manager;
}

std::size_t TPDFImageDecoder::DataSize() const {
  return EncodedStream ? EncodedStream->Data().size() : SampleData.size() + faxRows_.Rows.size();
}

TPDFObject* TPDFImageDecoder::Resolved(TPDFObject* object) const {
  if (PDFCast<TPDFIndRef>(object)) {
    if (OnResolveObject) return OnResolveObject(object);
    return PDFCast<TPDFIndRef>(object)->Resolve();
  }
  return object;
}

void TPDFImageDecoder::LoadImageStream(TPDFStream* stream) {
  if (!stream) return;
  owner_ = stream->OwnerPool;
  try {
    ReadImageDictionary(stream);
  } catch (...) {
    // Damaged images end undecoded; a picture converted in part stays.
  }
  EndLoad();
}

void TPDFImageDecoder::EndLoad() {
  // A codec called off ends like one that failed: the image must not be kept as if it were
  // damaged, so loading throws instead.
  TWorkCancellation::Check();
  if (!HasPicture()) Decoded = false;
}

void TPDFImageDecoder::ReadImageDictionary(TPDFStream* stream) {
  TPDFDictionary* dict = stream->GetDictionary();
  if (!dict) return;
  Width = RoundedInt(Resolved(dict->GetValue("Width", false)));
  Height = RoundedInt(Resolved(dict->GetValue("Height", false)));
  auto* decode = PDFCast<TPDFArray>(Resolved(dict->GetValue("Decode", false)));
  DecodeText = decode ? decode->SaveToString() : std::string();
  TPDFObject* parms = Resolved(dict->GetValue("DecodeParms", false));
  if (PDFCast<TPDFDictionary>(parms)) DecodeParmsText = "[ " + parms->SaveToString() + " ]";
  else if (PDFCast<TPDFArray>(parms)) DecodeParmsText = parms->SaveToString();
  else DecodeParmsText.clear();
  ColorSpaceName = ParseColorSpace(Resolved(dict->GetValue("ColorSpace", false)));
  BitsPerComponent = RoundedInt(Resolved(dict->GetValue("BitsPerComponent", false)));
  // A stencil's one bit may go unsaid.
  auto* imageMask = PDFCast<TPDFBoolean>(dict->GetValue("ImageMask", false));
  if (imageMask && imageMask->GetValue() && (BitsPerComponent == 1 || BitsPerComponent == 0)) {
    BitsPerComponent = 1;
    if (MaskOnly) {
      ColorSpaceName = "DeviceGray";
      DecodeText = StartsWith(DecodeText, "[ 1 0") ? std::string() : std::string("[ 1 0 ]");
    } else {
      MaskKind = kStencil;
    }
  }
  TPDFObject* filter = Resolved(dict->GetValue("Filter", false));
  FilterText = filter ? filter->SaveToString() : std::string();
  SampleData = stream->RawData;
  if (!MaskOnly) {
    if (MaskKind == kNoMask) ReadMask(dict->GetValue("SMask", false), kSoftMask);
    if (MaskKind == kNoMask) ReadMask(dict->GetValue("Mask", false), kMaskPicture);
  }
  TWorkCancellation::Check();
  Decode();
}

void TPDFImageDecoder::ReadMask(TPDFObject* entry, std::uint8_t kind) {
  if (!entry) return;
  auto* reference = PDFCast<TPDFIndRef>(entry);
  TPDFObject* object = Resolved(entry);
  if (auto* maskStream = PDFCast<TPDFStream>(object)) {
    TPDFImageDecoder nested;
    nested.SetColorManager(colorManager_);
    nested.OnResolveObject = OnResolveObject;
    nested.OnDecryptStream = OnDecryptStream;
    nested.OnRestoreStream = OnRestoreStream;
    nested.MaskOnly = true;
    if (OnDecryptStream && reference) OnDecryptStream(maskStream, reference);
    nested.LoadImageStream(maskStream);
    if (OnRestoreStream && reference) OnRestoreStream(maskStream, reference);
    if (nested.Bitmap && !nested.Bitmap->Empty()) {
      MaskBitmap = std::move(nested.Bitmap);
      MaskDecodeText = nested.DecodeText;
      MaskKind = kind;
    }
  } else if (auto* key = PDFCast<TPDFArray>(object); key && kind == kMaskPicture) {
    ColorKey.clear();
    for (int i = 0; i < key->GetCount(); ++i) {
      auto* number = PDFCast<TPDFNumeric>(Resolved(key->GetItem(i)));
      ColorKey.push_back(number ? number->GetValue() : 0.0);
    }
    MaskKind = kColorKey;
  }
}

std::string TPDFImageDecoder::ParseColorSpace(TPDFObject* object) {
  thread_local int depth = 0;
  if (depth >= kMaxColorSpaceNesting) return {};
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;

  if (auto* name = PDFCast<TPDFName>(object)) return name->NameValue;
  auto* array = PDFCast<TPDFArray>(object);
  auto* family = array ? PDFCast<TPDFName>(array->GetItem(0)) : nullptr;
  if (!family) return {};
  const std::string& f = family->NameValue;
  if (f == "CalRGB" || f == "DeviceRGB") return "DeviceRGB";
  if (f == "CalGray") return "DeviceGray";
  if (f == "Indexed") {
    BaseColorSpaceName = ParseColorSpace(Resolved(array->GetItem(1)));
    auto* hival = PDFCast<TPDFNumeric>(Resolved(array->GetItem(2)));
    HiVal = hival ? RoundedInt(hival) : -1;
    TPDFObject* entry = array->GetItem(3);
    auto* reference = PDFCast<TPDFIndRef>(entry);
    TPDFObject* lookup = Resolved(entry);
    if (auto* text = PDFCast<TPDFString>(lookup)) {
      LookupTable = text->GetValue();
    } else if (auto* stream = PDFCast<TPDFStream>(lookup)) {
      if (OnDecryptStream && reference) OnDecryptStream(stream, reference);
      LookupTable = stream->Decode();
      if (OnRestoreStream && reference) OnRestoreStream(stream, reference);
    }
    return "Indexed";
  }
  if (f == "ICCBased" && array->GetCount() >= 2) {
    std::string result;
    if (auto* profile = PDFCast<TPDFStream>(Resolved(array->GetItem(1)))) {
      const TPDFDictionary* dict = profile->GetDictionary();
      const std::int64_t n = dict ? RoundedInt(Resolved(dict->GetValue("N", false))) : 0;
      // Only an RGB profile can travel with the RGB picture; others keep the device conversion.
      if (n == 3) ICCProfile = profile->Decode();
      if (auto* alternate = PDFCast<TPDFName>(dict ? Resolved(dict->GetValue("Alternate", false)) : nullptr))
        result = alternate->NameValue;
      if (result.empty()) result = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : "";
    }
    return result;
  }
  if (f == "DeviceN") {
    DeviceNSpace = std::make_unique<TPDFDeviceNColorSpace>(colorManager_);
    DeviceNSpace->OnResolveObject = OnResolveObject;
    DeviceNSpace->LoadFromArray(array, {});
    return "DeviceN";
  }
  if (f == "Lab") {
    LabSpace = std::make_unique<TPDFLabColorSpace>();
    LabSpace->OnResolveObject = OnResolveObject;
    LabSpace->LoadFromArray(array);
    return "Lab";
  }
  if (f == "Separation") {
    SeparationSpace = std::make_unique<TPDFSeparationColorSpace>(colorManager_);
    SeparationSpace->OnResolveObject = OnResolveObject;
    SeparationSpace->LoadFromArray(array, {});
    return "Separation";
  }
  return {};
}

void TPDFImageDecoder::RunFilterChain(std::string& codec, TOndaraStringList& list, std::string& globals) {
  std::string filterText = FilterText;
  if (filterText.find('[') == std::string::npos) filterText = "[ " + ODRTrim(filterText) + " ]";
  TPDFStructure pool;
  if (owner_) pool.OnResolveRef = owner_->OnResolveRef;
  auto* filters = PDFCast<TPDFArray>(pool.StrToObject(filterText));
  if (!filters) return;
  auto* parms = PDFCast<TPDFArray>(pool.StrToObject(DecodeParmsText));
  if (!parms) parms = pool.NewArray();
  while (parms->GetCount() < filters->GetCount()) parms->Add(pool.NewNull());

  TPDFObject* codecParms = nullptr;
  // Samples drawn as they are from their only filter's data are inflated at each draw.
  const bool inflateWhenDrawn = filters->GetCount() == 1 && KeepsSampleRows();
  const auto fill = [&](TPDFObject* dictObject) {
    list.Clear();
    auto* dict = PDFCast<TPDFDictionary>(dictObject);
    if (!dict) return;
    for (int i = 0; i < dict->GetCount(); ++i) {
      auto [key, value] = dict->GetPair(i);
      TPDFObject* resolved = key ? Resolved(value) : nullptr;
      if (resolved) list.Add(key->NameValue + "=" + resolved->SaveToString());
    }
  };
  const auto number = [&](std::string_view key, std::int32_t def) { return ODRStrToIntDef(list.GetValue(key), def); };
  const auto predictorParms = [&] {
    TPDFFlateParms p;
    p.Predictor = number("Predictor", 1);
    p.Colors = number("Colors", 1);
    p.BitsPerComponent = number("BitsPerComponent", 8);
    p.Columns = number("Columns", 1);
    p.DecoderFlag = 0;
    p.DecoderText = ColorSpaceName;
    return p;
  };

  while (filters->GetCount() > 0) {
    auto* name = PDFCast<TPDFName>(filters->GetItem(0));
    TPDFObject* dict = Resolved(parms->GetItem(0));
    if (!PDFCast<TPDFDictionary>(dict)) dict = nullptr;
    if (name) {
      const std::string& n = name->NameValue;
      if (n == "LZWDecode") {
        fill(dict);
        TPDFLZWDecompressor lzw;
        lzw.EarlyChange = number("EarlyChange", 1) == 1;
        SampleData = number("Predictor", 0) < 1 ? lzw.Decode(SampleData) : lzw.DecodeWithParms(SampleData, predictorParms());
      } else if (n == "RunLengthDecode") {
        SampleData = RunLengthDecode(SampleData);
      } else if (n == "FlateDecode") {
        fill(dict);
        if (inflateWhenDrawn) {
          sampleRows_.Deflated = true;
          sampleRows_.Parms = list.GetCount() == 0 ? TPDFFlateParms() : predictorParms();
        } else {
          SampleData = list.GetCount() == 0 ? InflateString(SampleData) : InflateWithPredictor(SampleData, predictorParms());
        }
      } else if (n == "ASCIIHexDecode") {
        // The data end at '>'; what follows is not image data.
        SampleData = HexStringToBytes("<" + SampleData.substr(0, SampleData.find('>')) + ">");
      } else if (n == "ASCII85Decode" || n == "A85") {
        SampleData = Ascii85DecodeString(SampleData);
      } else if (n == "DCTDecode" || n == "CCITTFaxDecode" || n == "JPXDecode") {
        codec = n;
        codecParms = dict;
      } else if (n == "JBIG2Decode") {
        codec = n;
        codecParms = dict;
        // The parameters live in a pool of this call only, so the globals are read now. Only a
        // reference names a globals stream.
        auto* d = PDFCast<TPDFDictionary>(dict);
        if (TPDFObject* entry = d ? d->GetValue("JBIG2Globals", false) : nullptr; PDFCast<TPDFIndRef>(entry)) {
          if (auto* stream = PDFCast<TPDFStream>(Resolved(entry))) globals = stream->Decode();
        }
      }
    }
    filters->Delete(0);
    parms->Delete(0);
  }
  fill(codecParms);
}

void TPDFImageDecoder::Decode() {
  // A picture larger than any bitmap allowed is refused before its filters run: a few
  // kilobytes inflated twice would otherwise take hundreds of megabytes for nothing.
  if (Width > 0 && Height > 0 && !ImageSizeAllowed(Width, Height)) return;
  std::string codec, globals;
  TOndaraStringList parms;
  RunFilterChain(codec, parms, globals);
  TWorkCancellation::Check();
  if (codec.empty()) ConvertSamples();
  else if (codec == "DCTDecode") DecodeDCT();
  else if (codec == "CCITTFaxDecode") DecodeCCITT(parms);
  else if (codec == "JPXDecode") DecodeJPX();
  else if (codec == "JBIG2Decode") DecodeJBIG2(globals);
}


bool TPDFImageDecoder::TrueColorSize(int components, std::size_t& rowBytes) const {
  if (!ImageSizeAllowed(Width, Height)) return false;
  const std::uint64_t samples = static_cast<std::uint64_t>(components) * static_cast<std::uint64_t>(Width);
  std::uint64_t bytes = 0;
  switch (BitsPerComponent) {
    case 1: case 2: case 4: bytes = (samples * static_cast<std::uint64_t>(BitsPerComponent) + 7) / 8; break;
    case 8: bytes = samples; break;
    case 16: bytes = 2 * samples; break;
    default: bytes = static_cast<std::uint64_t>(Width);
  }
  if (bytes * static_cast<std::uint64_t>(Height) > kDefaultMaxDecodedSize) return false;
  rowBytes = static_cast<std::size_t>(bytes);
  return true;
}

std::uint32_t TPDFImageDecoder::IndexedColor(std::int64_t index) {
  const std::int64_t i = std::min<std::int64_t>(index, HiVal);
  if (i < 0) return 0;
  const std::size_t at = static_cast<std::size_t>(i);
  const auto table = [&](std::size_t k) { return static_cast<std::uint8_t>(LookupTable[k]); };
  const std::string& base = BaseColorSpaceName;
  if (base == "DeviceRGB" || base == "Lab") {
    if (3 * at + 2 >= LookupTable.size()) return 0;
    return table(3 * at) | table(3 * at + 1) << 8 | static_cast<std::uint32_t>(table(3 * at + 2)) << 16;
  }
  if (base == "DeviceGray") {
    if (at >= LookupTable.size()) return 0;
    return table(at) * 0x010101u;
  }
  if (base == "DeviceCMYK") {
    if (4 * at + 3 >= LookupTable.size()) return 0;
    return CMYKColor(*colorManager_, table(4 * at) / 255.0, table(4 * at + 1) / 255.0, table(4 * at + 2) / 255.0,
                     table(4 * at + 3) / 255.0);
  }
  if (base == "DeviceN" && DeviceNSpace) {
    const std::size_t n = static_cast<std::size_t>(std::clamp(DeviceNSpace->ColorantCount, 1, kMaxDeviceNComponents));
    if (n * at + n - 1 >= LookupTable.size()) return 0;
    std::vector<double> tints(n);
    for (std::size_t c = 0; c < n; ++c) tints[c] = table(n * at + c) / 255.0;
    DeviceNSpace->ConvertTints(tints);
    return DeviceNSpace->Color;
  }
  return 0;
}

std::vector<TPDFImageDecoder::SampleMap> TPDFImageDecoder::SampleMaps(std::size_t n) const {
  std::vector<std::pair<double, double>> ranges(n, {0.0, 1.0});
  if (ColorSpaceName == "Lab" && n == 3 && LabSpace) {
    ranges[0] = {0.0, 100.0};
    ranges[1] = {LabSpace->Range[0], LabSpace->Range[1]};
    ranges[2] = {LabSpace->Range[2], LabSpace->Range[3]};
  }
  return DecodeMaps(DecodeText, ranges);
}

TPDFImageDecoder::SampleMap TPDFImageDecoder::GrayMap() const {
  const std::vector<SampleMap> maps = SampleMaps(1);
  return maps.empty() ? IdentityMap() : maps[0];
}

std::vector<std::uint32_t> TPDFImageDecoder::IndexedPalette(int bits) {
  const std::size_t count = std::size_t{1} << bits;
  const std::vector<double> numbers = DecodeNumbers(DecodeText);
  std::vector<std::uint32_t> palette(count);
  for (std::size_t sample = 0; sample < count; ++sample) {
    double index = static_cast<double>(sample);
    if (numbers.size() >= 2)
      index = numbers[0] + static_cast<double>(sample) * (numbers[1] - numbers[0]) / static_cast<double>(count - 1);
    // Clipped below here, above by the table.
    palette[sample] = IndexedColor(static_cast<std::int64_t>(std::floor(std::clamp(index, 0.0, 65536.0) + 0.5)));
  }
  return palette;
}

void TPDFImageDecoder::DecodeColorKey(std::size_t n) {
  const std::vector<SampleMap> maps = SampleMaps(n);
  if (MaskKind != kColorKey || maps.empty() || ColorKey.size() != 2 * n) return;
  const int bits = BitsPerComponent >= 1 && BitsPerComponent <= 16 ? BitsPerComponent : 8;
  const double scale = static_cast<double>((1u << bits) - 1);
  for (std::size_t c = 0; c < n; ++c) {
    double ends[2];
    for (std::size_t e = 0; e < 2; ++e)
      ends[e] = maps[c][ByteOf(std::clamp(ColorKey[2 * c + e] / scale, 0.0, 1.0))] / 255.0 * scale;
    // An inverting array turns the range round.
    ColorKey[2 * c] = std::min(ends[0], ends[1]);
    ColorKey[2 * c + 1] = std::max(ends[0], ends[1]);
  }
}

void TPDFImageDecoder::ConvertSamples() {
  // Other depths have no samples to read; their pictures would only be black.
  const int bits = BitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    Decoded = false;
    Bitmap.reset();
    return;
  }
  Decoded = true;
  if (KeepsOneBitRows()) {
    KeepOneBitRows();
    return;
  }
  if (KeepsSampleRows()) {
    KeepSampleRows();
    return;
  }
  if (ColorSpaceName == "DeviceGray" && BitsPerComponent == 1 && MaskKind != kStencil) ConvertOneBitGray();
  else ConvertTrueColor();
  if (!Bitmap) return;
  if (MaskKind == kStencil && !MaskOnly) EncodeStencil(false);
  else if (MaskKind == kNoMask && !MaskOnly) HandOffPNG();
}

bool TPDFImageDecoder::KeepsOneBitRows() const {
  // Indexed tables over these bases give their final colours at once; the others are mapped
  // or converted afterwards.
  const bool indexed = ColorSpaceName == "Indexed" && (BaseColorSpaceName == "DeviceRGB" ||
                                                       BaseColorSpaceName == "DeviceGray" || BaseColorSpaceName == "DeviceCMYK");
  return BitsPerComponent == 1 && !MaskOnly && !KeepWholePicture && MaskKind == kNoMask &&
         (ColorSpaceName == "DeviceGray" || indexed);
}

void TPDFImageDecoder::KeepOneBitRows() {
  if (!ImageSizeAllowed(Width, Height)) {
    Decoded = false;
    Bitmap.reset();
    return;
  }
  Bitmap.reset();
  const std::size_t r = (static_cast<std::size_t>(Width) + 7) / 8;
  SamplesShort = SampleData.size() < r * static_cast<std::size_t>(Height);
  if (SampleData.size() > r * static_cast<std::size_t>(Height)) SampleData.resize(r * static_cast<std::size_t>(Height));
  faxRows_.Kept = true;
  faxRows_.Raw = true;
  if (ColorSpaceName == "Indexed") {
    const std::vector<std::uint32_t> palette = IndexedPalette(1);
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t c = palette[static_cast<std::size_t>(i)];
      faxRows_.Colors[i] = TPaletteEntry{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c), 0};
    }
  } else {
    const SampleMap gray = GrayMap();
    faxRows_.Colors[0] = GrayEntry(gray[0]);
    faxRows_.Colors[1] = GrayEntry(gray[255]);
    DecodeText = "[ 0 1 ]";
  }
}

bool TPDFImageDecoder::KeepsSampleRows() const {
  if (MaskOnly || KeepWholePicture || MaskKind != kNoMask) return false;
  const int bits = BitsPerComponent;
  if (ColorSpaceName == "DeviceGray") return bits == 2 || bits == 4 || bits == 8 || bits == 16;
  // An RGB profile is applied to a whole picture.
  if (ColorSpaceName == "DeviceRGB") return ICCProfile.empty() && (bits == 2 || bits == 4 || bits == 8 || bits == 16);
  // As for one bit: these tables give the final colours.
  if (ColorSpaceName == "Indexed")
    return (BaseColorSpaceName == "DeviceRGB" || BaseColorSpaceName == "DeviceGray" || BaseColorSpaceName == "DeviceCMYK") &&
           (bits == 2 || bits == 4 || bits == 8);
  return false;
}

void TPDFImageDecoder::KeepSampleRows() {
  SampleRows& rows = sampleRows_;
  rows.Family = ColorSpaceName == "DeviceRGB" ? SampleRows::kRGB
                : ColorSpaceName == "Indexed" ? SampleRows::kIndexed
                                              : SampleRows::kGray;
  if (!TrueColorSize(rows.Family == SampleRows::kRGB ? 3 : 1, rows.RowBytes)) {
    // Beyond the image-size cap (or without a size): left undecoded.
    Decoded = false;
    Bitmap.reset();
    rows.Deflated = false;
    return;
  }
  Bitmap.reset();
  const std::size_t whole = rows.RowBytes * static_cast<std::size_t>(Height);
  if (!rows.Deflated) {
    SamplesShort = SampleData.size() < whole;
    if (SampleData.size() > whole) SampleData.resize(whole);
  }
  rows.Kept = true;
  if (rows.Family == SampleRows::kIndexed) rows.Palette = IndexedPalette(BitsPerComponent);
  else rows.Maps = SampleMaps(rows.Family == SampleRows::kRGB ? 3 : 1);
  DecodeText = rows.Family == SampleRows::kGray ? "[ 0 1 ]" : rows.Family == SampleRows::kRGB ? "[ 0 1 0 1 0 1 ]" : DecodeText;
}

void TPDFImageDecoder::SampleRowToBGRA(const std::uint8_t* samples, std::uint8_t* out) const {
  const SampleRows& rows = sampleRows_;
  const SampleReader in(samples, BitsPerComponent);
  const auto width = static_cast<std::size_t>(Width);
  if (rows.Family == SampleRows::kIndexed) {
    for (std::size_t x = 0; x < width; ++x, out += 4) {
      const std::uint32_t c = rows.Palette[in.Index(x)];
      out[0] = static_cast<std::uint8_t>(c >> 16), out[1] = static_cast<std::uint8_t>(c >> 8);
      out[2] = static_cast<std::uint8_t>(c), out[3] = 255;
    }
  } else if (rows.Family == SampleRows::kRGB) {
    for (std::size_t x = 0; x < width; ++x, out += 4) {
      if (BitsPerComponent == 8) out[0] = samples[3 * x + 2], out[1] = samples[3 * x + 1], out[2] = samples[3 * x];
      else out[0] = in.Scaled(3 * x + 2), out[1] = in.Scaled(3 * x + 1), out[2] = in.Scaled(3 * x);
      if (!rows.Maps.empty()) out[0] = rows.Maps[2][out[0]], out[1] = rows.Maps[1][out[1]], out[2] = rows.Maps[0][out[2]];
      out[3] = 255;
    }
  } else {
    for (std::size_t x = 0; x < width; ++x, out += 4) {
      std::uint8_t v = BitsPerComponent == 8 ? samples[x] : in.Scaled(x);
      if (!rows.Maps.empty()) v = rows.Maps[0][v];
      out[0] = out[1] = out[2] = v;
      out[3] = 255;
    }
  }
}

void TPDFImageDecoder::DrawSampleRows(TPDFPintoro& canvas, const double points[6]) {
  const std::size_t rowBytes = sampleRows_.RowBytes;
  TPDFBitRows picture;
  picture.Width = Width;
  picture.Height = Height;
  picture.BitsPerPixel = 32;
  {
    // Damaged data stands for zero samples, as data cut short does for its missing rows.
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(Width));
    SampleRowToBGRA(zeros.data(), pixels.data());
    picture.Colors[0] = static_cast<std::uint32_t>(pixels[2]) | pixels[1] << 8 | static_cast<std::uint32_t>(pixels[0]) << 16;
  }
  picture.ReadRows = [this, rowBytes](const std::function<void(const std::uint8_t*)>& sink) {
    std::vector<std::uint8_t> row(rowBytes, 0), pixels(4 * static_cast<std::size_t>(Width));
    std::size_t have = 0;  // bytes of row gathered
    int y = 0;
    const auto emit = [&](const std::uint8_t* samples) {
      SampleRowToBGRA(samples, pixels.data());
      sink(pixels.data());
      ++y;
    };
    // Bytes beyond the last row are read all the same: damage there still spoils the picture.
    const auto take = [&](const char* bytes, std::size_t count) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(bytes);
      while (count > 0 && y < Height) {
        if (have == 0 && count >= rowBytes) {
          emit(in);
          in += rowBytes, count -= rowBytes;
          continue;
        }
        const std::size_t k = std::min(rowBytes - have, count);
        std::memcpy(row.data() + have, in, k);
        have += k, in += k, count -= k;
        if (have == rowBytes) emit(row.data()), have = 0;
      }
    };
    if (sampleRows_.Deflated) {
      if (!InflateWithPredictorPieces(SampleData, sampleRows_.Parms, kDefaultMaxDecodedSize, take)) return false;
    } else {
      take(SampleData.data(), SampleData.size());
    }
    // Samples missing at the end are zero.
    if (y < Height) {
      std::fill(row.begin() + static_cast<std::ptrdiff_t>(have), row.end(), 0);
      emit(row.data());
      std::fill(row.begin(), row.end(), 0);
      while (y < Height) emit(row.data());
    }
    return true;
  };
  canvas.DrawBitRows(picture, points);
}

void TPDFImageDecoder::ConvertOneBitGray() {
  if (!ImageSizeAllowed(Width, Height)) {
    Decoded = false;
    Bitmap.reset();
    return;
  }
  Bitmap = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf1bit);
  // The darker of the two decoded grays is palette entry 0: a picture inverted by its Decode
  // has its bits complemented, one mapped into part of the range takes its grays.
  const SampleMap gray = GrayMap();
  const bool invert = gray[0] > gray[255];
  Bitmap->Palette()[0] = GrayEntry(std::min(gray[0], gray[255]));
  Bitmap->Palette()[1] = GrayEntry(std::max(gray[0], gray[255]));
  const std::size_t r = (static_cast<std::size_t>(Width) + 7) / 8;
  SamplesShort = SampleData.size() < r * static_cast<std::size_t>(Height);
  for (int y = 0; y < Height; ++y) {
    std::uint8_t* row = Bitmap->ScanLine(y);
    const std::size_t from = r * static_cast<std::size_t>(y);
    const std::size_t have = from < SampleData.size() ? std::min(r, SampleData.size() - from) : 0;
    if (have) std::memcpy(row, SampleData.data() + from, have);
    if (invert)
      for (std::size_t i = 0; i < r; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
  }
  DecodeText = "[ 0 1 ]";
}

void TPDFImageDecoder::ConvertTrueColor() {
  const std::string& cs = ColorSpaceName;
  int n = 1;
  if (cs == "Lab" || cs == "DeviceRGB") n = 3;
  else if (cs == "DeviceCMYK") n = 4;
  else if (cs == "DeviceN") n = DeviceNSpace ? std::clamp(DeviceNSpace->ColorantCount, 1, kMaxDeviceNComponents) : 1;
  std::size_t rowBytes = 0;
  if (!TrueColorSize(n, rowBytes)) {
    // Beyond the image-size cap (or without a size): left undecoded.
    Decoded = false;
    Bitmap.reset();
    return;
  }
  SamplesShort = SampleData.size() < rowBytes * static_cast<std::size_t>(Height);
  SampleData.resize(rowBytes * static_cast<std::size_t>(Height), '\0');
  Bitmap = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf24bit);
  const int bits = BitsPerComponent;
  const bool scaledBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
  const bool indexBits = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  const bool gray = cs == "DeviceGray" || cs == "Separation" || MaskKind == kStencil;

  // An Indexed colour key becomes a mask picture: keyed table entries are transparent.
  const bool keyed = cs == "Indexed" && MaskKind == kColorKey &&
                     (BaseColorSpaceName == "DeviceRGB" || BaseColorSpaceName == "Lab" || BaseColorSpaceName == "DeviceGray");
  if (cs == "Indexed" && MaskKind == kColorKey && ColorKey.size() < 2) MaskKind = kNoMask;  // no usable range
  const bool makeMask = keyed && MaskKind == kColorKey;
  if (makeMask) {
    MaskBitmap = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf8bit);
    for (int y = 0; y < Height; ++y) std::memset(MaskBitmap->ScanLine(y), 255, static_cast<std::size_t>(Width));
  }

  try {
    std::vector<std::uint32_t> palette;  // Indexed colours by sample value
    if (cs == "Indexed" && indexBits) palette = IndexedPalette(bits);
    // Scaled samples through /Decode: a stencil's says only which samples paint.
    const std::vector<SampleMap> maps =
        MaskKind == kStencil ? std::vector<SampleMap>{StartsWith(DecodeText, "[ 1 0") ? IdentityMap() : ReversedMap()}
        : gray              ? std::vector<SampleMap>{GrayMap()}
                            : SampleMaps(static_cast<std::size_t>(n));
    std::vector<double> tints(static_cast<std::size_t>(n));
    std::unordered_map<std::uint64_t, std::uint32_t> deviceNColors;
    for (int y = 0; y < Height; ++y) {
      // A tint transform may run a long function for each pixel.
      TWorkCancellation::Check();
      const SampleReader in(reinterpret_cast<const std::uint8_t*>(SampleData.data()) + rowBytes * static_cast<std::size_t>(y), bits);
      std::uint8_t* out = Bitmap->ScanLine(y);
      // Sample k, of component c, decoded.
      const auto sample = [&](std::size_t k, std::size_t c) {
        const std::uint8_t v = in.Scaled(k);
        return maps.empty() ? v : maps[c][v];
      };
      if (gray && scaledBits) {
        for (int x = 0; x < Width; ++x, out += 3) out[0] = out[1] = out[2] = sample(static_cast<std::size_t>(x), 0);
      } else if ((cs == "DeviceRGB" || cs == "Lab") && scaledBits) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(Width); ++x, out += 3) {
          out[2] = sample(3 * x, 0);
          out[1] = sample(3 * x + 1, 1);
          out[0] = sample(3 * x + 2, 2);
        }
      } else if (cs == "DeviceN" && DeviceNSpace && indexBits) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(Width); ++x, out += 3) {
          // Tint transforms are slow and images repeat their colours: each distinct pixel of up
          // to eight colorants is converted once.
          std::uint64_t key = 0;
          for (int c = 0; c < n; ++c) {
            const std::uint8_t v = sample(x * static_cast<std::size_t>(n) + static_cast<std::size_t>(c), static_cast<std::size_t>(c));
            tints[static_cast<std::size_t>(c)] = v / 255.0;
            key = key << 8 | v;
          }
          if (n <= 8) {
            if (auto known = deviceNColors.find(key); known != deviceNColors.end()) {
              PutColor(out, known->second);
              continue;
            }
          }
          DeviceNSpace->ConvertTints(tints);
          PutColor(out, DeviceNSpace->Color);
          if (n <= 8 && deviceNColors.size() < kMaxCachedColors) deviceNColors.emplace(key, DeviceNSpace->Color);
        }
      } else if (cs == "Indexed" && indexBits) {
        std::uint8_t* mask = makeMask ? MaskBitmap->ScanLine(y) : nullptr;
        for (int x = 0; x < Width; ++x, out += 3) {
          const std::uint32_t index = in.Index(static_cast<std::size_t>(x));
          PutColor(out, palette[index]);
          if (mask) {
            const std::int64_t i = std::min<std::int64_t>(index, HiVal);
            if (ColorKey[0] <= static_cast<double>(i) && static_cast<double>(i) <= ColorKey[1]) mask[x] = 0;
          }
        }
      } else if (cs == "DeviceCMYK" && indexBits) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(Width); ++x, out += 3)
          PutColor(out, CMYKColor(*colorManager_, sample(4 * x, 0) / 255.0, sample(4 * x + 1, 1) / 255.0,
                                  sample(4 * x + 2, 2) / 255.0, sample(4 * x + 3, 3) / 255.0));
      } else {
        break;  // a family or depth without a conversion leaves the pixels unwritten
      }
    }
  } catch (...) {
    // A failing tint transform ends the conversion; the rows done so far stay.
  }
  if (cs == "DeviceGray" || cs == "DeviceRGB" || cs == "DeviceCMYK") DecodeColorKey(static_cast<std::size_t>(n));
  if (gray) DecodeText = "[ 0 1 ]";
  else if (cs == "DeviceRGB" || cs == "Lab") DecodeText = "[ 0 1 0 1 0 1 ]";
  if (makeMask) {
    MaskBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    MaskKind = kMaskPicture;
  }
  if (!ICCProfile.empty() && cs == "DeviceRGB") ApplyICCProfile();
  if (cs == "Lab" || (cs == "Indexed" && BaseColorSpaceName == "Lab")) MapLab();
  else if (cs == "Separation") MapSeparation();
}

void TPDFImageDecoder::EncodeStencil(bool swap) {
  Bitmap->SetPixelFormat(TPixelFormat::pf1bit);
  auto stream = std::make_unique<MemoryStream>();
  // A stencil is drawn from this file only: a scan's megabytes are better compressed quickly.
  if (!SaveTwoColorPNG(*Bitmap, *stream, true)) return;
  if (swap) PatchPalette(*stream, "Swap", 0, SavedPalette);
  EncodedStream = std::move(stream);
  Bitmap.reset();
}

void TPDFImageDecoder::HandOffPNG() {
  SampleData.clear();
  SampleData.shrink_to_fit();
  auto stream = std::make_unique<MemoryStream>();
  if (!TPNGWriter(*Bitmap).SaveToStream(*stream)) return;
  EncodedStream = std::move(stream);
  Bitmap.reset();
}

void TPDFImageDecoder::ApplyICCProfile() {
  if (!Bitmap || Bitmap->Empty()) return;
  TPNGWriter writer(*Bitmap);
  writer.SetICCProfile(ICCProfile);
  ICCProfile.clear();
  // A picture the canvas cannot hold keeps its device colours, without encoding it first.
  if (Bitmap->Width() > kMaxSurfaceSide || Bitmap->Height() > kMaxSurfaceSide) return;
  MemoryStream png;
  if (!writer.SaveToStream(png)) return;
  DrawStreamToBitmap(png.Data(), *Bitmap, GDIPlusSettings);
}

void TPDFImageDecoder::MapLab() {
  if (!Bitmap || Bitmap->PixelFormat() != TPixelFormat::pf24bit) return;
  TPDFLabColorSpace defaults;
  const TPDFLabColorSpace& space = LabSpace ? *LabSpace : defaults;
  std::array<double, 256> l{}, a{}, b{};
  for (int v = 0; v < 256; ++v) {
    l[static_cast<std::size_t>(v)] = v * 100.0 / 255.0;
    a[static_cast<std::size_t>(v)] = space.DecodeA(v, 255);
    b[static_cast<std::size_t>(v)] = space.DecodeB(v, 255);
  }
  // Lets the manager take the space's white point and ranges.
  LabToColor(space, 0, 0, 0, *colorManager_);
  ForEachPixel(*Bitmap, [&](std::uint8_t* p) {
    double r = 0, g = 0, bl = 0;
    colorManager_->LabToRGB(l[p[2]], a[p[1]], b[p[0]], r, g, bl);
    p[2] = ByteOf(r);
    p[1] = ByteOf(g);
    p[0] = ByteOf(bl);
  });
}

void TPDFImageDecoder::MapSeparation() {
  if (!Bitmap || Bitmap->PixelFormat() != TPixelFormat::pf24bit || !SeparationSpace) return;
  std::array<std::uint32_t, 256> colors{};
  for (int v = 0; v < 256; ++v) {
    SeparationSpace->ConvertTint(v / 255.0);
    colors[static_cast<std::size_t>(v)] = SeparationSpace->Color;
  }
  ForEachPixel(*Bitmap, [&](std::uint8_t* p) { PutColor(p, colors[p[0]]); });
}

void TPDFImageDecoder::MapDeviceN() {
  if (!Bitmap || Bitmap->PixelFormat() != TPixelFormat::pf24bit || !DeviceNSpace) return;
  std::vector<double> tints(static_cast<std::size_t>(std::clamp(DeviceNSpace->ColorantCount, 1, kMaxDeviceNComponents)), 0.0);
  std::array<std::uint32_t, 256> colors{};
  for (int v = 0; v < 256; ++v) {
    tints[0] = v / 255.0;
    DeviceNSpace->ConvertTints(tints);
    colors[static_cast<std::size_t>(v)] = DeviceNSpace->Color;
  }
  ForEachPixel(*Bitmap, [&](std::uint8_t* p) { PutColor(p, colors[p[0]]); });
}

void TPDFImageDecoder::MapIndexed() {
  // An 8-bit picture of table indexes becomes the table's colours.
  TBitmap mapped(Bitmap->Width(), Bitmap->Height(), TPixelFormat::pf24bit);
  std::array<std::uint32_t, 256> colors{};
  for (int v = 0; v < 256; ++v) colors[static_cast<std::size_t>(v)] = IndexedColor(v);
  for (int y = 0; y < mapped.Height(); ++y) {
    const std::uint8_t* in = Bitmap->ScanLine(y);
    std::uint8_t* out = mapped.ScanLine(y);
    for (int x = 0; x < mapped.Width(); ++x, out += 3) PutColor(out, colors[in[x]]);
  }
  *Bitmap = std::move(mapped);
  if (BaseColorSpaceName == "Lab") MapLab();
}

namespace {

// Components of a JPEG picture whose /Decode is applied to its decoded pixels; 0 for families
// that take it elsewhere or not at all.
std::size_t JpegDecodeComponents(const std::string& colorSpace) {
  // A DeviceN picture is drawn from its first component alone.
  if (colorSpace == "DeviceGray" || colorSpace == "Separation" || colorSpace == "DeviceN") return 1;
  if (colorSpace == "DeviceRGB" || colorSpace == "Lab") return 3;
  return 0;
}

}  // namespace

void TPDFImageDecoder::ApplyJpegDecode() {
  const std::size_t n = JpegDecodeComponents(ColorSpaceName);
  const std::vector<SampleMap> maps = SampleMaps(n);
  if (!Bitmap || Bitmap->PixelFormat() != TPixelFormat::pf24bit || maps.empty()) return;
  // Pixels are blue, green, red; a one-component picture is gray in all three.
  const auto& red = maps[0];
  const auto& green = n == 3 ? maps[1] : maps[0];
  const auto& blue = n == 3 ? maps[2] : maps[0];
  ForEachPixel(*Bitmap, [&](std::uint8_t* p) {
    p[0] = blue[p[0]];
    p[1] = green[p[1]];
    p[2] = red[p[2]];
  });
}

void TPDFImageDecoder::DecodeDCT() {
  Decoded = true;
  // The canvas draws the JPEG, so a picture it cannot hold stays undecoded.
  if (!ImageSizeAllowed(Width, Height) || Width > kMaxSurfaceSide || Height > kMaxSurfaceSide) {
    Decoded = false;
    Bitmap.reset();
    return;
  }
  try {
    if (SampleData.size() >= 3 && SampleData[0] == '\n' && SampleData[1] == '\xFF' && SampleData[2] == '\xD8')
      SampleData.erase(0, 1);
    // Reading the header first tells a damaged JPEG from a blank one, which the canvas cannot.
    TPDFJPEGImage jpeg;
    jpeg.SetColorManager(colorManager_);
    MemoryStream in(SampleData);
    TWorkCancellation::Check();
    jpeg.LoadFromStream(in);
    TWorkCancellation::Check();
    if (DrawsJpegAsItIs(jpeg)) {
      jpegKept_ = true;
      Bitmap.reset();
      return;
    }
    Bitmap = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf24bit);
    std::string source = SampleData;
    if (ColorSpaceName == "DeviceCMYK") {
      // CMYK samples are read as stored and mapped by /Decode before they are converted: an
      // Adobe file's inverted samples come with [1 0 1 0 1 0 1 0].
      jpeg.CMYKSampleMaps = SampleMaps(4);
      jpeg.DecodeStoredCMYK();
      TBitmap picture;
      jpeg.AssignTo(picture);
      MemoryStream bmp;
      picture.SaveToStream(bmp);
      source = bmp.Data();
    }
    TWorkCancellation::Check();
    if (!DrawStreamToBitmap(source, *Bitmap, GDIPlusSettings)) return;
    ApplyJpegDecode();
    if (ColorSpaceName == "DeviceGray" || ColorSpaceName == "DeviceRGB" || ColorSpaceName == "DeviceCMYK")
      DecodeColorKey(ColorSpaceName == "DeviceGray" ? 1 : ColorSpaceName == "DeviceRGB" ? 3 : 4);
    if (ColorSpaceName == "Lab") MapLab();
    else if (ColorSpaceName == "Separation") MapSeparation();
    else if (ColorSpaceName == "DeviceN") MapDeviceN();
    if (!ICCProfile.empty()) ApplyICCProfile();
  } catch (...) {
    // A JPEG the codec refuses leaves the image undecoded; the page goes on.
    Decoded = false;
    Bitmap.reset();
  }
}

bool TPDFImageDecoder::DrawsJpegAsItIs(const TPDFJPEGImage& jpeg) const {
  // Pictures that are converted, masked, copied out or mapped by /Decode need the decoded
  // pixels; CMYK ones go through the colour manager.
  const TJPEGData* data = jpeg.JPEGData();
  const bool decodes = !SampleMaps(JpegDecodeComponents(ColorSpaceName)).empty();
  return data && !MaskOnly && !KeepWholePicture && MaskKind == kNoMask && !decodes &&
         (ColorSpaceName == "DeviceGray" || ColorSpaceName == "DeviceRGB") && (data->Components == 1 || data->Components == 3);
}

void TPDFImageDecoder::SetTwoColorPalette(TBitmap& bitmap, bool exchange) const {
  TwoColors(exchange, bitmap.Palette()[0], bitmap.Palette()[1]);
}

bool TPDFImageDecoder::TwoColorsDecodeGray() const {
  return ColorSpaceName == "DeviceGray" && MaskKind != kStencil && !MaskOnly;
}

void TPDFImageDecoder::TwoColors(bool exchange, TPaletteEntry& zeroColor, TPaletteEntry& oneColor) const {
  // One is the colour of set bits (black in the codecs' output, the sample 0).
  TPaletteEntry zero{255, 255, 255, 0}, one{0, 0, 0, 0};
  if (TwoColorsDecodeGray()) {
    const SampleMap gray = GrayMap();
    zero = GrayEntry(gray[255]);
    one = GrayEntry(gray[0]);
  } else if (ColorSpaceName == "Indexed" && BaseColorSpaceName == "DeviceRGB" && HiVal > 0 && LookupTable.size() >= 6) {
    const auto entry = [&](std::size_t i) {
      return TPaletteEntry{static_cast<std::uint8_t>(LookupTable[3 * i + 2]), static_cast<std::uint8_t>(LookupTable[3 * i + 1]),
                           static_cast<std::uint8_t>(LookupTable[3 * i]), 0};
    };
    zero = entry(1);
    one = entry(0);
  }
  if (exchange) std::swap(zero, one);
  zeroColor = zero;
  oneColor = one;
}

namespace {

// A fax decoder for /K: Group 3 two-dimensional data pads before its end-of-line codes; the
// others align rows.
TODRCCITTDecoder FaxDecoder(int width, int height, std::int32_t k, bool byteAlign) {
  return TODRCCITTDecoder(width, k > 0 && byteAlign, k <= 0 && byteAlign, 1, height);
}

TCCITTMode FaxMode(std::int32_t k) {
  return k < 0 ? TCCITTMode::Group4 : k == 0 ? TCCITTMode::Group31D : TCCITTMode::Group32D;
}

}  // namespace

void TPDFImageDecoder::DecodeCCITT(const TOndaraStringList& parms) {
  Decoded = true;
  const std::int32_t k = ODRStrToIntDef(parms.GetValue("K"), 0);
  const bool byteAlign = parms.GetValue("EncodedByteAlign") == "true";
  bool invert = parms.GetValue("BlackIs1") == "true";
  if (!MaskOnly && !TwoColorsDecodeGray() && StartsWith(DecodeText, "[ 1 0")) invert = !invert;
  if (!ImageSizeAllowed(Width, Height)) {
    Decoded = false;
    Bitmap.reset();
    return;
  }
  if (!MaskOnly && !KeepWholePicture && (MaskKind == kNoMask || MaskKind == kStencil)) {
    // Drawn as it is: decoded row by row at each draw instead of being held whole. Only
    // Group 3 two-dimensional damage drops the picture, so only that data is tried now.
    if (k > 0) {
      try {
        FaxDecoder(Width, Height, k, byteAlign)
            .DecodeRows(FaxMode(k), TCCITTByteArray(SampleData.begin(), SampleData.end()), [](const std::uint8_t*) {});
      } catch (...) {
        Decoded = false;
        Bitmap.reset();
        return;
      }
    }
    faxRows_.Kept = true;
    faxRows_.K = k;
    faxRows_.ByteAlign = byteAlign;
    TwoColors(invert, faxRows_.Colors[0], faxRows_.Colors[1]);
    // A stencil's palette is swapped, as for its PNG file below.
    if (MaskKind == kStencil) std::swap(faxRows_.Colors[0], faxRows_.Colors[1]);
    Bitmap.reset();
    return;
  }
  const std::size_t r = (static_cast<std::size_t>(Width) + 7) / 8;
  TCCITTByteArray output(r * static_cast<std::size_t>(Height), 0);
  try {
    const TCCITTByteArray coded(SampleData.begin(), SampleData.end());
    SampleData.clear();
    TODRCCITTDecoder decoder = FaxDecoder(Width, Height, k, byteAlign);
    if (k < 0) decoder.DecodeG4(output, coded);
    else if (k == 0) decoder.DecodeG31D(output, coded);
    else decoder.DecodeG32D(output, coded);
  } catch (...) {
    // Damaged fax data leaves the image undecoded; the page goes on.
    Decoded = false;
    Bitmap.reset();
    return;
  }
  Bitmap = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf1bit);
  SetTwoColorPalette(*Bitmap, invert);
  for (int y = 0; y < Height; ++y) std::memcpy(Bitmap->ScanLine(y), output.data() + r * static_cast<std::size_t>(y), r);
  if (MaskKind == kStencil && !MaskOnly) EncodeStencil(true);
}

void TPDFImageDecoder::DecodeJBIG2(const std::string& globals) {
  Decoded = false;
  TODRJBIG2Decoder decoder;
  decoder.Packed = true;
  try {
    if (!decoder.Decode(SampleData, globals)) return;
  } catch (...) {
    return;  // broken JBIG2 data: the image stays undecoded
  }
  if (!ImageSizeAllowed(decoder.Width, decoder.Height)) return;
  Decoded = true;
  const bool inverted = StartsWith(DecodeText, "[ 1 0");
  const bool exchange = inverted && !TwoColorsDecodeGray();
  const std::size_t rowBytes = (static_cast<std::size_t>(decoder.Width) + 7) / 8;
  if (!MaskOnly && !KeepWholePicture && (MaskKind == kNoMask || MaskKind == kStencil) && decoder.Width == Width &&
      decoder.Height == Height) {
    // Drawn as it is, the page is kept as the one-bit rows it decoded to, as a fax picture is.
    Bitmap.reset();
    faxRows_.Kept = faxRows_.Decoded = true;
    faxRows_.Rows = std::move(decoder.PackedRows);
    TwoColors(exchange, faxRows_.Colors[0], faxRows_.Colors[1]);
    // A stencil's palette is swapped, as for its PNG file below.
    if (MaskKind == kStencil) std::swap(faxRows_.Colors[0], faxRows_.Colors[1]);
    SampleData.clear();
    SampleData.shrink_to_fit();
    return;
  }
  Bitmap = std::make_unique<TBitmap>(decoder.Width, decoder.Height, TPixelFormat::pf1bit);
  SetTwoColorPalette(*Bitmap, exchange);
  // A mask's inverted rows are complemented; the bits beyond the width stay clear.
  const std::uint8_t flip = MaskOnly && inverted ? 0xFF : 0;
  const std::uint8_t lastByte = static_cast<std::uint8_t>(0xFF00u >> ((decoder.Width - 1) % 8 + 1));
  for (int y = 0; y < decoder.Height; ++y) {
    std::uint8_t* out = Bitmap->ScanLine(y);
    const std::uint8_t* row = decoder.PackedRows.data() + rowBytes * static_cast<std::size_t>(y);
    for (std::size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<std::uint8_t>(row[i] ^ flip);
    out[rowBytes - 1] &= lastByte;
  }
  if (MaskKind == kStencil && !MaskOnly) EncodeStencil(true);
}

void TPDFImageDecoder::DecodeJPX() {
  // Without a colour space the image's own header decides; CMYK must still be converted.
  const bool cmyk = ColorSpaceName == "DeviceCMYK" || (ColorSpaceName.empty() && JP2HeaderSaysCMYK(SampleData));
  TJpeg2000Bitmap picture;
  try {
    // The decoder takes the data over rather than a copy: a large picture's copy alone would
    // keep a page called off waiting.
    picture.LoadFromData(std::move(SampleData));
  } catch (...) {
    SampleData.clear();
    return;  // the image stays undecoded
  }
  SampleData.clear();
  Bitmap = std::make_unique<TBitmap>(std::move(static_cast<TBitmap&>(picture)));
  if (cmyk && Bitmap->PixelFormat() == TPixelFormat::pf32bit) {
    for (int y = 0; y < Bitmap->Height(); ++y) {
      TWorkCancellation::Check();
      std::uint8_t* p = Bitmap->ScanLine(y);
      for (int x = 0; x < Bitmap->Width(); ++x, p += 4) {
        const std::uint32_t color = CMYKColor(*colorManager_, p[3] / 255.0, p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
        p[0] = static_cast<std::uint8_t>(color >> 16);
        p[1] = static_cast<std::uint8_t>(color >> 8);
        p[2] = static_cast<std::uint8_t>(color);
        p[3] = 255;
      }
    }
  }
  const bool mappedBase = BaseColorSpaceName == "DeviceCMYK" || BaseColorSpaceName == "DeviceRGB" ||
                          BaseColorSpaceName == "DeviceGray" || BaseColorSpaceName == "Lab";
  if (ColorSpaceName == "Indexed" && mappedBase && (BitsPerComponent == 8 || BitsPerComponent == 0) &&
      Bitmap->PixelFormat() == TPixelFormat::pf8bit)
    MapIndexed();
  Bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  Decoded = true;
}

namespace {

// Pixels of one side of a picture drawn through points (upper-left, upper-right, lower-left):
// the length of the edge from the first point to other, rounded up, at least 1.
int DrawnSide(const double points[6], int other) {
  const double length = std::hypot(points[other] - points[0], points[other + 1] - points[1]);
  if (!(length < kMaxSurfaceSide)) return kMaxSurfaceSide;
  return std::max(1, static_cast<int>(std::ceil(length)));
}

}  // namespace

void TPDFImageDecoder::FitPictureAndMask(const double points[6]) {
  const TBitmap& picture = unfittedPicture_ ? *unfittedPicture_ : *Bitmap;
  const TBitmap& mask = unfittedMask_ ? *unfittedMask_ : *MaskBitmap;
  const int pictureWidth = picture.Width(), pictureHeight = picture.Height();
  const int maskWidth = mask.Width(), maskHeight = mask.Height();
  if (maskWidth <= pictureWidth && maskHeight <= pictureHeight) {
    // The mask is brought to its picture's size, once.
    if (pictureAndMaskFitted_) return;
    pictureAndMaskFitted_ = true;
    if (maskWidth != pictureWidth || maskHeight != pictureHeight)
      ScaleBitmap(*MaskBitmap, pictureWidth, pictureHeight, GDIPlusSettings);
    return;
  }
  // A mask larger than its picture on a side: both are brought to the larger of each side, but
  // to no more than they are drawn at, so that a fine mask over a small picture, or a tall one
  // over a wide picture, costs what the drawing shows and never the product of the larger
  // sides. The pictures as decoded are kept while the two are smaller than that, so that a
  // larger drawing later fits them again.
  const int fullWidth = std::max(pictureWidth, maskWidth), fullHeight = std::max(pictureHeight, maskHeight);
  int width = std::min(DrawnSide(points, 2), fullWidth), height = std::min(DrawnSide(points, 4), fullHeight);
  if (pictureAndMaskFitted_) {
    if (Bitmap->Width() >= width && Bitmap->Height() >= height) return;
    width = std::max(width, Bitmap->Width());
    height = std::max(height, Bitmap->Height());
  }
  pictureAndMaskFitted_ = true;
  auto fittedPicture = std::make_unique<TBitmap>(FittedBitmap(picture, width, height, GDIPlusSettings));
  auto fittedMask = std::make_unique<TBitmap>(FittedBitmap(mask, width, height, GDIPlusSettings));
  if (width == fullWidth && height == fullHeight) {
    unfittedPicture_.reset();
    unfittedMask_.reset();
  } else if (!unfittedPicture_) {
    unfittedPicture_ = std::move(Bitmap);
    unfittedMask_ = std::move(MaskBitmap);
  }
  Bitmap = std::move(fittedPicture);
  MaskBitmap = std::move(fittedMask);
}

bool TPDFImageDecoder::InvertsMask() const {
  return (MaskKind == kStencil || MaskKind == kMaskPicture || MaskKind == kSoftMask) && StartsWith(MaskDecodeText, "[ 1 0");
}

bool TPDFImageDecoder::DrawMaskedRows(TPDFPintoro& canvas, const double points[6]) {
  FitPictureAndMask(points);
  // The mask's blue byte is the alpha; other pictures, and pictures the scaling could not bring
  // to one size, go through a PNG file.
  MaskBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  if (Bitmap->PixelFormat() != TPixelFormat::pf24bit || Bitmap->Width() != MaskBitmap->Width() ||
      Bitmap->Height() != MaskBitmap->Height())
    return false;
  TPDFBitRows picture;
  picture.Width = Bitmap->Width();
  picture.Height = Bitmap->Height();
  picture.BitsPerPixel = 32;
  const std::uint8_t flip = InvertsMask() ? 255 : 0;
  picture.ReadRows = [this, flip](const std::function<void(const std::uint8_t*)>& sink) {
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(Bitmap->Width()));
    for (int y = 0; y < Bitmap->Height(); ++y) {
      const std::uint8_t* in = Bitmap->ScanLine(y);
      const std::uint8_t* mask = MaskBitmap->ScanLine(y);
      std::uint8_t* out = pixels.data();
      for (int x = 0; x < Bitmap->Width(); ++x, in += 3, mask += 3, out += 4) {
        const unsigned alpha = static_cast<std::uint8_t>(mask[0] ^ flip);
        // Premultiplied, rounded to the nearest.
        for (int c = 0; c < 3; ++c) out[c] = alpha == 255 ? in[c] : static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
        out[3] = static_cast<std::uint8_t>(alpha);
      }
      sink(pixels.data());
    }
    return true;
  };
  canvas.DrawBitRows(picture, points);
  return true;
}

void TPDFImageDecoder::BuildEncodedStream(const double points[6]) {
  auto stream = std::make_unique<MemoryStream>();
  if (MaskBitmap && Bitmap) {
    FitPictureAndMask(points);
    TPNGWriter writer(*Bitmap);
    writer.SetAlpha(*MaskBitmap, InvertsMask());
    if (!writer.SaveToStream(*stream)) return;
  } else if (Bitmap) {
    // Handed over whole: a scan's rows are not copied once more into the stream.
    stream = std::make_unique<MemoryStream>(Bitmap->FileBytes());
  } else {
    return;
  }
  EncodedStream = std::move(stream);
}

void TPDFImageDecoder::DrawColorKeyed(TPDFPintoro& canvas, const double points[6]) {
  const std::string_view data = EncodedStream->Data();
  // Key numbers are samples, decoded as the pixels are (DecodeColorKey): they scale by the
  // largest sample of the image's depth.
  const int bits = BitsPerComponent >= 1 && BitsPerComponent <= 16 ? BitsPerComponent : 8;
  const double scale = static_cast<double>((1u << bits) - 1);
  const std::size_t count = ColorKey.size();
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  const auto key = [&](std::size_t i) { return std::clamp(ColorKey[i] / scale, 0.0, 1.0); };
  if (ColorSpaceName == "DeviceCMYK" && count == 8) {
    double c[2][4];
    for (int i = 0; i < 4; ++i)
      for (int e = 0; e < 2; ++e) c[e][i] = key(static_cast<std::size_t>(2 * i + e));
    double rgb[2][3];
    for (int e = 0; e < 2; ++e) colorManager_->CMYKToRGB(c[e][0], c[e][1], c[e][2], c[e][3], rgb[e][0], rgb[e][1], rgb[e][2]);
    // More ink is darker, so the converted ends of the range may swap per channel.
    for (int ch = 0; ch < 3; ++ch) {
      low[ch] = std::min(rgb[0][ch], rgb[1][ch]);
      high[ch] = std::max(rgb[0][ch], rgb[1][ch]);
    }
  } else if (ColorSpaceName == "DeviceRGB" && count == 6) {
    for (int ch = 0; ch < 3; ++ch) {
      low[ch] = key(static_cast<std::size_t>(2 * ch));
      high[ch] = key(static_cast<std::size_t>(2 * ch + 1));
    }
  } else if (ColorSpaceName == "DeviceGray" && count == 2) {
    for (int ch = 0; ch < 3; ++ch) {
      low[ch] = key(0);
      high[ch] = key(1);
    }
  } else {
    // A key the drawing cannot express in colours: the image is drawn without it.
    canvas.DrawImageStreamMatrix(data, points);
    return;
  }
  const auto pack = [](const double v[3]) {
    return static_cast<std::uint32_t>(ByteOf(v[0])) | ByteOf(v[1]) << 8 | static_cast<std::uint32_t>(ByteOf(v[2])) << 16;
  };
  const int w = Bitmap ? Bitmap->Width() : Width, h = Bitmap ? Bitmap->Height() : Height;
  canvas.DrawImageStreamColorKey(data, pack(low), pack(high), w, h, points);
}

void TPDFImageDecoder::DrawFaxRows(TPDFPintoro& canvas, const double points[6], std::uint32_t fillColor) {
  TPDFBitRows picture;
  picture.Width = Width;
  picture.Height = Height;
  for (int i = 0; i < 2; ++i) {
    const TPaletteEntry& c = faxRows_.Colors[i];
    picture.Colors[i] = static_cast<std::uint32_t>(c.Red) | c.Green << 8 | static_cast<std::uint32_t>(c.Blue) << 16;
  }
  if (MaskKind == kStencil) {
    // The non-black colour is painted in the fill colour, the other one not at all.
    const TPaletteEntry& first = faxRows_.Colors[0];
    const int painted = first.Red == 0 && first.Green == 0 && first.Blue == 0 ? 1 : 0;
    picture.Colors[painted] = fillColor;
    picture.Opaque[1 - painted] = false;
  }
  const std::size_t rowBytes = (static_cast<std::size_t>(Width) + 7) / 8;
  FaxRows& fax = faxRows_;
  if (fax.Raw) {
    picture.ReadRows = [this, rowBytes](const std::function<void(const std::uint8_t*)>& sink) {
      // Bytes beyond the samples count as zero.
      std::vector<std::uint8_t> cut(rowBytes, 0);
      for (std::size_t y = 0, from = 0; y < static_cast<std::size_t>(Height); ++y, from += rowBytes) {
        if (from + rowBytes <= SampleData.size()) {
          sink(reinterpret_cast<const std::uint8_t*>(SampleData.data()) + from);
        } else {
          std::fill(cut.begin(), cut.end(), 0);
          if (from < SampleData.size()) std::memcpy(cut.data(), SampleData.data() + from, SampleData.size() - from);
          sink(cut.data());
        }
      }
      return true;
    };
  } else if (fax.Decoded) {
    picture.ReadRows = [&fax, rowBytes, height = Height](const std::function<void(const std::uint8_t*)>& sink) {
      if (fax.AllZero) return false;
      const std::vector<std::uint8_t> blank(rowBytes, 0);
      for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        sink((y + 1) * rowBytes <= fax.Rows.size() ? fax.Rows.data() + y * rowBytes : blank.data());
      return true;
    };
  } else {
    picture.ReadRows = [this, &fax, rowBytes](const std::function<void(const std::uint8_t*)>& sink) {
      std::vector<std::uint8_t> rows;
      rows.reserve(rowBytes * static_cast<std::size_t>(Height));
      const bool whole = FaxDecoder(Width, Height, fax.K, fax.ByteAlign)
                             .DecodeRows(FaxMode(fax.K), TCCITTByteArray(SampleData.begin(), SampleData.end()),
                                         [&](const std::uint8_t* row) {
                                           rows.insert(rows.end(), row, row + rowBytes);
                                           sink(row);
                                         });
      ++DrawDecodes;
      DrawDecodeWidth = Width;
      DrawDecodeHeight = Height;
      // The picture is kept decoded instead of coded: later draws of it read the rows.
      fax.Rows = std::move(rows);
      fax.AllZero = !whole;
      fax.Decoded = true;
      SampleData.clear();
      SampleData.shrink_to_fit();
      return whole;
    };
  }
  canvas.DrawBitRows(picture, points);
}

void TPDFImageDecoder::DrawToCanvas(TPDFPintoro& canvas, const double matrix[6], std::uint32_t fillColor) {
  if (!Decoded) return;
  try {
    const auto at = [&](double x, double y, double* out) {
      out[0] = matrix[0] * x + matrix[2] * y + matrix[4];
      out[1] = matrix[1] * x + matrix[3] * y + matrix[5];
    };
    double points[6];
    at(0, 1, points);
    at(1, 1, points + 2);
    at(0, 0, points + 4);
    // Rules drawn as one-sample masks are often thinner than a pixel: like strokes, they cover
    // whole pixels rather than fade.
    if (MaskKind == kStencil) CoverWholePixels(points);
    if (faxRows_.Kept) {
      DrawFaxRows(canvas, points, fillColor);
      return;
    }
    if (sampleRows_.Kept) {
      DrawSampleRows(canvas, points);
      return;
    }
    if (jpegKept_) {
      int decoded[2];
      canvas.DrawJpegStream(SampleData, ICCProfile, points, decoded);
      if (decoded[0] > 0) ++DrawDecodes, DrawDecodeWidth = decoded[0], DrawDecodeHeight = decoded[1];
      return;
    }
    // A picture merged with its mask is drawn from the two, never encoded.
    if (!EncodedStream && Bitmap && MaskBitmap && (MaskKind == kMaskPicture || MaskKind == kSoftMask) &&
        DrawMaskedRows(canvas, points))
      return;
    if (!EncodedStream) BuildEncodedStream(points);
    if (!EncodedStream) return;
    EncodedStream->SetPosition(0);
    if (MaskKind == kColorKey) {
      DrawColorKeyed(canvas, points);
    } else if (MaskKind == kStencil) {
      PatchPalette(*EncodedStream, "SetTrans", fillColor, SavedPalette);
      canvas.DrawImageStreamMatrix(EncodedStream->Data(), points);
      PatchPalette(*EncodedStream, "Reset", 0, SavedPalette);
    } else {
      canvas.DrawImageStreamMatrix(EncodedStream->Data(), points);
    }
  } catch (...) {
    // A picture that cannot be drawn is left out.
  }
}

}  // namespace orvane::pdf
