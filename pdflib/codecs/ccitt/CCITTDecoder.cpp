#include "pdflib/codecs/ccitt/CCITTDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/ccitt/FaxRunCodes.h"
#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

namespace {

constexpr std::string_view kEndOfLine = "000000000001";

enum class Kind : std::uint8_t { Invalid, Terminating, MakeUp, EndOfLine };

struct RunEntry {
  std::uint16_t run = 0;
  std::uint8_t length = 0;
  Kind kind = Kind::Invalid;
};

constexpr int kRunLookupBits = 13;  // the longest run code word

using RunTable = std::array<RunEntry, 1u << kRunLookupBits>;

void AddCode(RunTable& table, std::string_view bits, RunEntry entry) {
  std::uint32_t prefix = 0;
  for (char c : bits) prefix = (prefix << 1) | static_cast<std::uint32_t>(c == '1');
  const int free = kRunLookupBits - static_cast<int>(bits.size());
  entry.length = static_cast<std::uint8_t>(bits.size());
  for (std::uint32_t tail = 0; tail < (1u << free); ++tail) table[(prefix << free) | tail] = entry;
}

RunTable MakeRunTable(std::span<const TFaxRunCode> codes) {
  RunTable table{};
  for (const TFaxRunCode& code : codes)
    AddCode(table, code.Bits,
            {static_cast<std::uint16_t>(code.Run), 0, code.Run < 64 ? Kind::Terminating : Kind::MakeUp});
  for (const TFaxRunCode& code : FaxExtendedMakeUpCodes())
    AddCode(table, code.Bits, {static_cast<std::uint16_t>(code.Run), 0, Kind::MakeUp});
  AddCode(table, kEndOfLine, {0, 0, Kind::EndOfLine});
  return table;
}

const RunTable kWhiteTable = MakeRunTable(FaxWhiteRunCodes());
const RunTable kBlackTable = MakeRunTable(FaxBlackRunCodes());

// Two-dimensional mode codes (T.4 and T.6), looked up on the next 7 bits.
enum class Mode : std::uint8_t { Invalid, Pass, Horizontal, Vertical, Extension };

struct ModeEntry {
  Mode mode = Mode::Invalid;
  std::int8_t offset = 0;
  std::uint8_t length = 0;
};

std::array<ModeEntry, 128> MakeModeTable() {
  struct { std::string_view bits; Mode mode; int offset; } codes[] = {
      {"1", Mode::Vertical, 0},       {"011", Mode::Vertical, 1},      {"000011", Mode::Vertical, 2},
      {"0000011", Mode::Vertical, 3}, {"010", Mode::Vertical, -1},     {"000010", Mode::Vertical, -2},
      {"0000010", Mode::Vertical, -3}, {"0001", Mode::Pass, 0},        {"001", Mode::Horizontal, 0},
      {"0000001", Mode::Extension, 0},
  };
  std::array<ModeEntry, 128> table{};
  for (const auto& code : codes) {
    std::uint32_t prefix = 0;
    for (char c : code.bits) prefix = (prefix << 1) | static_cast<std::uint32_t>(c == '1');
    const int free = 7 - static_cast<int>(code.bits.size());
    for (std::uint32_t tail = 0; tail < (1u << free); ++tail)
      table[(prefix << free) | tail] = {code.mode, static_cast<std::int8_t>(code.offset),
                                        static_cast<std::uint8_t>(code.bits.size())};
  }
  return table;
}

const std::array<ModeEntry, 128> kModeTable = MakeModeTable();

constexpr std::array<std::uint8_t, 256> MakeReverseTable() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kReverseBits = MakeReverseTable();

constexpr const char* kInvalidG3 = "Invalid code encountered while decoding 2D group 3 compressed data.";
constexpr const char* kInvalidG4 = "Invalid code encountered while decoding 2D group 4 compressed data.";

}  // namespace

TODRCCITTDecoder::TODRCCITTDecoder(int width, bool fillBits, bool byteAlign, int bitOrder, int height)
    : ByteAlign(byteAlign), FillBits(fillBits), BitOrder(bitOrder), Width(width), Height(height) {}

bool TODRCCITTDecoder::Prepare(const TCCITTByteArray& data) {
  if (!ImageSizeAllowed(Width, Height)) return false;
  if (BitOrder != 1 && BitOrder != 2) throw ECCITTError("tag must be either 1 or 2.");
  RowBytes = (static_cast<std::size_t>(Width) + 7) / 8;
  CompressedData = data;
  if (BitOrder == 2)
    for (std::uint8_t& b : CompressedData) b = kReverseBits[b];
  BitPosition = 0;
  BitCount = static_cast<std::uint64_t>(CompressedData.size()) * 8;
  const std::size_t capacity = static_cast<std::size_t>(Width) + 4;
  ReferenceRow.assign(capacity, Width);
  CodingRow.assign(capacity, Width);
  ReferenceCount = 0;  // all white: only the sentinels
  ChangingCount = 0;
  return true;
}

