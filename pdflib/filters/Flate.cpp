#include "pdflib/filters/Flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {
namespace {

struct DeflateStream {
  z_stream z{};
  bool open = false;
  ~DeflateStream() {
    if (open) deflateEnd(&z);
  }
};

struct InflateStream {
  z_stream z{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&z);
  }
};

}  // namespace

std::string DeflateString(std::string_view data, bool fast) {
  if (data.empty()) return {};
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::string out(length, '\0');
  int r = compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                    static_cast<uLong>(data.size()), fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
  if (r != Z_OK) return {};
  out.resize(length);
  return out;
}

std::string DeflatePieces(std::size_t count, const std::function<std::string_view(std::size_t)>& piece, bool fast) {
  DeflateStream stream;
  if (deflateInit(&stream.z, fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  stream.open = true;
  std::string out;
  unsigned char chunk[65536];
  bool any = false;
  for (std::size_t i = 0; i <= count; ++i) {
    const bool last = i == count;
    const std::string_view data = last ? std::string_view() : piece(i);
    any = any || !data.empty();
    // zlib takes at most UINT_MAX bytes at a time.
    std::size_t done = 0;
    do {
      const std::size_t take = std::min<std::size_t>(data.size() - done, UINT_MAX);
      stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + done));
      stream.z.avail_in = static_cast<uInt>(take);
      done += take;
      const int flush = last ? Z_FINISH : Z_NO_FLUSH;
      int r;
      do {
        stream.z.next_out = chunk;
        stream.z.avail_out = sizeof chunk;
        r = deflate(&stream.z, flush);
        if (r == Z_STREAM_ERROR) return {};
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.z.avail_out);
      } while (stream.z.avail_out == 0 || (last && r != Z_STREAM_END));
    } while (done < data.size());
  }
  return any ? out : std::string();
}

namespace {

// Inflates data piece by piece: area(total) answers where the next piece may go and how many
// bytes fit (total counts the bytes produced so far), and sink(bytes, count) takes each piece,
// answering false to stop. Answers false for damaged data and for more than maxOutput bytes in
// all; a stream cut short ends with what came out of it. Throws when the thread's work is
// called off (TWorkCancellation), looking before each piece.
constexpr std::size_t kChunk = 65536;

template <class Area, class Sink>
bool InflatePieces(std::string_view data, std::size_t maxOutput, Area&& area, Sink&& sink) {
  InflateStream stream;
  if (inflateInit(&stream.z) != Z_OK) return false;
  stream.open = true;
  std::size_t total = 0;
  const char* input = data.data();
  std::size_t inputLeft = data.size();
  while (true) {
    TWorkCancellation::Check();
    if (stream.z.avail_in == 0 && inputLeft > 0) {
      auto piece = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
      stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
      stream.z.avail_in = piece;
      input += piece;
      inputLeft -= piece;
    }
    const auto [buffer, room] = area(total);
    stream.z.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&stream.z, Z_NO_FLUSH);
    const std::size_t produced = room - stream.z.avail_out;
    if (produced > maxOutput - total) return false;
    total += produced;
    if (produced > 0 && !sink(buffer, produced)) return false;
    if (r == Z_STREAM_END) return true;
    const bool inputUsedUp = stream.z.avail_in == 0 && inputLeft == 0;
    if (r == Z_OK) {
      if (inputUsedUp && stream.z.avail_out > 0) return true;  // cut short: keep what came out
      continue;
    }
    return r == Z_BUF_ERROR && inputUsedUp;
  }
}

