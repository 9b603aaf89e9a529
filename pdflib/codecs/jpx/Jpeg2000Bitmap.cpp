#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/base/WorkCounter.h"
#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

namespace {

constexpr TPictureFormat kFormats[] = {
    {"jp2", "JPEG 2000 Image"},
    {"j2k", "JPEG 2000 Image"},
    {"jpc", "JPEG 2000 Image"},
};

// Channel types kept with each component.
enum ChannelType : int {
  kUnspecified = 0, kRed = 1, kGreen = 2, kBlue = 3, kLuminance = 4, kCb = 5, kCr = 6, kOpacity = 7
};

constexpr std::uint32_t kEnumSRGB = 16;
constexpr std::uint32_t kEnumGreyscale = 17;
constexpr std::uint32_t kEnumSYCC = 18;

void Quiet(const char*, void*) {}

void SilenceCodec(opj_codec_t* codec) {
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// The bytes OpenJPEG reads, and how far its reads went.
struct InputBuffer {
  std::string_view data;
  std::uint64_t position = 0;
  std::uint64_t furthest = 0;
};

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* in = static_cast<InputBuffer*>(user);
  if (in->position >= in->data.size()) return static_cast<OPJ_SIZE_T>(-1);
  const std::uint64_t n = std::min<std::uint64_t>(count, in->data.size() - in->position);
  std::memcpy(buffer, in->data.data() + in->position, n);
  in->position += n;
  in->furthest = std::max(in->furthest, in->position);
  return static_cast<OPJ_SIZE_T>(n);
}

OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
  auto* in = static_cast<InputBuffer*>(user);
  if (count < 0) {
    if (static_cast<std::uint64_t>(-count) > in->position) return -1;
    in->position -= static_cast<std::uint64_t>(-count);
    return count;
  }
  in->position = std::min<std::uint64_t>(in->position + static_cast<std::uint64_t>(count), in->data.size());
  return count;
}

