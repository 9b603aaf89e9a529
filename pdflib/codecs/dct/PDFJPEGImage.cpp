#include "pdflib/codecs/dct/PDFJPEGImage.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jerror.h>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/dct/JpegLibraryObject.h"
#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return and must not unwind
// C++ frames through the library's C frames: it longjmps back to the entry point, which then
// throws. Warnings and trace messages are dropped.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}
void ResetErrors(j_common_ptr info) {
  info->err->num_warnings = 0;
  info->err->msg_code = 0;
}

void InstallErrorManager(ErrorManager& error, jpeg_common_struct& info) {
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  error.pub.emit_message = IgnoreMessage;
  error.pub.output_message = IgnoreOutput;
  error.pub.reset_error_mgr = ResetErrors;
  error.message[0] = '\0';
}

// Progress: at most every 500 ms, and only when the percentage changed.
struct Progress {
  jpeg_progress_mgr pub;
  const std::function<void(TProgressStage, int, int)>* callback;
  std::chrono::steady_clock::time_point last;
  int percent;
  const JDIMENSION* rows;
};

void ReportProgress(j_common_ptr info) {
  // libjpeg asks between rows of blocks, also while it reads all scans of a progressive
  // picture: a page called off leaves the library the way its errors do.
  if (TWorkCancellation::CalledOff()) std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
  auto* progress = reinterpret_cast<Progress*>(info->progress);
  if (!*progress->callback || progress->pub.pass_limit <= 0 || progress->pub.total_passes <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - progress->last < std::chrono::milliseconds(500)) return;
  progress->last = now;
  const double done = static_cast<double>(progress->pub.pass_counter) / static_cast<double>(progress->pub.pass_limit) +
                      progress->pub.completed_passes;
  const int percent = static_cast<int>(done * 100 / progress->pub.total_passes);
  if (percent == progress->percent) return;
  progress->percent = percent;
  try {
    (*progress->callback)(TProgressStage::psRunning, percent, progress->rows ? static_cast<int>(*progress->rows) : 0);
  } catch (...) {
    // Nothing may unwind through libjpeg.
  }
}

struct Header {
  int width = 0;
  int height = 0;
  int scaledWidth = 0;
  int scaledHeight = 0;
  bool grayscale = false;
  int components = 0;
  bool progressive = false;
};

struct DecodeSettings {
  int scale;
  bool smoothing;
  bool grayscale;
  bool eightBit;
  bool fast;
  const std::vector<TPaletteEntry>* palette;
  const std::function<void(TProgressStage, int, int)>* progress;
};