// InflatePieces through one buffer of kChunk bytes, which stays in cache between zlib writing
// it and the sink reading it.
template <class Sink>
bool InflateChunks(std::string_view data, std::size_t maxOutput, Sink&& sink) {
  char chunk[kChunk];
  return InflatePieces(
      data, maxOutput, [&](std::size_t) { return std::pair<char*, std::size_t>(chunk, kChunk); },
      std::forward<Sink>(sink));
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

// PNG rows undone as they come out of zlib, while they are still in cache, handed to
// rows(bytes, count) a run of whole rows at a time, and last the part of a row the data cut
// short. Zlib writes into a buffer that starts with the last row undone (the row above the next
// one) and goes on with the filtered bytes that came after it, in pieces large enough that it
// seldom has to copy into its own window; each complete row moves down over the type bytes
// before it and is undone in place. False for damaged data, output beyond maxOutput and
// parameters without a row.
template <class Rows>
bool InflatePngRowPieces(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput, Rows&& rows) {
  const TPredictorShape shape = PredictorShapeOf(parms, maxOutput);
  const std::size_t rowLength = shape.rowLength;
  if (rowLength == 0 || data.empty() || maxOutput == 0) return false;
  constexpr std::size_t kPiece = 4 * kChunk;
  std::string buffer(rowLength, '\0');  // the first row above is all zero
  std::size_t rowsDone = 0;  // rows undone since the buffer last moved down
  std::size_t filled = 0;    // bytes zlib has written after the row above, type bytes included
  auto area = [&](std::size_t total) {
    // One byte past maxOutput is enough for zlib to show that the stream goes on.
    const std::size_t room = maxOutput - total < kPiece ? maxOutput - total + 1 : kPiece;
    const std::size_t end = rowLength + filled + room;
    if (buffer.size() < end) buffer.resize(end);
    return std::pair<char*, std::size_t>(buffer.data() + rowLength + filled, room);
  };
  auto sink = [&](const char*, std::size_t n) {
    filled += n;
    auto* base = reinterpret_cast<std::uint8_t*>(buffer.data()) + rowLength;
    // Row r's filtered bytes start r type bytes further on than its undone place.
    while ((rowsDone + 2) * (rowLength + 1) <= filled) {
      std::uint8_t* first = base + rowsDone * rowLength;
      std::uint8_t* second = first + rowLength;
      const std::uint8_t firstType = first[rowsDone], secondType = second[rowsDone + 1];
      std::memmove(first, first + rowsDone + 1, rowLength);
      std::memmove(second, second + rowsDone + 2, rowLength);
      const std::uint8_t* up = first - rowLength;
      if (!UndoPngRowPair(firstType, first, secondType, second, up, rowLength, shape.pngBytesPerPixel)) {
        UndoPngRow(firstType, first, up, rowLength, shape.pngBytesPerPixel);
        UndoPngRow(secondType, second, first, rowLength, shape.pngBytesPerPixel);
      }
      rowsDone += 2;
    }
    for (; (rowsDone + 1) * (rowLength + 1) <= filled; ++rowsDone) {
      std::uint8_t* row = base + rowsDone * rowLength;
      const std::uint8_t* filtered = row + rowsDone;
      const std::uint8_t type = filtered[0];
      std::memmove(row, filtered + 1, rowLength);
      UndoPngRow(type, row, row - rowLength, rowLength, shape.pngBytesPerPixel);
    }
    if (rowsDone == 0) return true;
    rows(base, rowsDone * rowLength);
    // The last row undone becomes the row above; the bytes of the rows to come follow it.
    std::memmove(base - rowLength, base + (rowsDone - 1) * rowLength, rowLength);
    const std::size_t used = rowsDone * (rowLength + 1);
    std::memmove(base, base + used, filled - used);
    filled -= used;
    rowsDone = 0;
    return true;
  };
  if (!InflatePieces(data, maxOutput, area, sink)) return false;
  if (filled > 1) {
    // Laid out as UndoCutPngRow takes a cut row after one whole row: that row, then a type
    // byte's place, then the cut row's bytes.
    std::string cut = buffer.substr(0, rowLength) + '\0' + buffer.substr(rowLength, filled);
    UndoCutPngRow(cut, 1, filled, rowLength, shape.pngBytesPerPixel);
    rows(reinterpret_cast<const std::uint8_t*>(cut.data()) + rowLength, cut.size() - rowLength);
  }
  return true;
}

// TIFF predictor 2 rows undone as they come out of zlib, handed to rows(bytes, count) a run of
// whole rows at a time, and last the part of a row the data cut short, undone as if its missing
// bytes were zero. Zlib writes after the bytes of a row not yet whole, so the buffer holds at
// most a row and a piece, whatever the picture's size. False for damaged data, output beyond
// maxOutput, no output, and rows longer than all the data and one byte more (which UndoPredictor
// refuses too).
template <class Rows>
bool InflateTiffRowPieces(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput, Rows&& rows) {
  const std::size_t rowLength = PredictorShapeOf(parms, maxOutput).rowLength;
  if (rowLength == 0 || data.empty() || maxOutput == 0) return false;
  constexpr std::size_t kPiece = 4 * kChunk;
  std::string buffer;
  std::size_t filled = 0;  // bytes at the buffer's start not yet handed on
  bool handed = false;
  auto area = [&](std::size_t total) {
    const std::size_t room = maxOutput - total < kPiece ? maxOutput - total + 1 : kPiece;
    if (buffer.size() < filled + room) buffer.resize(filled + room);
    return std::pair<char*, std::size_t>(buffer.data() + filled, room);
  };
  auto sink = [&](const char*, std::size_t n) {
    filled += n;
    const std::size_t whole = filled / rowLength * rowLength;
    if (whole == 0) return true;
    auto* base = reinterpret_cast<std::uint8_t*>(buffer.data());
    for (std::size_t at = 0; at < whole; at += rowLength) UndoTiffRow(base + at, rowLength, parms);
    rows(base, whole);
    handed = true;
    std::memmove(base, base + whole, filled - whole);
    filled -= whole;
    return true;
  };
  if (!InflatePieces(data, maxOutput, area, sink)) return false;
  if (filled == 0) return handed;
  if (!handed && rowLength > filled + 1) return false;
  if (buffer.size() < rowLength) buffer.resize(rowLength);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin() + static_cast<std::ptrdiff_t>(rowLength), '\0');
  auto* base = reinterpret_cast<std::uint8_t*>(buffer.data());
  UndoTiffRow(base, rowLength, parms);
  rows(base, filled);
  return true;
}