OPJ_BOOL SeekInput(OPJ_OFF_T position, void* user) {
  auto* in = static_cast<InputBuffer*>(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > in->data.size()) return OPJ_FALSE;
  in->position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

struct OutputBuffer {
  std::string data;
  std::uint64_t position = 0;
};

OPJ_SIZE_T WriteOutput(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* out = static_cast<OutputBuffer*>(user);
  if (out->position + count > out->data.size()) out->data.resize(out->position + count);
  std::memcpy(out->data.data() + out->position, buffer, count);
  out->position += count;
  return count;
}

OPJ_OFF_T SkipOutput(OPJ_OFF_T count, void* user) {
  auto* out = static_cast<OutputBuffer*>(user);
  if (count < 0 && static_cast<std::uint64_t>(-count) > out->position) return -1;
  out->position = static_cast<std::uint64_t>(static_cast<OPJ_OFF_T>(out->position) + count);
  if (out->position > out->data.size()) out->data.resize(out->position);
  return count;
}

OPJ_BOOL SeekOutput(OPJ_OFF_T position, void* user) {
  auto* out = static_cast<OutputBuffer*>(user);
  if (position < 0) return OPJ_FALSE;
  out->position = static_cast<std::uint64_t>(position);
  if (out->position > out->data.size()) out->data.resize(out->position);
  return OPJ_TRUE;
}

std::uint32_t BE16(std::string_view s, std::size_t at) {
  return (static_cast<std::uint8_t>(s[at]) << 8) | static_cast<std::uint8_t>(s[at + 1]);
}

std::uint32_t BE32(std::string_view s, std::size_t at) { return (BE16(s, at) << 16) | BE16(s, at + 2); }

void PutBE16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void PutBE32(std::string& out, std::uint32_t v) {
  PutBE16(out, v >> 16);
  PutBE16(out, v & 0xFFFF);
}

// One box of a JP2 file: its type, where its contents lie, where it ends.
struct Box {
  std::string_view type;
  std::size_t start = 0;
  std::size_t contentStart = 0;
  std::size_t end = 0;
};

// The boxes from `from` to `to`; a box whose length runs past `to` ends the list.
std::vector<Box> Boxes(std::string_view file, std::size_t from, std::size_t to) {
  std::vector<Box> boxes;
  std::size_t at = from;
  while (at + 8 <= to) {
    std::uint64_t length = BE32(file, at);
    std::size_t header = 8;
    if (length == 1) {
      if (at + 16 > to) break;
      length = (std::uint64_t{BE32(file, at + 8)} << 32) | BE32(file, at + 12);
      header = 16;
    } else if (length == 0) {
      length = to - at;
    }
    if (length < header || length > to - at) break;
    boxes.push_back({file.substr(at + 4, 4), at, at + header, at + static_cast<std::size_t>(length)});
    at += static_cast<std::size_t>(length);
  }
  return boxes;
}

// What the JP2 header says about the components: the enumerated colour space and each
// component's channel type, set from a channel-definition box that directly follows the
// colour box ("colr").
struct ChannelInfo {
  std::uint32_t enumeratedSpace = 0;
  std::vector<int> types;
};

ChannelInfo ReadChannelDefinitions(std::string_view file, std::size_t componentCount) {
  ChannelInfo info;
  info.types.assign(componentCount, kUnspecified);
  for (const Box& top : Boxes(file, 0, file.size())) {
    if (top.type != "jp2h") continue;
    const std::vector<Box> header = Boxes(file, top.contentStart, top.end);
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i].type != "colr") continue;
      const Box& colr = header[i];
      if (colr.end - colr.contentStart >= 7 && file[colr.contentStart] == 1)
        info.enumeratedSpace = BE32(file, colr.contentStart + 3);
      if (i + 1 < header.size() && header[i + 1].type == "cdef") {
        const Box& cdef = header[i + 1];
        const std::size_t size = cdef.end - cdef.contentStart;
        if (size < 2) break;
        const std::uint32_t count = BE16(file, cdef.contentStart);
        for (std::uint32_t n = 0; n < count && 2 + 6 * (n + 1) <= size; ++n) {
          const std::size_t at = cdef.contentStart + 2 + 6 * n;
          const std::uint32_t index = BE16(file, at), kind = BE16(file, at + 2), association = BE16(file, at + 4);
          if (index >= componentCount) continue;
          if (kind == 1 && association == 0) {
            info.types[index] = kOpacity;
          } else if (kind == 0 && association >= 1 && association <= 3) {
            if (info.enumeratedSpace == kEnumSRGB) info.types[index] = static_cast<int>(association);
            else if (info.enumeratedSpace == kEnumGreyscale && association == 1) info.types[index] = kLuminance;
            else if (info.enumeratedSpace == kEnumSYCC) info.types[index] = static_cast<int>(3 + association);
          }
        }
      }
      break;
    }
    break;
  }
  return info;
}

// Byte of the pixel that a component of the given channel type fills.
int BytePosition(int type, int index, int count, bool sycc) {
  switch (type) {
    case kUnspecified: return count - 1 - index;
    case kRed: return 2;
    case kGreen:
    case kCb: return 1;
    case kBlue:
    case kCr: return 0;
    case kLuminance: return sycc ? 2 : 0;
    case kOpacity: return 3;
    default: return 0;
  }
}

std::uint8_t ClampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The JP2 file with a channel-definition box for the components' types put right after the
// colour box ("colr") of its header.
std::string WithChannelDefinitions(const std::string& file, const std::vector<int>& types) {
  std::string cdef;
  PutBE32(cdef, static_cast<std::uint32_t>(8 + 2 + 6 * types.size()));
  cdef += "cdef";
  PutBE16(cdef, static_cast<std::uint32_t>(types.size()));
  for (std::size_t j = 0; j < types.size(); ++j) {
    const int type = types[j];
    PutBE16(cdef, static_cast<std::uint32_t>(j));
    PutBE16(cdef, type == kOpacity ? 1 : 0);
    PutBE16(cdef, type == kOpacity ? 0 : static_cast<std::uint32_t>((type - 1) % 3 + 1));
  }
  for (const Box& top : Boxes(file, 0, file.size())) {
    if (top.type != "jp2h" || top.contentStart != top.start + 8) continue;
    for (const Box& box : Boxes(file, top.contentStart, top.end)) {
      if (box.type == "cdef") return {};
      if (box.type != "colr") continue;
      std::string result = file.substr(0, box.end) + cdef + file.substr(box.end);
      std::string length;
      PutBE32(length, static_cast<std::uint32_t>(top.end - top.start + cdef.size()));
      result.replace(top.start, 4, length);
      return result;
    }
  }
  return {};
}