// Decodes data into bitmap: 8-bit with a palette, 24-bit blue-green-red, or 32-bit C, M, Y, K.
// With header, only reads what the header says (sizes at the settings' scale) and leaves bitmap
// alone. False with message when libjpeg fails or the picture is beyond the size limit.
bool DecodePixels(const std::string& data, const DecodeSettings& settings, TBitmap& bitmap, std::string& message,
                  Header* header = nullptr) {
  ErrorManager error;
  Progress progress{};
  std::vector<JSAMPROW> rows;
  JpegLibraryObject<jpeg_decompress_struct> decompressor;
  jpeg_decompress_struct& info = *decompressor;
  InstallErrorManager(error, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(error.jump)) {
    TWorkCancellation::Check();
    message = error.message;
    return false;
  }
  jpeg_create_decompress(&info);
  progress.pub.progress_monitor = ReportProgress;
  progress.callback = settings.progress;
  progress.percent = -1;
  progress.rows = &info.output_scanline;
  info.progress = &progress.pub;
  jpeg_save_markers(&info, JPEG_APP0 + 14, 256);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = 1u << std::min<int>(settings.scale, 3);
  info.do_block_smoothing = settings.smoothing ? TRUE : FALSE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else if (settings.grayscale || info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
  } else {
    info.out_color_space = JCS_EXT_BGR;
    if (settings.eightBit) {
      info.quantize_colors = TRUE;
      info.desired_number_of_colors = 236;
      if (!settings.palette->empty()) {
        const int entries = static_cast<int>(std::min<std::size_t>(settings.palette->size(), 256));
        info.colormap = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                  static_cast<JDIMENSION>(entries), 3);
        for (int i = 0; i < entries; ++i) {
          // The output colour space is blue-green-red, so the map's components are too.
          info.colormap[0][i] = (*settings.palette)[static_cast<std::size_t>(i)].Blue;
          info.colormap[1][i] = (*settings.palette)[static_cast<std::size_t>(i)].Green;
          info.colormap[2][i] = (*settings.palette)[static_cast<std::size_t>(i)].Red;
        }
        info.actual_number_of_colors = entries;
      }
    }
  }
  if (settings.fast) {
    info.dct_method = JDCT_IFAST;
    info.two_pass_quantize = FALSE;
    info.dither_mode = JDITHER_ORDERED;
  }
  jpeg_calc_output_dimensions(&info);
  if (header) {
    header->width = static_cast<int>(std::min<JDIMENSION>(info.image_width, 0x7FFFFFFF));
    header->height = static_cast<int>(std::min<JDIMENSION>(info.image_height, 0x7FFFFFFF));
    header->scaledWidth = static_cast<int>(std::min<JDIMENSION>(info.output_width, 0x7FFFFFFF));
    header->scaledHeight = static_cast<int>(std::min<JDIMENSION>(info.output_height, 0x7FFFFFFF));
    header->grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    header->components = info.num_components;
    header->progressive = jpeg_has_multiple_scans(&info);
    return true;
  }
  if (!ImageSizeAllowed(info.output_width, info.output_height)) {
    message = "JPEG picture too large";
    return false;
  }
  // Starting a progressive picture sets up all its blocks before the first progress report.
  if (TWorkCancellation::CalledOff()) std::longjmp(error.jump, 1);
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  const TPixelFormat format = cmyk ? TPixelFormat::pf32bit
                              : info.out_color_space == JCS_GRAYSCALE || info.quantize_colors ? TPixelFormat::pf8bit
                                                                                            : TPixelFormat::pf24bit;
  bitmap = TBitmap(width, height, format);
  if (info.quantize_colors) {
    std::vector<TPaletteEntry>& palette = bitmap.Palette();
    std::fill(palette.begin(), palette.end(), TPaletteEntry{});
    for (int i = 0; i < info.actual_number_of_colors && i < 256; ++i)
      palette[static_cast<std::size_t>(i)] = {info.colormap[0][i], info.colormap[1][i], info.colormap[2][i], 0};
  }
  rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = bitmap.ScanLine(y);
  while (info.output_scanline < info.output_height)
    jpeg_read_scanlines(&info, rows.data() + info.output_scanline, info.output_height - info.output_scanline);
  jpeg_finish_decompress(&info);
  return true;
}

// Reads the header of data; false with message when libjpeg refuses it.
bool ReadHeader(const std::string& data, int scale, Header& header, std::string& message) {
  static const std::vector<TPaletteEntry> kNoPalette;
  static const std::function<void(TProgressStage, int, int)> kNoProgress;
  const DecodeSettings settings{scale, true, false, false, false, &kNoPalette, &kNoProgress};
  TBitmap unused;
  return DecodePixels(data, settings, unused, message, &header);
}

// Where the encoder writes: a buffer of its own that grows by doubling and is freed on every way
// out, a longjmp from the library's error handler included. (libjpeg's memory destination frees
// its buffer when it grows and hands the new one back only when compression finishes, so after
// an error the caller would hold a freed buffer and lose the live one.) libjpeg sees only pub.
struct GrowingDestination {
  jpeg_destination_mgr pub{};
  unsigned char* data = nullptr;
  std::size_t capacity = 0;

  GrowingDestination() {
    pub.init_destination = Start;
    pub.empty_output_buffer = Grow;
    pub.term_destination = Finish;
  }
  ~GrowingDestination() { std::free(data); }
  GrowingDestination(const GrowingDestination&) = delete;
  GrowingDestination& operator=(const GrowingDestination&) = delete;

