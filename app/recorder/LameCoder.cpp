/*
 * Encodes each input file to MP3 through the loaded LAME entry points, on the calling thread.
 * Encode walks the file list and calls EncodeFile for each index. EncodeFile keeps every file,
 * buffer and stream in a Job, so any exit path (success, abort or a raised ELameError) frees them
 * in one place. The library's settings travel as a byte record that ConfigRecord fills. Events
 * fire at the start and end of the whole run and of each file, and OnProgress fires after every
 * chunk. Mp3BitrateAt snaps an asked bit rate to one that MP3 allows.
 */
#include "app/recorder/LameCoder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "app/recorder/LameDll.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// When bytes 8 to 11 read "WAVE", the sample data is taken to start right after this many header
// bytes.
constexpr int kHeaderSize = 44;

// Writes value as four little-endian bytes starting at offset. For example, 44100 (0xAC44) becomes
// 44 AC 00 00.
void PutField(LameConfigRecord& r, int offset, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The record stores true as -1, so all four bytes of the field are 0xFF.
std::int32_t Flag(bool b) { return b ? -1 : 0; }

// Replaces the extension of the file-name part (or adds one).
std::string ChangeExt(const std::string& name, const std::string& ext) {
  // A dot only counts if it comes after the last slash. So "rec/a.b/take" gets ".mp3" appended,
  // while "take.wav" becomes "take.mp3".
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    // The null check lets reset() run on a File that never opened.
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Everything one file's encoding holds, released in one place before returning or
// raising, so no file or stream stays open.
struct Job {
  std::vector<unsigned char> input;
  File in;
  File out;
  std::vector<unsigned char> output;
  BE_STREAM stream = 0;
  bool stream_open = false;

  // Can be called more than once, from Fail, the abort path and the destructor. Swapping with
  // empty vectors frees their memory, and clearing stream_open stops the stream from being closed
  // twice.
  void Release() {
    std::vector<unsigned char>().swap(input);
    in.reset();
    out.reset();
    std::vector<unsigned char>().swap(output);
    if (stream_open && Lame().beCloseStream) Lame().beCloseStream(stream);
    stream_open = false;
  }
  // Releases before throwing, so the caller never sees an open file or stream.
  [[noreturn]] void Fail(const std::string& text) {
    Release();
    throw ELameError(text);
  }
  ~Job() { Release(); }
};

}  // namespace

TLameVersion::TLameVersion() {
  // Left all zero when no library is loaded or it lacks beVersion.
  if (LameLibraryLoaded() && Lame().beVersion) Lame().beVersion(record_.data());
}

// Copies only the first four bytes, which are the ones the accessors read.
void TLameVersion::Assign(const TLameVersion& other) { std::memcpy(record_.data(), other.record_.data(), 4); }

bool TLameCoder::LoadEncoderLibrary(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  // Returns false unless the library file that LameLibraryFile names exists and is a regular file.
  if (stat(LameLibraryFile(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return LoadLameLibrary(path);
}

void TLameCoder::SetInputFiles(const std::vector<std::string>& files) {
  input_files_ = files;
  // Rebuilds the output list from scratch, so this discards any earlier SetOutputFiles.
  output_files_.clear();
  for (const std::string& f : files) output_files_.push_back(ChangeExt(f, default_ext_));
}

LameConfigRecord TLameCoder::ConfigRecord() const {
  // Value-initialised, so every byte that no PutField below writes stays zero.
  LameConfigRecord r{};
  PutField(r, BE_CFG_FORMAT, BE_CONFIG_LAME);
  PutField(r, BE_CFG_VERSION, 1);
  PutField(r, BE_CFG_SIZE, BE_CONFIG_SIZE);
  PutField(r, BE_CFG_SAMPLE_RATE, sample_rate_);
  PutField(r, BE_CFG_RESAMPLE_RATE, 0);
  PutField(r, BE_CFG_MODE, static_cast<std::int32_t>(mode_));
  PutField(r, BE_CFG_BITRATE, bitrate_);
  PutField(r, BE_CFG_MAX_BITRATE, max_bitrate_);
  PutField(r, BE_CFG_PRESET, quality_);
  PutField(r, BE_CFG_MPEG_VERSION, 1);
  PutField(r, BE_CFG_PSY_MODEL, 0);
  PutField(r, BE_CFG_EMPHASIS, 0);
  PutField(r, BE_CFG_PRIVATE, Flag(private_));
  PutField(r, BE_CFG_CRC, Flag(crc_));
  PutField(r, BE_CFG_COPYRIGHT, Flag(copyright_));
  PutField(r, BE_CFG_ORIGINAL, Flag(original_));
  PutField(r, BE_CFG_WRITE_VBR_HEADER, Flag(write_vbr_header_));
  PutField(r, BE_CFG_ENABLE_VBR, Flag(enable_vbr_));
  PutField(r, BE_CFG_VBR_QUALITY, vbr_quality_);
  return r;
}

// The file lists, mp3_file_name_, the events and the version are not copied.
void TLameCoder::Assign(const TLameCoder& other) {
  sample_rate_ = other.sample_rate_;
  bitrate_ = other.bitrate_;
  max_bitrate_ = other.max_bitrate_;
  quality_ = other.quality_;
  private_ = other.private_;
  crc_ = other.crc_;
  mode_ = other.mode_;
  copyright_ = other.copyright_;
  original_ = other.original_;
  write_vbr_header_ = other.write_vbr_header_;
  enable_vbr_ = other.enable_vbr_;
  vbr_quality_ = other.vbr_quality_;
  default_ext_ = other.default_ext_;
}

void TLameCoder::Encode() {
  // Clears any Abort from an earlier run. An aborted file returns false, which skips OnEndProcess.
  // An ELameError passes straight out to the caller.
  abort_ = false;
  if (OnBeginProcess) OnBeginProcess(*this);
  for (std::size_t i = 0; i < input_files_.size(); ++i)
    if (!EncodeFile(i)) return;
  if (OnEndProcess) OnEndProcess(*this);
}

bool TLameCoder::EncodeFile(std::size_t index) {
  const LameEntries& lame = Lame();
  Job job;
  // Checks all four entry points before touching any file, and raises if one is missing.
  if (!lame.beInitStream || !lame.beEncodeChunk || !lame.beDeinitStream || !lame.beCloseStream)
    job.Fail("Errore fatale: libreria lame_enc non caricata");
  // Only the output list is bounds-checked here; the index itself comes from Encode's loop over
  // input_files_.
  if (index >= output_files_.size()) job.Fail("List index out of bounds (" + std::to_string(index) + ")");
  const std::string& input_name = input_files_[index];
  const std::string& output_name = output_files_[index];

  // 1. The stream.
  LameConfigRecord config = ConfigRecord();
  std::uint32_t samples_per_chunk = 0;
  std::uint32_t buffer_size = 0;
  // The library reports how many samples it wants per call and how large an output buffer it
  // needs.
  const BE_ERR init = lame.beInitStream(config.data(), &samples_per_chunk, &buffer_size, &job.stream);
  if (init != BE_ERR_SUCCESSFUL) job.Fail("Errore fatale: beInitStream fallito " + std::to_string(init));
  // Set right after a successful init, so any later Fail closes the stream.
  job.stream_open = true;
  try {
    job.output.resize(buffer_size);
  } catch (const std::bad_alloc&) {
    job.Fail("Errore fatale: beInitStream fallito " + std::to_string(BE_ERR_BUFFER_TOO_SMALL));
  }

  // 2. The files.
  if (OnBeginFile) OnBeginFile(*this, static_cast<std::int16_t>(index), input_name);
  job.in.reset(std::fopen(input_name.c_str(), "rb"));
  if (!job.in) job.Fail("Cannot open file \"" + input_name + "\"");
  job.out.reset(std::fopen(output_name.c_str(), "wb"));
  if (!job.out) job.Fail("Cannot create file \"" + output_name + "\"");
  struct stat st;
  if (fstat(fileno(job.in.get()), &st) != 0) job.Fail("Errore fatale in lettura (cod. 01)!");
  const std::int64_t size = st.st_size;

  // 3. A WAV header is skipped; anything else is raw samples from byte 0.
  unsigned char header[kHeaderSize] = {};
  const std::size_t got = std::fread(header, 1, kHeaderSize, job.in.get());
  std::int64_t chunk = 0;
  std::int64_t total = 0;
  if (got == kHeaderSize && std::memcmp(header + 8, "WAVE", 4) == 0) {
    // The block size is read little-endian from bytes 32 and 33. For 16-bit stereo it is 4, so a
    // library asking for 1152 samples gives chunk = 4608 bytes.
    const int block_align = header[32] | header[33] << 8;
    chunk = static_cast<std::int64_t>(samples_per_chunk) * block_align;
    total = size - kHeaderSize;
  } else {
    // Raw input counts 1 sample per frame for MONO and 2 for the other modes. With 1152 samples in
    // stereo, chunk = 2304 bytes.
    chunk = static_cast<std::int64_t>(samples_per_chunk) * (mode_ == TLameMode::MONO ? 1 : 2);
    total = size;
    if (std::fseek(job.in.get(), 0, SEEK_SET) != 0) job.Fail("Errore fatale in lettura (cod. 01)!");
  }
  // A chunk is a 16-bit count of bytes holding whole 16-bit samples; a header or a
  // library that asks for none (or for more) cannot be read.
  chunk -= chunk % 2;
  // An empty data part (total 0) is let through: the loop below never runs and only the encoder's
  // tail gets written.
  if (total > 0 && (chunk <= 0 || chunk > 0xFFFF)) job.Fail("Errore fatale in lettura (cod. 01)!");
  try {
    job.input.resize(static_cast<std::size_t>(chunk));
  } catch (const std::bad_alloc&) {
    job.Fail("Errore fatale in lettura (cod. 01)!");
  }

  // 4. The chunks.
  std::int64_t done = 0;
  while (done < total) {
    // The last read may be shorter than a full chunk. Since chunk and total are normally even, n
    // stays a whole number of samples.
    const std::int64_t n = std::min(chunk, total - done);
    if (std::fread(job.input.data(), 1, static_cast<std::size_t>(n), job.in.get()) != static_cast<std::size_t>(n))
      job.Fail("Errore fatale in lettura (cod. 01)!");
    std::uint32_t written = 0;
    // The count passed is in 16-bit samples, so 4608 bytes become 2304.
    const BE_ERR r = lame.beEncodeChunk(job.stream, static_cast<std::uint32_t>(n / 2),
                                        reinterpret_cast<const std::int16_t*>(job.input.data()),
                                        job.output.data(), &written);
    if (r != BE_ERR_SUCCESSFUL || written > buffer_size)
      job.Fail("Errore fatale: beEncodeChunk fallito " + std::to_string(r));
    if (written > 0 && std::fwrite(job.output.data(), 1, written, job.out.get()) != written)
      job.Fail("Errore fatale in scrittura (cod. 02)!");
    done += n;
    // Computed in 64 bits, so done * 100 cannot overflow for large files.
    if (OnProgress) OnProgress(*this, static_cast<std::int16_t>(done * 100 / total));
    // Lets the UI run between chunks; this is where a dialog can call Abort.
    platform::Pump();
    // Leaves the partial output file on disk, and OnEndFile does not fire.
    if (abort_) {
      job.Release();
      return false;
    }
  }

  // 5. What the encoder still holds.
  std::uint32_t written = 0;
  // Flushes the frames the encoder still holds. A size beyond the buffer is dropped rather than
  // written.
  lame.beDeinitStream(job.stream, job.output.data(), &written);
  if (written > buffer_size) written = 0;
  if (written > 0 && std::fwrite(job.output.data(), 1, written, job.out.get()) != written)
    job.Fail("Errore fatale in scrittura (cod. 03)!");
  // A write error may show only when the file is closed.
  if (std::fflush(job.out.get()) != 0) job.Fail("Errore fatale in scrittura (cod. 03)!");

  // 6. Release. A library that can, writes its tag frame (the exact length, without the
  // coder's delay and last frame's padding) into the closed file and closes the stream.
  job.out.reset();
  if (lame.beWriteInfoTag) {
    // Cleared first, so Release does not close the stream a second time after beWriteInfoTag has
    // done so.
    job.stream_open = false;
    lame.beWriteInfoTag(job.stream, output_name.c_str());
  }
  job.Release();
  // Fires only for a file that was fully encoded.
  if (OnEndFile) OnEndFile(*this, static_cast<std::int16_t>(index), output_name);
  return true;
}

int Mp3BitrateAt(int sampleRate, int bitrate) {
  static constexpr int kHigh[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static constexpr int kMiddle[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static constexpr int kLow[] = {8, 16, 24, 32, 40, 48, 56, 64};
  const std::span<const int> rates = sampleRate >= 32000 ? std::span<const int>(kHigh)
                                     : sampleRate >= 16000 ? std::span<const int>(kMiddle)
                                                           : std::span<const int>(kLow);
  // Only a strictly nearer rate replaces best, so a tie keeps the lower rate. For example, 44100
  // Hz asked for 144 gives 128, not 160. At 22050 Hz, asking 150 gives 144 (6 away, against 10 for
  // 160).
  int best = rates.front();
  for (int r : rates)
    if (std::abs(r - bitrate) < std::abs(best - bitrate)) best = r;
  return best;
}

}  // namespace orvane