// OpenJPEG decodes every component into 32-bit samples, whatever this bitmap uses of them:
// their total is bounded too (512 MiB of samples), so many or large components cannot make it
// allocate without limit.
constexpr std::uint64_t kMaxDecodedSamples = 2 * kMaxImagePixels;

std::uint64_t DecodedSamples(const opj_image_t& image) {
  std::uint64_t total = 0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c)
    total += std::uint64_t{image.comps[c].w} * image.comps[c].h;
  return total;
}

// One picture's decode: the bytes OpenJPEG reads and the image it makes. It is shared by the
// thread that asked for the picture and the thread that decodes it, so that either may be the
// last to let go of it.
struct DecodeJob {
  OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
  std::string data;
  InputBuffer input;  // views data
  ImagePtr image;
  bool decoded = false;
  std::atomic<bool> done = false;  // set once Run has returned

  void Run() {
    CodecPtr codec(opj_create_decompress(format));
    StreamPtr source(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec || !source) return;
    SilenceCodec(codec.get());
    opj_stream_set_user_data(source.get(), &input, nullptr);
    opj_stream_set_user_data_length(source.get(), data.size());
    opj_stream_set_read_function(source.get(), ReadInput);
    opj_stream_set_skip_function(source.get(), SkipInput);
    opj_stream_set_seek_function(source.get(), SeekInput);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Palettes and channel definitions are applied here, not by the library.
    parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    opj_image_t* raw = nullptr;
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_read_header(source.get(), codec.get(), &raw)) return;
    image.reset(raw);
    // The sizes come from the file: refuse what is too large before anything is decoded.
    decoded = raw->x1 > raw->x0 && raw->y1 > raw->y0 && ImageSizeAllowed(raw->x1 - raw->x0, raw->y1 - raw->y0) &&
              raw->numcomps > 0 && DecodedSamples(*raw) <= kMaxDecodedSamples &&
              opj_decode(codec.get(), source.get(), raw) && opj_end_decompress(codec.get(), source.get());
  }
};

// OpenJPEG decodes a tile without asking anyone whether to go on, so a picture whose work may be
// called off is decoded on a thread of its own while its caller waits and watches the flag. A
// caller called off leaves at once; the decode it leaves behind runs to its end and frees what
// it made, which nobody keeps. Those left behind are few: a new decode waits while there are
// kMaxAbandoned of them still running, so that memory and cores stay bounded.
constexpr std::size_t kMaxAbandoned = 2;
constexpr auto kFlagLook = std::chrono::milliseconds(5);

// Decode threads whose callers were called off, with their jobs.
using DecodeList = std::list<std::pair<std::shared_ptr<DecodeJob>, std::thread>>;

struct BackgroundDecodes {
  TWorkCounter decoding;  // decode threads running; each one's end wakes those who wait
  std::mutex lock;
  DecodeList abandoned;  // guarded by lock; joined once done
};

// Never destroyed: a decode left behind may still use it while the program ends, and a thread
// not joined must not be destroyed.
BackgroundDecodes& Background() {
  static auto* const decodes = new BackgroundDecodes;
  return *decodes;
}

// Joins the threads taken out of the list (outside its lock, which they need to finish).
void JoinAll(DecodeList& threads) {
  for (auto& entry : threads) entry.second.join();
}