// Bits past the end of the data read as 0.
std::uint32_t TODRCCITTDecoder::PeekBits(int n) const {
  const std::uint64_t byte = BitPosition >> 3;
  std::uint32_t window = 0;
  for (std::uint64_t i = 0; i < 3; ++i) {
    window <<= 8;
    if (byte + i < CompressedData.size()) window |= CompressedData[byte + i];
  }
  const int shift = 24 - static_cast<int>(BitPosition & 7) - n;
  return (window >> shift) & ((1u << n) - 1);
}

std::uint32_t TODRCCITTDecoder::ReadBits(int n) {
  const std::uint32_t value = PeekBits(n);
  BitPosition += static_cast<std::uint64_t>(n);
  return value;
}

// True when no one bit is left: the data ended, perhaps with padding after its last row.
bool TODRCCITTDecoder::OnlyZerosLeft() const {
  if (AtEnd()) return true;
  std::size_t byte = static_cast<std::size_t>(BitPosition >> 3);
  if ((CompressedData[byte] & (0xFF >> (BitPosition & 7))) != 0) return false;
  for (++byte; byte < CompressedData.size(); ++byte)
    if (CompressedData[byte] != 0) return false;
  return true;
}

void TODRCCITTDecoder::AlignToByte() { BitPosition = (BitPosition + 7) & ~std::uint64_t{7}; }

// One run of a colour: make-up codes summed up to the terminating code. The sum stops growing
// at the width, so no count of make-up codes can overflow it.
int TODRCCITTDecoder::DecodeRun(bool black) {
  const RunTable& table = black ? kBlackTable : kWhiteTable;
  int total = 0;
  while (true) {
    const RunEntry& entry = table[PeekBits(kRunLookupBits)];
    switch (entry.kind) {
      case Kind::Invalid: throw ECCITTError("Invalid code encountered.");
      case Kind::EndOfLine:
        throw ECCITTError(black ? "EOL code word encountered in Black run." : "EOL code word encountered in White run.");
      case Kind::MakeUp:
      case Kind::Terminating:
        BitPosition += entry.length;
        total = std::min(total + entry.run, Width);
        if (entry.kind == Kind::Terminating) return total;
    }
  }
}

void TODRCCITTDecoder::FillBlack(std::uint8_t* row, int from, int to) const {
  from = std::max(from, 0);
  to = std::min(to, Width);
  if (from >= to) return;
  int first = from >> 3;
  const int last = (to - 1) >> 3;
  const auto head = static_cast<std::uint8_t>(0xFF >> (from & 7));
  const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first++] |= head;
  if (last > first) std::memset(row + first, 0xFF, static_cast<std::size_t>(last - first));
  row[last] |= tail;
}

// Records a colour change; a change at the position of the previous one undoes it (a run of
// length 0), which keeps the list strictly increasing and within width + 1 entries.
void TODRCCITTDecoder::AddChange(int position) {
  if (ChangingCount > 0 && CodingRow[ChangingCount - 1] == position) {
    --ChangingCount;
    return;
  }
  if (ChangingCount + 3 >= CodingRow.size()) throw ECCITTError("Invalid code encountered.");
  CodingRow[ChangingCount++] = position;
}

// The row just decoded becomes the reference row, followed by sentinels at the width.
void TODRCCITTDecoder::FinishRow() {
  for (std::size_t i = ChangingCount; i < ChangingCount + 3; ++i) CodingRow[i] = Width;
  std::swap(ReferenceRow, CodingRow);
  ReferenceCount = ChangingCount;
  ChangingCount = 0;
  CurrentChanging = 0;
}

void TODRCCITTDecoder::DecodeRow(std::uint8_t* row) {
  StartCodingRow();
  int position = 0;
  bool black = false;
  while (position < Width) {
    // An end-of-line code where a run is expected ends the row early and stays unread.
    if (PeekBits(12) == 1) break;
    const int run = DecodeRun(black);
    const int end = std::min(position + run, Width);
    if (black) FillBlack(row, position, end);
    position = end;
    AddChange(position);
    black = !black;
  }
  FinishRow();
  if (ByteAlign) AlignToByte();
}

