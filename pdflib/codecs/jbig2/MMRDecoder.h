// The MMR (two-dimensional, T.6 style) decoder of JBIG2 generic regions, with the mode codes
// and the white and black run-length codes it reads.
#pragma once

#include <cstdint>
#include <span>

#include "pdflib/codecs/jbig2/StreamReader.h"

namespace orvane::pdf {

// One code of a table: its bits as written (most significant first) and what it stands for:
// a run length for the run tables, a TMMRMode for the mode table.
struct TMMRCode {
  const char* Bits;
  int Value;
};

enum TMMRMode { kMMRPass, kMMRHorizontal, kMMRV0, kMMRVR1, kMMRVR2, kMMRVR3, kMMRVL1, kMMRVL2, kMMRVL3,
                kMMRExtension, kMMREndOfLine };

std::span<const TMMRCode> MMRWhiteCodes();
std::span<const TMMRCode> MMRBlackCodes();
std::span<const TMMRCode> MMRModeCodes();

class TMMRDecoder {
 public:
  // Starts reading at the reader's current byte position.
  void Reset(const TStreamReader& reader);
  // The next mode (a TMMRMode), or -1 for bits that are no code.
  int Get2DCode();
  // A whole run (make-up codes followed by a terminating code), or -1 for an invalid code.
  std::int64_t GetWhiteRun() { return GetRun(true); }
  std::int64_t GetBlackRun() { return GetRun(false); }
  // Takes the end-of-block code when it comes next; says whether it did.
  bool ReadEndOfBlock();
  // Bytes taken from the start, counting a partly used byte as taken.
  std::size_t BytesTaken() const { return (bitPos_ + 7) / 8; }
  std::size_t StartPosition() const { return start_; }

 private:
  std::int64_t GetRun(bool white);
  std::uint32_t Peek(int n) const;

  const TStreamReader* reader_ = nullptr;
  std::size_t start_ = 0;
  std::size_t bitPos_ = 0;  // bits taken since start_
};

}  // namespace orvane::pdf