// Moves the decodes left behind that have ended into ended, to be joined; answers how many
// still run. Called with the background's lock held.
std::size_t TakeEnded(BackgroundDecodes& background, DecodeList& ended) {
  std::size_t running = 0;
  for (auto it = background.abandoned.begin(); it != background.abandoned.end();) {
    auto next = std::next(it);
    if (it->first->done) ended.splice(ended.end(), background.abandoned, it);
    else ++running;
    it = next;
  }
  return running;
}

// Waits, watching the calling thread's flag, until fewer than kMaxAbandoned decodes left behind
// still run; joins those that have ended. Throws when called off.
void WaitForRoom() {
  BackgroundDecodes& background = Background();
  for (;;) {
    // Read first, so that a decode ending from here on cuts the wait short.
    const std::size_t decoding = background.decoding.Count();
    DecodeList ended;
    std::size_t running = 0;
    {
      const std::lock_guard<std::mutex> lock(background.lock);
      running = TakeEnded(background, ended);
    }
    JoinAll(ended);
    if (running < kMaxAbandoned) return;
    if (ended.empty()) background.decoding.WaitForAtMost(decoding - 1, std::chrono::steady_clock::now() + kFlagLook);
    TWorkCancellation::Check();
  }
}

// Decodes job on a thread of its own; returns when it is done, or throws as soon as the calling
// thread's work is called off, leaving the decode behind.
void DecodeCallingOff(const std::shared_ptr<DecodeJob>& job) {
  TWorkCancellation::Check();
  WaitForRoom();
  BackgroundDecodes& background = Background();
  std::thread decoder;
  background.decoding.Add();
  try {
    decoder = std::thread([job] {
      job->Run();
      job->done = true;
      Background().decoding.Done();
    });
  } catch (const std::system_error&) {
    background.decoding.Done();
    job->Run();  // no thread to be had: decoded here, to its end
    return;
  }
  for (;;) {
    // Read before the job is looked at: its end lowers the count and cuts the wait short.
    const std::size_t decoding = background.decoding.Count();
    if (job->done) break;
    if (TWorkCancellation::CalledOff()) {
      const std::lock_guard<std::mutex> lock(background.lock);
      background.abandoned.emplace_back(job, std::move(decoder));
      throw std::runtime_error("Work called off");
    }
    background.decoding.WaitForAtMost(decoding - 1, std::chrono::steady_clock::now() + kFlagLook);
  }
  decoder.join();
}

}  // namespace

std::span<const TPictureFormat> Jpeg2000PictureFormats() { return kFormats; }

bool TJpeg2000Bitmap::DecodesLeftRunning() {
  DecodeList ended;
  std::size_t running = 0;
  {
    const std::lock_guard<std::mutex> lock(Background().lock);
    running = TakeEnded(Background(), ended);
  }
  JoinAll(ended);
  return running > 0;
}

void TJpeg2000Bitmap::LoadFromStream(ByteStream& stream) {
  const std::int64_t start = stream.GetPosition();
  std::string data(static_cast<std::size_t>(std::max<std::int64_t>(stream.GetSize() - start, 0)), '\0');
  data.resize(stream.Read(data.data(), data.size()));
  std::uint64_t used = 0;
  try {
    LoadFromData(std::move(data), &used);
  } catch (const EJpeg2000Error&) {
    stream.SetPosition(start + static_cast<std::int64_t>(used));
    throw;
  }
  stream.SetPosition(start + static_cast<std::int64_t>(used));
}