// Uncompressed mode (T.4 and T.6): code words of up to five pixels until an exit code, whose
// tag bit gives the colour to go on with. Answers the position reached.
int TODRCCITTDecoder::DecodeUncompressed(std::uint8_t* row, int position, int& color) {
  int current = color;
  auto put = [&](int pixelColor, int count) {
    for (int i = 0; i < count; ++i) {
      if (pixelColor != current) {
        AddChange(std::min(position, Width));
        current = pixelColor;
      }
      if (pixelColor) FillBlack(row, position, position + 1);
      if (position < Width) ++position;
    }
  };
  while (true) {
    int zeros = 0;
    while (zeros <= 10 && ReadBits(1) == 0) ++zeros;
    if (zeros <= 4) {
      put(0, zeros);
      put(1, 1);
    } else if (zeros == 5) {
      put(0, 5);  // 000001
    } else if (zeros <= 10) {
      put(0, zeros - 6);
      color = static_cast<int>(ReadBits(1));
      if (color != current) AddChange(std::min(position, Width));
      return position;
    } else {
      throw ECCITTError(kInvalidG4);
    }
  }
}

void TODRCCITTDecoder::Decode2DRow(std::uint8_t* row, TwoDMode mode) {
  const char* invalid = mode == TwoDMode::Group4 ? kInvalidG4 : kInvalidG3;
  StartCodingRow();
  int a0 = -1;
  int color = 0;  // 0 white, 1 black
  CurrentChanging = 0;
  while (a0 < Width) {
    // b1: the first changing element right of a0 of the colour opposite to a0's; b2 the next.
    std::size_t i = CurrentChanging;
    while (i > 0 && ReferenceRow[i - 1] > a0) --i;
    while (ReferenceRow[i] <= a0 && i < ReferenceCount) ++i;
    if ((i & 1) != static_cast<std::size_t>(color)) ++i;
    CurrentChanging = i;
    const int b1 = ReferenceRow[i];
    const int b2 = ReferenceRow[i + 1];
    const int start = std::max(a0, 0);

    const ModeEntry& entry = kModeTable[PeekBits(7)];
    switch (entry.mode) {
      case Mode::Pass:
        BitPosition += entry.length;
        if (color) FillBlack(row, start, b2);
        a0 = b2;
        break;
      case Mode::Horizontal: {
        BitPosition += entry.length;
        const int a1 = std::min(start + DecodeRun(color != 0), Width);
        const int a2 = std::min(a1 + DecodeRun(color == 0), Width);
        if (color) FillBlack(row, start, a1);
        else FillBlack(row, a1, a2);
        AddChange(a1);
        AddChange(a2);
        a0 = a2;
        break;
      }
      case Mode::Vertical: {
        BitPosition += entry.length;
        const int a1 = std::min(b1 + entry.offset, Width);
        if (a1 < start) throw ECCITTError(invalid);
        if (color) FillBlack(row, start, a1);
        AddChange(a1);
        color ^= 1;
        a0 = a1;
        break;
      }
      case Mode::Extension:
        if (mode == TwoDMode::Group3) throw ECCITTError(invalid);
        BitPosition += entry.length;
        if (ReadBits(3) != 7) throw ECCITTError(invalid);
        a0 = DecodeUncompressed(row, start, color);
        break;
      case Mode::Invalid:
        if (mode == TwoDMode::Group3) throw ECCITTError(invalid);
        // Any other code ends the row; an end-of-line code (as in the end-of-block mark) is
        // consumed so that the following rows go on past it.
        BitPosition += PeekBits(12) == 1 ? 12 : 7;
        a0 = Width;
        break;
    }
  }
  FinishRow();
}

// Skips an end-of-line code before a one-dimensional Group 3 row. The search for its one bit
// stops at the end of the data.
void TODRCCITTDecoder::SkipEOL1D() {
  const std::uint32_t next = PeekBits(8);
  if (next == 1) {
    BitPosition += 8;
  } else if (next == 0) {
    while (BitPosition < BitCount && ReadBits(1) == 0) {
    }
  }
}

// Reads the end-of-line code before a Group 3 two-dimensional row and answers its tag bit:
// true for a one-dimensional row.
bool TODRCCITTDecoder::ReadEOL(bool firstRow) {
  // There must be an end-of-line code (eleven zero bits and a one) ahead in the data.
  {
    int zeros = 0;
    std::uint64_t at = BitPosition;
    bool found = false;
    for (; at < BitCount; ++at) {
      const bool one = (CompressedData[at >> 3] >> (7 - (at & 7))) & 1;
      if (one && zeros >= 11) {
        found = true;
        break;
      }
      zeros = one ? 0 : zeros + 1;
    }
    if (!found) throw ECCITTError("EOL not found");
  }
  if (FillBits) {
    const int bitsLeft = static_cast<int>(8 - (BitPosition & 7)) & 7;
    if (bitsLeft > 0 && ReadBits(bitsLeft) != 0) throw ECCITTError("All fill bits preceding EOL code must be 0.");
    if (bitsLeft > 0 && bitsLeft < 4 && ReadBits(8) != 0)
      throw ECCITTError("All fill bits preceding EOL code must be 0.");
    std::uint32_t next = ReadBits(8);
    if (firstRow && (next >> 4) == 1) {
      // The code was not padded after all: its last four bits were 0001.
      FillBits = false;
      BitPosition -= 4;
    } else {
      while (next != 1) {
        if (next != 0) throw ECCITTError("0 bits expected before EOL");
        if (AtEnd()) throw ECCITTError("EOL not found");
        next = ReadBits(8);
      }
    }
  } else {
    const std::uint32_t code = ReadBits(12);
    if (firstRow && code == 0 && PeekBits(4) == 1) {
      BitPosition += 4;
      FillBits = true;
    } else if (code != 1) {
      throw ECCITTError("Scanline must begin with EOL code word.");
    }
  }
  return ReadBits(1) == 1;
}

