#pragma once
// LZW decoding (most significant bit first, 9 to 12 bit codes, the EarlyChange variant).
// Decoding throws when the thread's work is called off (TWorkCancellation).
#include <memory>
#include <string>
#include <string_view>

#include "pdflib/filters/FilterLimits.h"
#include "pdflib/filters/Predictor.h"

namespace orvane::pdf {

class TPDFLZWDecompressor {
 public:
  // The code width grows one code earlier when set (the PDF default for LZWDecode streams).
  bool EarlyChange = false;

  // The LZW-decoded bytes of data. Decoding ends at the end-of-data code or when fewer bits
  // than one code remain. Output beyond maxOutput bytes gives the empty string.
  // Returns a new string.
  std::string Decode(std::string_view data, std::size_t maxOutput = kDefaultMaxDecodedSize) const;
  // Decode, then TIFF predictor 2 when parms asks for it (PNG rows are left as they are).
  // Returns a new string.
  std::string DecodeWithParms(std::string_view data, const TPDFLZWParms& parms,
                              std::size_t maxOutput = kDefaultMaxDecodedSize) const;
};

// LZW decoding (EarlyChange as given, no predictor) a piece at a time, for data whose whole
// output need not be held at once.
class TPDFLZWPieces {
 public:
  TPDFLZWPieces(std::string data, bool earlyChange);
  ~TPDFLZWPieces();
  // Appends the strings of the next codes to out: about want bytes (the last code's string
  // may run past them); 0 once the data is used up.
  std::size_t Read(std::string& out, std::size_t want);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace orvane::pdf