void TJpeg2000Bitmap::LoadFromData(std::string data, std::uint64_t* used) {
  static constexpr std::string_view kJP2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8);
  static constexpr std::string_view kCodestreamStart("\xFF\x4F\xFF\x51", 4);
  const std::string_view signature(data.data(), std::min<std::size_t>(data.size(), 8));
  OPJ_CODEC_FORMAT format;
  if (signature.size() == 8 && signature == kJP2Signature) format = OPJ_CODEC_JP2;
  else if (signature.size() == 8 && signature.substr(0, 4) == kCodestreamStart) format = OPJ_CODEC_J2K;
  else throw EJpeg2000Error("Unknown JPEG 2000 file type");

  const std::shared_ptr<DecodeJob> job = std::make_shared<DecodeJob>();
  job->format = format;
  job->data = std::move(data);
  job->input.data = job->data;
  if (TWorkCancellation::Flag()) DecodeCallingOff(job);
  else job->Run();
  if (used) *used = job->input.furthest;
  if (!job->decoded) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  const ImagePtr& image = job->image;

  const int width = static_cast<int>(image->x1 - image->x0);
  const int height = static_cast<int>(image->y1 - image->y0);
  int count = static_cast<int>(image->numcomps);
  TPixelFormat pixelFormat = TPixelFormat::pf8bit;
  if (count == 3) pixelFormat = TPixelFormat::pf24bit;
  else if (count == 4) pixelFormat = TPixelFormat::pf32bit;
  else count = 1;
  for (int c = 0; c < count; ++c)
    if (!image->comps[c].data) throw EJpeg2000Error("JPEG 2000 image decoding failed");

  TBitmap picture(width, height, pixelFormat);  // an 8-bit bitmap starts with a gray palette
  const int pixelBytes = TBitmap::BitsPerPixel(pixelFormat) / 8;
  const ChannelInfo channels = format == OPJ_CODEC_JP2 ? ReadChannelDefinitions(job->data, image->numcomps)
                                                       : ChannelInfo{0, std::vector<int>(image->numcomps, kUnspecified)};
  const bool sycc = format == OPJ_CODEC_JP2 ? channels.enumeratedSpace == kEnumSYCC
                                            : image->color_space == OPJ_CLRSPC_SYCC;
  for (int c = 0; c < count; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    const int position = BytePosition(channels.types[static_cast<std::size_t>(c)], c, count, sycc);
    // A crafted channel definition can name a byte the pixel does not have.
    if (position < 0 || position >= pixelBytes) continue;
    if (comp.prec == 0 || comp.prec > 38 || comp.dx == 0 || comp.dy == 0) continue;
    const std::int64_t offset = comp.sgnd ? std::int64_t{1} << (comp.prec - 1) : 0;
    const std::int64_t max = (std::int64_t{1} << comp.prec) - 1;
    auto toByte = [&](OPJ_INT32 v) -> std::uint8_t {
      if (comp.prec == 8) return static_cast<std::uint8_t>((v + offset) & 0xFF);
      return static_cast<std::uint8_t>(std::clamp<std::int64_t>((v + offset) * 255 / max, 0, 255));
    };
    // Only the samples the component has are read, whatever its size says against the picture's.
    const int sampleRows = static_cast<int>(std::min<std::uint64_t>(comp.h, static_cast<std::uint64_t>(height)));
    const int sampleColumns = static_cast<int>(std::min<std::uint64_t>(comp.w, static_cast<std::uint64_t>(width)));
    for (int y = 0; y < height; ++y) {
      TWorkCancellation::Check();
      const int i = static_cast<int>(static_cast<std::uint32_t>(y) / comp.dy);
      if (i >= sampleRows) break;
      std::uint8_t* row = picture.ScanLine(y) + position;
      const OPJ_INT32* samples = comp.data + static_cast<std::size_t>(i) * comp.w;
      if (comp.dx == 1) {
        for (int x = 0; x < sampleColumns; ++x) row[static_cast<std::size_t>(x) * pixelBytes] = toByte(samples[x]);
      } else {
        for (int x = 0; x < width; ++x) {
          const int j = static_cast<int>(static_cast<std::uint32_t>(x) / comp.dx);
          if (j >= sampleColumns) break;
          row[static_cast<std::size_t>(x) * pixelBytes] = toByte(samples[j]);
        }
      }
    }
  }
  if (sycc && pixelBytes >= 3) {
    for (int y = 0; y < height; ++y) {
      TWorkCancellation::Check();
      std::uint8_t* p = picture.ScanLine(y);
      for (int x = 0; x < width; ++x, p += pixelBytes) {
        const double luma = p[2], cb = p[1] - 128.0, cr = p[0] - 128.0;
        p[2] = ClampByte(luma + 1.402 * cr);
        p[1] = ClampByte(luma - 0.34414 * cb - 0.71414 * cr);
        p[0] = ClampByte(luma + 1.772 * cb);
      }
    }
  }
  static_cast<TBitmap&>(*this) = std::move(picture);
}