void TODRCCITTDecoder::DecodeG31D(TCCITTByteArray& output, const TCCITTByteArray& data) {
  DecodeIntoBuffer(TCCITTMode::Group31D, output, data);
}

void TODRCCITTDecoder::DecodeG32D(TCCITTByteArray& output, const TCCITTByteArray& data) {
  DecodeIntoBuffer(TCCITTMode::Group32D, output, data);
}

void TODRCCITTDecoder::DecodeG4(TCCITTByteArray& output, const TCCITTByteArray& data) {
  if (!DecodeIntoBuffer(TCCITTMode::Group4, output, data)) std::fill(output.begin(), output.end(), std::uint8_t{0});
}

bool TODRCCITTDecoder::DecodeIntoBuffer(TCCITTMode mode, TCCITTByteArray& output, const TCCITTByteArray& data) {
  if (!ImageSizeAllowed(Width, Height)) return true;
  RowBytes = (static_cast<std::size_t>(Width) + 7) / 8;
  if (output.size() < RowBytes * static_cast<std::size_t>(Height))
    output.resize(RowBytes * static_cast<std::size_t>(Height), 0);
  // The rows are decoded in place: what a damaged row got before the damage stays.
  return Run(mode, data, [&](int y) { return output.data() + RowBytes * static_cast<std::size_t>(y); }, nullptr);
}

bool TODRCCITTDecoder::DecodeRows(TCCITTMode mode, const TCCITTByteArray& data,
                                  const std::function<void(const std::uint8_t*)>& rowDone) {
  if (!ImageSizeAllowed(Width, Height)) return false;
  std::vector<std::uint8_t> row((static_cast<std::size_t>(Width) + 7) / 8);
  return Run(
      mode, data,
      [&](int) {
        std::fill(row.begin(), row.end(), std::uint8_t{0});
        return row.data();
      },
      [&](int) { rowDone(row.data()); });
}

bool TODRCCITTDecoder::Run(TCCITTMode mode, const TCCITTByteArray& data, const std::function<std::uint8_t*(int)>& rowAt,
                           const std::function<void(int)>& rowDone) {
  int y = 0;
  const auto finish = [&] {
    if (rowDone) rowDone(y);
    ++y;
    // A large picture takes long: a page called off stops between rows.
    if (y % 64 == 0) TWorkCancellation::Check();
  };
  try {
    if (!Prepare(data)) return false;
    if (mode == TCCITTMode::Group31D) {
      for (; y < Height && !AtEnd(); finish()) {
        std::uint8_t* row = rowAt(y);
        SkipEOL1D();
        if (AtEnd()) break;
        DecodeRow(row);
      }
    } else if (mode == TCCITTMode::Group32D) {
      for (; y < Height && !OnlyZerosLeft(); finish()) {
        std::uint8_t* row = rowAt(y);
        const bool oneD = ReadEOL(y == 0);
        if (y == 0 && !oneD) throw ECCITTError("First scanline must be 1D encoded.");
        if (oneD) DecodeRow(row);
        else Decode2DRow(row, TwoDMode::Group3);
      }
    } else {
      for (; y < Height && !AtEnd(); finish()) {
        Decode2DRow(rowAt(y), TwoDMode::Group4);
        if (ByteAlign) AlignToByte();
      }
    }
  } catch (const ECCITTError&) {
    // Group 4 damage voids the whole picture; Group 3 one-dimensional decoding keeps the rows
    // done so far, the damaged one with them; Group 3 two-dimensional damage is the caller's.
    if (mode == TCCITTMode::Group4) return false;
    if (mode == TCCITTMode::Group32D) throw;
    if (y < Height) finish();
  }
  // The rows after the data's end stay white.
  for (; y < Height; finish()) rowAt(y);
  return true;
}

}  // namespace orvane::pdf
