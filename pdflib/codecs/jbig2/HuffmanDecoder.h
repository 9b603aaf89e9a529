// Huffman decoding of JBIG2: the table lines, the prefix assignment, the standard tables and
// the decoder that reads values with them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdflib/codecs/jbig2/StreamReader.h"

namespace orvane::pdf {

// Special range lengths of a table line.
constexpr int kHuffmanEnd = -1;         // ends the table
constexpr int kHuffmanOOB = -2;         // the out-of-band value
constexpr int kHuffmanLowerRange = -3;  // range low minus a 32-bit number

struct THuffmanLine {
  std::int64_t RangeLow;
  int PrefixLength;
  int RangeLength;
  std::uint32_t PrefixCode;
};
using THuffmanTable = std::vector<THuffmanLine>;

// Sorts the lines with a prefix by prefix length (stable), the end line last, and gives each
// its prefix code. Lines with prefix length 0 take no code and are never matched.
void BuildHuffmanTable(THuffmanTable& table);

// Standard table B.n (1..15), codes assigned, end line included.
const THuffmanTable& StandardTable(int n);

class THuffmanDecoder {
 public:
  void SetReader(TStreamReader* reader) { reader_ = reader; }
  // A value, or none for OOB. A code that matches no line raises EJBIG2Error.
  std::optional<std::int64_t> DecodeValue(const THuffmanTable& table);
  int ReadBit() { return reader_->NextBit(); }
  std::uint32_t ReadBits(int n) { return reader_->NextBits(n); }
  void AlignToByte() { reader_->AlignToByte(); }

 private:
  TStreamReader* reader_ = nullptr;
};

}  // namespace orvane::pdf