void TJpeg2000Bitmap::SaveToStream(ByteStream& stream) const {
  TBitmap source = *this;
  if (source.PixelFormat() != TPixelFormat::pf24bit && source.PixelFormat() != TPixelFormat::pf32bit)
    source.SetPixelFormat(TPixelFormat::pf24bit);
  const int count = source.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
  const int pixelBytes = count;
  const auto width = static_cast<OPJ_UINT32>(source.Width());
  const auto height = static_cast<OPJ_UINT32>(source.Height());
  static constexpr int kBytes[] = {2, 1, 0, 3};
  const std::vector<int> types = count == 4 ? std::vector<int>{kRed, kGreen, kBlue, kOpacity}
                                            : std::vector<int>{kRed, kGreen, kBlue};

  std::array<opj_image_cmptparm_t, 4> parameters{};
  for (int c = 0; c < count; ++c) {
    parameters[c].dx = parameters[c].dy = 1;
    parameters[c].w = width;
    parameters[c].h = height;
    parameters[c].prec = 8;
    parameters[c].sgnd = 0;
  }
  ImagePtr image(width && height ? opj_image_create(static_cast<OPJ_UINT32>(count), parameters.data(), OPJ_CLRSPC_SRGB)
                                 : nullptr);
  if (!image) throw EJpeg2000Error("Failed to create JPEG 2000 image struct for saving");
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  for (int c = 0; c < count; ++c) {
    OPJ_INT32* out = image->comps[c].data;
    for (OPJ_UINT32 y = 0; y < height; ++y) {
      const std::uint8_t* p = source.ScanLine(static_cast<int>(y)) + kBytes[c];
      for (OPJ_UINT32 x = 0; x < width; ++x, p += pixelBytes) *out++ = *p;
    }
  }

  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  // Six resolution levels, fewer where the picture is too small for them.
  settings.numresolution = 6;
  while (settings.numresolution > 1 && (std::min(width, height) >> (settings.numresolution - 1)) == 0)
    --settings.numresolution;
  if (Lossless) {
    settings.tcp_rates[0] = 0;
  } else {
    const float x = static_cast<float>(width) * static_cast<float>(height) * static_cast<float>(count);
    const float q = 115.0f - static_cast<float>(std::min<int>(Quality, 100));
    settings.tcp_rates[0] = x / (x * 100.0f / (q * q) + 550.0f + 142.0f * static_cast<float>(count - 1));
  }

  OutputBuffer output;
  CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
  StreamPtr target(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  bool encoded = false;
  if (codec && target) {
    SilenceCodec(codec.get());
    opj_stream_set_user_data(target.get(), &output, nullptr);
    opj_stream_set_write_function(target.get(), WriteOutput);
    opj_stream_set_skip_function(target.get(), SkipOutput);
    opj_stream_set_seek_function(target.get(), SeekOutput);
    encoded = opj_setup_encoder(codec.get(), &settings, image.get()) &&
              opj_start_compress(codec.get(), image.get(), target.get()) &&
              opj_encode(codec.get(), target.get()) && opj_end_compress(codec.get(), target.get());
  }
  const std::string file = encoded ? WithChannelDefinitions(output.data, types) : std::string();
  if (file.empty()) throw EJpeg2000Error("JPEG 2000 image encoding failed");
  if (stream.Write(file.data(), file.size()) != file.size()) throw EJpeg2000Error("JPEG 2000 image encoding failed");
}

}  // namespace orvane::pdf