  // The bytes written so far.
  std::size_t Size() const { return capacity - pub.free_in_buffer; }

 private:
  static GrowingDestination& Of(j_compress_ptr info) { return *reinterpret_cast<GrowingDestination*>(info->dest); }
  static void Start(j_compress_ptr info) {
    GrowingDestination& self = Of(info);
    if (!self.data) Resize(info, 64 * 1024);
    self.pub.next_output_byte = self.data;
    self.pub.free_in_buffer = self.capacity;
  }
  // Called with the buffer full. A failed allocation leaves the buffer as it was, still owned here.
  static boolean Grow(j_compress_ptr info) {
    GrowingDestination& self = Of(info);
    const std::size_t used = self.capacity;
    if (used > SIZE_MAX / 2) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    Resize(info, used * 2);
    self.pub.next_output_byte = self.data + used;
    self.pub.free_in_buffer = self.capacity - used;
    return TRUE;
  }
  static void Finish(j_compress_ptr) {}
  static void Resize(j_compress_ptr info, std::size_t capacity) {
    GrowingDestination& self = Of(info);
    auto* grown = static_cast<unsigned char*>(std::realloc(self.data, capacity));
    if (!grown) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    self.data = grown;
    self.capacity = capacity;
  }
};

// Encodes height rows of width pixels, row y starting at pixels + y * stride, laid out as
// inColorSpace says; progress goes to callback when there is one. False with message when
// libjpeg fails.
bool EncodeRows(const std::uint8_t* pixels, int width, int height, std::size_t stride, J_COLOR_SPACE inColorSpace,
                int components, int quality, bool grayscale,
                const std::function<void(TProgressStage, int, int)>* callback, std::string& encoded,
                std::string& message) {
  ErrorManager error;
  Progress progress{};
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
  GrowingDestination destination;
  JpegLibraryObject<jpeg_compress_struct> compressor;
  jpeg_compress_struct& info = *compressor;
  InstallErrorManager(error, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(error.jump)) {
    TWorkCancellation::Check();
    message = error.message;
    return false;
  }
  jpeg_create_compress(&info);
  if (callback) {
    progress.pub.progress_monitor = ReportProgress;
    progress.callback = callback;
    progress.percent = -1;
    progress.rows = &info.next_scanline;
    info.progress = &progress.pub;
  }
  info.dest = &destination.pub;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = inColorSpace;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(y) * stride);
  while (info.next_scanline < info.image_height)
    jpeg_write_scanlines(&info, rows.data() + info.next_scanline, info.image_height - info.next_scanline);
  jpeg_finish_compress(&info);
  encoded.assign(reinterpret_cast<const char*>(destination.data), destination.Size());
  return true;
}

// Encodes a 24-bit blue-green-red bitmap; false with message when libjpeg fails.
bool EncodePixels(const TBitmap& bitmap, int quality, bool grayscale,
                  const std::function<void(TProgressStage, int, int)>* callback, std::string& encoded,
                  std::string& message) {
  const std::size_t stride = bitmap.Height() > 1 ? static_cast<std::size_t>(bitmap.ScanLine(1) - bitmap.ScanLine(0)) : 0;
  return EncodeRows(bitmap.Height() > 0 ? bitmap.ScanLine(0) : nullptr, bitmap.Width(), bitmap.Height(), stride,
                    JCS_EXT_BGR, 3, quality, grayscale, callback, encoded, message);
}

// A native 32-bit word 0x??RRGGBB lies in memory as B, G, R, unused on a little-endian machine
// and as unused, R, G, B on a big-endian one.
constexpr J_COLOR_SPACE kWordOrder = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Rows handed to libjpeg at a time: more than a row group of any sampling.
constexpr JDIMENSION kRowBatch = 16;

std::uint8_t ComponentByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : JPEGData_(std::make_shared<TJPEGData>()) {}

