#include "pdflib/filters/PDFLZWDecompressor.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {
namespace {

constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kTableSize = 4096;
constexpr std::uint16_t kNoPrefix = 0xFFFF;
// Output bytes between two looks at whether the thread's work has been called off.
constexpr std::size_t kCancellationStep = 65536;

class BitReader {
 public:
  explicit BitReader(std::string_view data) : data_(reinterpret_cast<const std::uint8_t*>(data.data())), bits_(data.size() * 8) {}
  // The next code of width bits, or the end-of-data code when fewer bits remain.
  unsigned Read(unsigned width) {
    if (bit_ + width > bits_) return kEndCode;
    const std::size_t byte = bit_ / 8;
    std::uint32_t window = std::uint32_t(data_[byte]) << 16;
    if (byte + 1 < bits_ / 8) window |= std::uint32_t(data_[byte + 1]) << 8;
    if (byte + 2 < bits_ / 8) window |= data_[byte + 2];
    const unsigned shift = 24 - static_cast<unsigned>(bit_ % 8) - width;
    bit_ += width;
    return (window >> shift) & ((1u << width) - 1);
  }

 private:
  const std::uint8_t* data_;
  std::size_t bits_;
  std::size_t bit_ = 0;
};

// The string table: each entry is its prefix entry plus one byte, so an entry is written out
// by walking its prefixes backwards, one copy per byte.
struct Table {
  std::uint16_t prefix[kTableSize];
  std::uint8_t suffix[kTableSize];
  std::uint8_t first[kTableSize];
  std::uint16_t length[kTableSize];

  Table() {
    for (unsigned i = 0; i < kTableSize; ++i) {
      prefix[i] = kNoPrefix;
      suffix[i] = first[i] = static_cast<std::uint8_t>(i);
      length[i] = i < 256 ? 1 : 0;
    }
  }

  void Store(unsigned at, unsigned previous, std::uint8_t byte) {
    if (length[previous] == 0) {
      prefix[at] = kNoPrefix;
      length[at] = 1;
      first[at] = byte;
    } else {
      prefix[at] = static_cast<std::uint16_t>(previous);
      length[at] = static_cast<std::uint16_t>(length[previous] + 1);
      first[at] = first[previous];
    }
    suffix[at] = byte;
  }
};

// Appends an entry's string to out; false when out would pass max bytes.
bool PutEntry(const Table& table, unsigned code, std::string& out, std::size_t max) {
  std::size_t length = table.length[code];
  if (length == 0) return true;
  if (out.size() + length > max) return false;
  const std::size_t end = out.size() + length;
  // Grown by doubling so that a long output is not copied for every code.
  if (end > out.capacity()) out.reserve(std::max(end, 2 * out.capacity()));
  out.resize(end);
  char* p = out.data() + end;
  for (unsigned c = code; length > 0 && c < kTableSize; --length, c = table.prefix[c])
    *--p = static_cast<char>(table.suffix[c]);
  return true;
}

}  // namespace

// The table, the code reader and the width of one LZW stream between two pieces of output.
struct TPDFLZWPieces::State {
  State(std::string codes, bool earlyChange)
      : data(std::move(codes)), reader(data), early(earlyChange ? 1 : 0), growAt(511 - early) {}

  // Decodes codes, appending their strings to out, until out has grown by want bytes or the
  // data ends (answering false); false too when out would pass max bytes.
  bool DecodeSome(std::string& out, std::size_t want, std::size_t max);

  std::string data;
  Table table;
  BitReader reader;
  unsigned early;
  unsigned width = 9;
  unsigned growAt;
  unsigned next = 258;
  unsigned previous = 0;
  bool started = false;
  bool ended = false;
  bool tooLong = false;
};

bool TPDFLZWPieces::State::DecodeSome(std::string& out, std::size_t want, std::size_t max) {
  const std::size_t until = out.size() + want;
  if (!started) {
    started = true;
    unsigned code = reader.Read(width);
    if (code == kClearCode) code = reader.Read(width);
    if (code == kEndCode) return !(ended = true);
    if (!PutEntry(table, code, out, max)) return !(ended = tooLong = true);
    previous = code;
  }
  std::size_t look = out.size();
  while (!ended && out.size() < until) {
    if (out.size() >= look) {
      TWorkCancellation::Check();
      look = out.size() + kCancellationStep;
    }
    const unsigned code = reader.Read(width);
    if (code == kEndCode) {
      ended = true;
      break;
    }
    if (code == kClearCode) {
      // Entries of the old table are forgotten: a new entry may otherwise be built on a slot
      // that is overwritten later, and its prefix chain would no longer match its length.
      for (unsigned i = 258; i < next && i < kTableSize; ++i) table.length[i] = 0;
      width = 9;
      growAt = 511 - early;
      next = 257;
      continue;
    }
    bool store = false;
    std::uint8_t byte = 0;
    if (code < next) {
      if (!PutEntry(table, code, out, max)) return !(ended = tooLong = true);
      if (table.length[code] > 0) {
        store = true;
        byte = table.first[code];
      }
    } else {
      // The code names the entry being made: the previous string plus its own first byte.
      if (table.length[previous] > 0) {
        byte = table.first[previous];
        if (!PutEntry(table, previous, out, max) || out.size() + 1 > max) return !(ended = tooLong = true);
        out += static_cast<char>(byte);
      }
      store = true;
    }
    // Once the table is full no entry is added or overwritten, so no entry can grow longer
    // than the table and a short input cannot ask for an unbounded output.
    if (store && next < kTableSize) {
      if (code >= next && table.length[previous] == 0) {
        table.length[next] = 0;
      } else {
        table.Store(next, previous, byte);
      }
      if (next == growAt && width < 12) {
        ++width;
        growAt = (1u << width) - 1 - early;
      }
      ++next;
    }
    previous = code;
  }
  return !ended;
}

TPDFLZWPieces::TPDFLZWPieces(std::string data, bool earlyChange)
    : state_(std::make_unique<State>(std::move(data), earlyChange)) {}

TPDFLZWPieces::~TPDFLZWPieces() = default;

std::size_t TPDFLZWPieces::Read(std::string& out, std::size_t want) {
  const std::size_t old = out.size();
  if (!state_->ended) state_->DecodeSome(out, want, std::string::npos);
  return out.size() - old;
}

std::string TPDFLZWDecompressor::Decode(std::string_view data, std::size_t maxOutput) const {
  auto state = std::make_unique<TPDFLZWPieces::State>(std::string(data), EarlyChange);
  std::string out;
  out.reserve(4096);
  while (state->DecodeSome(out, std::string::npos, maxOutput)) {
  }
  if (state->tooLong) return {};
  return out;
}

std::string TPDFLZWDecompressor::DecodeWithParms(std::string_view data, const TPDFLZWParms& parms,
                                                 std::size_t maxOutput) const {
  return UndoTiffPredictor(Decode(data, maxOutput), parms);
}

}  // namespace orvane::pdf
