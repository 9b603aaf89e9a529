/*
 * Builds Huffman tables of ranged lines for JBIG2 and reads values with them. BuildHuffmanTable
 * gives each coded line a canonical prefix code and orders the lines by prefix length. The fifteen
 * standard tables are built through Make on the first StandardTable call and kept. DecodeValue
 * expects a table built this way: it reads bits only as far as each line's length and stops at the
 * closing kHuffmanEnd line.
 */
#include "pdflib/codecs/jbig2/HuffmanDecoder.h"

#include <algorithm>
#include <array>

namespace orvane::pdf {

void BuildHuffmanTable(THuffmanTable& table) {
  // Stable: lines of equal prefix length keep their order.
  THuffmanTable sorted;
  sorted.reserve(table.size());
  // Used when the table has no end line of its own.
  THuffmanLine end{0, 0, kHuffmanEnd, 0};
  std::vector<const THuffmanLine*> coded;
  for (const THuffmanLine& line : table) {
    if (line.RangeLength == kHuffmanEnd) end = line;
    else if (line.PrefixLength > 0) coded.push_back(&line);
  }
  std::stable_sort(coded.begin(), coded.end(),
                   [](const THuffmanLine* a, const THuffmanLine* b) { return a->PrefixLength < b->PrefixLength; });
  std::uint32_t code = 0;
  int previousLength = 0;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    THuffmanLine line = *coded[i];
    if (i == 0) code = 0;
    else code = (code + 1) << (line.PrefixLength - previousLength);
    line.PrefixCode = code;
    previousLength = line.PrefixLength;
    sorted.push_back(line);
  }
  sorted.push_back(end);
  table = std::move(sorted);
}

namespace {

// U, L and O are sentinel RangeLength values that DecodeValue treats as an upper range, a lower
// range and OOB.
constexpr int U = 32;                  // upper range: 32 bits added to the range low
constexpr int L = kHuffmanLowerRange;  // lower range: 32 bits taken from the range low
constexpr int O = kHuffmanOOB;

// Rows are written as prefix length, range length, range low; Make reorders them into
// THuffmanLine's field order.
struct TRow {
  int PrefixLength;
  int RangeLength;
  std::int64_t RangeLow;
};

THuffmanTable Make(std::initializer_list<TRow> rows) {
  THuffmanTable t;
  for (const TRow& r : rows) t.push_back({r.RangeLow, r.PrefixLength, r.RangeLength, 0});
  t.push_back({0, 0, kHuffmanEnd, 0});
  BuildHuffmanTable(t);
  return t;
}

// The array holds standard table 1 first, so table n sits at index n − 1.
std::array<THuffmanTable, 15> MakeStandardTables() {
  return {
      Make({{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {3, U, 65808}}),
      Make({{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {6, U, 75}, {6, O, 0}}),
      Make({{8, 8, -256}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {8, L, -257},
            {7, U, 75}, {6, O, 0}}),
      Make({{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {5, U, 76}}),
      Make({{7, 8, -255}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {7, L, -256},
            {6, U, 76}}),
      Make({{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64},
            {4, 5, -32}, {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512}, {4, 10, 1024},
            {6, L, -2049}, {6, U, 2048}}),
      Make({{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
            {4, 5, 0}, {5, 5, 32}, {5, 6, 64}, {4, 7, 128}, {3, 8, 256}, {3, 9, 512}, {3, 10, 1024},
            {5, L, -1025}, {5, U, 2048}}),
      Make({{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1}, {2, 1, 0},
            {5, 0, 2}, {6, 0, 3}, {3, 4, 4}, {6, 1, 20}, {4, 4, 22}, {4, 5, 38}, {5, 6, 70},
            {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, {9, L, -16}, {9, U, 1670},
            {2, O, 0}}),
      Make({{8, 4, -31}, {9, 2, -15}, {8, 2, -11}, {9, 1, -7}, {7, 1, -5}, {4, 1, -3}, {3, 1, -1},
            {3, 1, 1}, {5, 1, 3}, {6, 1, 5}, {3, 5, 7}, {6, 2, 39}, {4, 5, 43}, {4, 6, 75},
            {5, 7, 139}, {5, 8, 267}, {6, 8, 523}, {7, 9, 779}, {6, 11, 1291}, {9, L, -32},
            {9, U, 3339}, {2, O, 0}}),
      Make({{7, 4, -21}, {8, 0, -5}, {7, 0, -4}, {5, 0, -3}, {2, 2, -2}, {5, 0, 2}, {6, 0, 3},
            {7, 0, 4}, {8, 0, 5}, {2, 6, 6}, {5, 5, 70}, {6, 5, 102}, {6, 6, 134}, {6, 7, 198},
            {6, 8, 326}, {6, 9, 582}, {6, 10, 1094}, {7, 11, 2118}, {8, L, -22}, {8, U, 4166},
            {2, O, 0}}),
      Make({{1, 0, 1}, {2, 1, 2}, {4, 0, 4}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13}, {7, 2, 17},
            {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {7, U, 141}}),
      Make({{1, 0, 1}, {2, 0, 2}, {3, 1, 3}, {5, 0, 5}, {5, 1, 6}, {6, 1, 8}, {7, 0, 10}, {7, 1, 11},
            {7, 2, 13}, {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, {8, U, 73}}),
      Make({{1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {5, 0, 4}, {4, 1, 5}, {3, 3, 7}, {6, 1, 15}, {6, 2, 17},
            {6, 3, 21}, {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, {7, U, 141}}),
      Make({{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}}),
      Make({{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1},
            {4, 0, 2}, {5, 1, 3}, {6, 2, 5}, {7, 4, 9}, {7, L, -25}, {7, U, 25}}),
  };
}

}  // namespace

const THuffmanTable& StandardTable(int n) {
  // Built on the first call and reused afterwards. A number outside 1..15 throws instead of
  // indexing past the array.
  static const std::array<THuffmanTable, 15> tables = MakeStandardTables();
  if (n < 1 || n > 15) throw EJBIG2Error("no such standard table");
  return tables[static_cast<std::size_t>(n - 1)];
}

std::optional<std::int64_t> THuffmanDecoder::DecodeValue(const THuffmanTable& table) {
  std::uint32_t prefix = 0;
  int length = 0;
  // The lines come in ascending prefix length, so the prefix read so far only grows as it is
  // compared with each line in turn.
  for (const THuffmanLine& line : table) {
    if (line.RangeLength == kHuffmanEnd) break;
    if (line.PrefixLength == 0) continue;
    while (length < line.PrefixLength) {
      // No code is longer than 32 bits; a longer read would overflow the 32-bit prefix.
      if (length >= 32) throw EJBIG2Error("Huffman code too long");
      prefix = (prefix << 1) | static_cast<std::uint32_t>(reader_->NextBit());
      ++length;
    }
    if (length != line.PrefixLength || prefix != line.PrefixCode) continue;
    if (line.RangeLength == kHuffmanOOB) return std::nullopt;
    // A lower-range line subtracts 32 bits from its low. For example, table 3 gives −257 − n.
    if (line.RangeLength == kHuffmanLowerRange) return line.RangeLow - static_cast<std::int64_t>(reader_->NextBits(32));
    // For example, table 1's first line (code 0, 4 bits, low 0) turns the bits 0 0101 into 5.
    if (line.RangeLength > 0) return line.RangeLow + static_cast<std::int64_t>(reader_->NextBits(line.RangeLength));
    return line.RangeLow;
  }
  // The end line was reached, or the table ran out, without any prefix matching.
  throw EJBIG2Error("Huffman code matches no line");
}

}  // namespace orvane::pdf