// The rows a Rows piece function (InflatePngRowPieces, InflateTiffRowPieces) hands on, joined.
template <class Pieces>
std::string JoinedRows(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput, Pieces&& pieces) {
  std::string out;
  out.reserve(ReserveEstimate(data.size(), maxOutput));
  const bool ok = pieces(data, parms, maxOutput, [&](const std::uint8_t* bytes, std::size_t count) {
    out.append(reinterpret_cast<const char*>(bytes), count);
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
    return JoinedRows(data, parms, maxOutput, [](auto&&... args) { return InflatePngRowPieces(args...); });
  }
  if (parms.Predictor == 2)
    return JoinedRows(data, parms, maxOutput, [](auto&&... args) { return InflateTiffRowPieces(args...); });
  return UndoPredictor(InflateString(data, maxOutput), parms);
}

bool InflateWithPredictorPieces(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput,
                                const std::function<void(const char*, std::size_t)>& sink) {
  if (parms.Predictor >= 10 && parms.Predictor <= 15)
    return InflatePngRowPieces(data, parms, maxOutput, [&](const std::uint8_t* bytes, std::size_t count) {
      sink(reinterpret_cast<const char*>(bytes), count);
    });
  if (parms.Predictor == 2)
    return InflateTiffRowPieces(data, parms, maxOutput, [&](const std::uint8_t* bytes, std::size_t count) {
      sink(reinterpret_cast<const char*>(bytes), count);
    });
  if (data.empty() || maxOutput == 0) return false;
  return InflateChunks(data, maxOutput, [&](const char* bytes, std::size_t count) {
    sink(bytes, count);
    return true;
  });
}

}  // namespace orvane::pdf
