#include "pdflib/Flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane::pdf {
namespace {

struct InflateStream {
  z_stream z{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&z);
  }
};

}  // namespace

std::string DeflateString(std::string_view data) {
  if (data.empty()) return {};
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::string out(length, '\0');
  int r = compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                    static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  if (r != Z_OK) return {};
  out.resize(length);
  return out;
}

namespace {

// Inflates data in pieces of at most kChunk bytes, handing each to sink(bytes, count); the sink
// answers false to stop. Answers false for damaged data and for more than maxOutput bytes in all;
// a stream cut short ends with what came out of it.
constexpr std::size_t kChunk = 65536;

template <class Sink>
bool InflateChunks(std::string_view data, std::size_t maxOutput, Sink&& sink) {
  InflateStream stream;
  if (inflateInit(&stream.z) != Z_OK) return false;
  stream.open = true;
  // The chunk stays in cache between zlib writing it and the sink reading it.
  char chunk[kChunk];
  std::size_t total = 0;
  const char* input = data.data();
  std::size_t inputLeft = data.size();
  while (true) {
    if (stream.z.avail_in == 0 && inputLeft > 0) {
      auto piece = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
      stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
      stream.z.avail_in = piece;
      input += piece;
      inputLeft -= piece;
    }
    stream.z.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.z.avail_out = kChunk;
    const int r = inflate(&stream.z, Z_NO_FLUSH);
    const std::size_t produced = kChunk - stream.z.avail_out;
    if (produced > maxOutput - total) return false;
    total += produced;
    if (produced > 0 && !sink(chunk, produced)) return false;
    if (r == Z_STREAM_END) return true;
    const bool inputUsedUp = stream.z.avail_in == 0 && inputLeft == 0;
    if (r == Z_OK) {
      if (inputUsedUp && stream.z.avail_out > 0) return true;  // cut short: keep what came out
      continue;
    }
    return r == Z_BUF_ERROR && inputUsedUp;
  }
}

std::size_t ReserveEstimate(std::size_t input, std::size_t maxOutput) {
  // Reserved, not filled: pages never written cost address space only, and a generous guess
  // saves copying the output as it grows. Zlib streams of PDF files rarely expand more.
  constexpr std::size_t kExpected = 8;
  const std::size_t estimate = input < maxOutput / kExpected ? input * kExpected : maxOutput;
  return std::min<std::size_t>(std::max<std::size_t>(estimate, kChunk), maxOutput);
}

// Gives back most of a reservation that turned out far too large.
std::string Trimmed(std::string out) {
  if (out.capacity() > 4 * out.size() + kChunk) out.shrink_to_fit();
  return out;
}

// PNG rows undone as they come out of zlib, while they are still in cache.
std::string InflatePngRows(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput) {
  const TPredictorShape shape = PredictorShapeOf(parms, maxOutput);
  const std::size_t rowLength = shape.rowLength;
  if (rowLength == 0) return {};
  std::string out;
  out.reserve(ReserveEstimate(data.size(), maxOutput));
  std::string pending;  // the start of a row split between two chunks
  const std::vector<std::uint8_t> zeros(rowLength, 0);
  auto emitRow = [&](const char* filtered) {
    const auto type = static_cast<std::uint8_t>(filtered[0]);
    out.append(filtered + 1, rowLength);
    auto* row = reinterpret_cast<std::uint8_t*>(out.data()) + out.size() - rowLength;
    UndoPngRow(type, row, out.size() > rowLength ? row - rowLength : zeros.data(), rowLength, shape.pngBytesPerPixel);
  };
  const bool ok = InflateChunks(data, maxOutput, [&](const char* p, std::size_t n) {
    if (!pending.empty()) {
      const std::size_t take = std::min(n, rowLength + 1 - pending.size());
      pending.append(p, take);
      p += take;
      n -= take;
      if (pending.size() < rowLength + 1) return true;
      emitRow(pending.data());
      pending.clear();
    }
    for (; n >= rowLength + 1; p += rowLength + 1, n -= rowLength + 1) emitRow(p);
    pending.assign(p, n);
    return true;
  });
  return ok ? Trimmed(std::move(out)) : std::string();
}

}  // namespace

std::string InflateString(std::string_view data, std::size_t maxOutput) {
  if (data.empty() || maxOutput == 0) return {};
  std::string out;
  out.reserve(ReserveEstimate(data.size(), maxOutput));
  const bool ok = InflateChunks(data, maxOutput, [&](const char* p, std::size_t n) {
    out.append(p, n);
    return true;
  });
  return ok ? Trimmed(std::move(out)) : std::string();
}

std::string InflateWithPredictor(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput) {
  if (parms.Predictor >= 10 && parms.Predictor <= 15) {
    if (data.empty() || maxOutput == 0) return {};
    return InflatePngRows(data, parms, maxOutput);
  }
  return UndoPredictor(InflateString(data, maxOutput), parms);
}

}  // namespace orvane::pdf