void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  JPEGData_ = source.JPEGData_;
  Bitmap_ = source.Bitmap_ ? std::make_unique<TBitmap>(*source.Bitmap_) : nullptr;
}

void TPDFJPEGImage::Assign(const TBitmap& bitmap) {
  JPEGData_ = std::make_shared<TJPEGData>();
  Bitmap_ = std::make_unique<TBitmap>(bitmap);
}

void EncodeXRGBWords(const std::uint8_t* pixels, int width, int height, std::size_t stride, int quality,
                     ByteStream& stream) {
  if (!pixels || width <= 0 || height <= 0) return;
  std::string encoded, message;
  if (!EncodeRows(pixels, width, height, stride, kWordOrder, 4, std::clamp(quality, 1, 100), false, nullptr, encoded,
                  message))
    throw EJPEGError(message);
  if (stream.Write(encoded.data(), encoded.size()) != encoded.size())
    throw EJPEGError("JPEG picture could not be written");
}

TJPEGWordsResult DecodeXRGBWords(std::string_view data,
                                 const std::function<TJPEGWordsTarget(const TJPEGWordsHeader&)>& place) {
  ErrorManager error;
  JpegLibraryObject<jpeg_decompress_struct> decompressor;
  jpeg_decompress_struct& info = *decompressor;
  InstallErrorManager(error, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(error.jump)) return TJPEGWordsResult::Failed;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  // One byte of a comment or application marker is enough to know it is there. The JFIF
  // (APP0) and Adobe (APP14) headers are read by libjpeg itself.
  jpeg_save_markers(&info, JPEG_COM, 1);
  for (int n = 1; n < 16; ++n)
    if (n != 14) jpeg_save_markers(&info, JPEG_APP0 + n, 1);
  jpeg_read_header(&info, TRUE);
  const bool grayscale = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
  const bool colour = (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3;
  if (!grayscale && !colour) return TJPEGWordsResult::Declined;
  info.out_color_space = grayscale ? JCS_GRAYSCALE : kWordOrder;
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = TRUE;
  jpeg_calc_output_dimensions(&info);
  TJPEGWordsHeader header;
  header.Width = static_cast<int>(info.output_width);
  header.Height = static_cast<int>(info.output_height);
  header.Grayscale = grayscale;
  header.Metadata = info.marker_list != nullptr || (info.saw_JFIF_marker && info.density_unit != 0);
  const TJPEGWordsTarget target = place(header);
  if (!target.Pixels) return TJPEGWordsResult::Declined;
  jpeg_start_decompress(&info);
  JSAMPROW rows[kRowBatch];
  while (info.output_scanline < info.output_height) {
    const JDIMENSION first = info.output_scanline;
    const JDIMENSION count = std::min(kRowBatch, info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = target.Pixels + (first + i) * target.Stride;
    jpeg_read_scanlines(&info, rows, count);
  }
  jpeg_finish_decompress(&info);
  return TJPEGWordsResult::Decoded;
}

void TPDFJPEGImage::AssignTo(TBitmap& destination) {
  Decode();
  destination = Bitmap_ ? *Bitmap_ : TBitmap();
}

void TPDFJPEGImage::LoadFromStream(ByteStream& stream) {
  auto data = std::make_shared<TJPEGData>();
  Bitmap_.reset();
  JPEGData_ = data;
  const std::int64_t left = std::max<std::int64_t>(stream.GetSize() - stream.GetPosition(), 0);
  std::string bytes(static_cast<std::size_t>(left), '\0');
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  if (bytes.empty()) return;
  Header header;
  std::string message;
  const bool readable = ReadHeader(bytes, 0, header, message);
  // The bytes read are kept as they are: a large picture is not written into fresh memory again.
  data->Data = MemoryStream(std::move(bytes));
  data->Data.Seek(0, SeekOrigin::End);
  if (!readable) throw EJPEGError(message);
  if (!ImageSizeAllowed(header.width, header.height)) throw EJPEGError("JPEG picture too large");
  data->Width = header.width;
  data->Height = header.height;
  data->Grayscale = header.grayscale;
  data->Components = header.components;
  ProgressiveDisplay = header.progressive;
}

void TPDFJPEGImage::Decode() {
  if (Bitmap_ || JPEGData_->Data.Data().empty()) return;
  if (OnProgress) OnProgress(TProgressStage::psStarting, 0, 0);
  const DecodeSettings settings{Scale, Smoothing, Grayscale, PixelFormat == TJPEGPixelFormat::jf8Bit,
                                Performance == TJPEGPerformance::jpBestSpeed, &Palette, &OnProgress};
  auto bitmap = std::make_unique<TBitmap>();
  std::string message;
  if (!DecodePixels(JPEGData_->Data.Data(), settings, *bitmap, message)) {
    if (OnProgress) OnProgress(TProgressStage::psEnding, 0, 0);
    throw EJPEGError(message);
  }
  if (bitmap->PixelFormat() == TPixelFormat::pf32bit) {
    // C, M, Y, K bytes, through CMYKSampleMaps when there are four, to blue, green, red through
    // the colour manager; stored CMYK is read as inverted (as Adobe writes it) unless
    // CMYKAsStored.
    // Neighbouring pixels mostly repeat a few colours: a small direct-mapped cache of
    // conversions saves most calls into the colour manager.
    struct CachedColor {
      std::uint32_t cmyk;
      std::uint8_t bgr[3];
      bool used;
    };
    std::vector<CachedColor> cache(4096, CachedColor{0, {0, 0, 0}, false});
    TBitmap rgb(bitmap->Width(), bitmap->Height(), TPixelFormat::pf24bit);
    for (int y = 0; y < bitmap->Height(); ++y) {
      const std::uint8_t* in = bitmap->ScanLine(y);
      std::uint8_t* out = rgb.ScanLine(y);
      for (int x = 0; x < bitmap->Width(); ++x, in += 4, out += 3) {
        const std::uint32_t key = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
        CachedColor& slot = cache[(key * 2654435761u) >> 20];
        if (!slot.used || slot.cmyk != key) {
          double v[4];
          for (int k = 0; k < 4; ++k) {
            const std::uint8_t b = CMYKSampleMaps.size() == 4 ? CMYKSampleMaps[static_cast<std::size_t>(k)][in[k]] : in[k];
            v[k] = CMYKAsStored ? b / 255.0 : 1.0 - b / 255.0;
          }
          double r = 0, g = 0, b = 0;
          ColorManager->CMYKToRGB(v[0], v[1], v[2], v[3], r, g, b);
          slot = {key, {ComponentByte(b), ComponentByte(g), ComponentByte(r)}, true};
        }
        out[0] = slot.bgr[0];
        out[1] = slot.bgr[1];
        out[2] = slot.bgr[2];
      }
    }
    *bitmap = std::move(rgb);
  }
  Bitmap_ = std::move(bitmap);
  if (OnProgress) OnProgress(TProgressStage::psEnding, 100, Bitmap_->Height());
}

void TPDFJPEGImage::Encode() {
  if (!Bitmap_ || Bitmap_->Empty()) return;
  auto data = std::make_shared<TJPEGData>();
  // A picture of another depth is encoded from a 24-bit copy; one of 24 bits as it is.
  TBitmap converted;
  if (Bitmap_->PixelFormat() != TPixelFormat::pf24bit) {
    converted = *Bitmap_;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
  }
  const TBitmap& source = converted.Empty() ? *Bitmap_ : converted;
  if (OnProgress) OnProgress(TProgressStage::psStarting, 0, 0);
  std::string encoded, message;
  if (!EncodePixels(source, std::clamp<int>(Quality, 1, 100), Grayscale, &OnProgress, encoded, message)) {
    if (OnProgress) OnProgress(TProgressStage::psEnding, 0, 0);
    throw EJPEGError(message);
  }
  data->Data.Write(encoded.data(), encoded.size());
  data->Width = source.Width();
  data->Height = source.Height();
  data->Grayscale = Grayscale;
  JPEGData_ = std::move(data);
  if (OnProgress) OnProgress(TProgressStage::psEnding, 100, source.Height());
}

void TPDFJPEGImage::SaveToStream(ByteStream& stream) {
  if (JPEGData_->Data.Data().empty()) Encode();
  const std::string& bytes = JPEGData_->Data.Data();
  if (!bytes.empty() && stream.Write(bytes.data(), bytes.size()) != bytes.size())
    throw EJPEGError("JPEG picture could not be written");
}

void TPDFJPEGImage::ReadData(ByteStream& stream) {
  unsigned char count[4] = {};
  if (stream.Read(count, 4) != 4) throw EJPEGError("JPEG data missing");
  const std::uint32_t size = count[0] | (count[1] << 8) | (count[2] << 16) | (static_cast<std::uint32_t>(count[3]) << 24);
  const std::int64_t left = std::max<std::int64_t>(stream.GetSize() - stream.GetPosition(), 0);
  if (size > left) throw EJPEGError("JPEG data missing");
  std::string bytes(size, '\0');
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  MemoryStream data(std::move(bytes));
  LoadFromStream(data);
}

void TPDFJPEGImage::WriteData(ByteStream& stream) {
  if (JPEGData_->Data.Data().empty()) Encode();
  const std::string& bytes = JPEGData_->Data.Data();
  const auto size = static_cast<std::uint32_t>(bytes.size());
  const unsigned char count[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                  static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
  if (stream.Write(count, 4) != 4 || (size && stream.Write(bytes.data(), size) != size))
    throw EJPEGError("JPEG picture could not be written");
}

void TPDFJPEGImage::Draw(TBitmap& canvas, int left, int top, int right, int bottom) {
  Decode();
  if (!Bitmap_ || Bitmap_->Empty() || right <= left || bottom <= top) return;
  const std::int64_t w = right - left, h = bottom - top;
  for (int y = std::max(top, 0); y < std::min(bottom, canvas.Height()); ++y) {
    const int sy = static_cast<int>((y - top) * Bitmap_->Height() / h);
    for (int x = std::max(left, 0); x < std::min(right, canvas.Width()); ++x)
      canvas.SetPixelColor(x, y, Bitmap_->PixelColor(static_cast<int>((x - left) * Bitmap_->Width() / w), sy));
  }
}

bool TPDFJPEGImage::GetEmpty() const {
  return JPEGData_->Data.Data().empty() && (!Bitmap_ || Bitmap_->Empty());
}

int TPDFJPEGImage::GetWidth() {
  if (Bitmap_) return Bitmap_->Width();
  if (Scale == 0 || JPEGData_->Data.Data().empty()) return JPEGData_->Width;
  Header header;
  std::string message;
  return ReadHeader(JPEGData_->Data.Data(), Scale, header, message) ? header.scaledWidth : 0;
}

int TPDFJPEGImage::GetHeight() {
  if (Bitmap_) return Bitmap_->Height();
  if (Scale == 0 || JPEGData_->Data.Data().empty()) return JPEGData_->Height;
  Header header;
  std::string message;
  return ReadHeader(JPEGData_->Data.Data(), Scale, header, message) ? header.scaledHeight : 0;
}

bool TPDFJPEGImage::Equals(const TPDFJPEGImage& other) const {
  if (JPEGData_ == other.JPEGData_) return true;
  return !JPEGData_->Data.Data().empty() && JPEGData_->Data.Data() == other.JPEGData_->Data.Data();
}

void TPDFJPEGImage::SetColorManager(TPDFColorManager* manager) {
  if (manager) ColorManager = manager;
}

void TPDFJPEGImage::DecodeStoredCMYK() {
  if (CMYKAsStored) return;
  Bitmap_.reset();
  CMYKAsStored = true;
  Decode();
}

}  // namespace orvane::pdf
