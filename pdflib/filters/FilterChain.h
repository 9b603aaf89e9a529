#pragma once
// A stream's /Filter chain read from its dictionary, and one step of it applied to bytes.
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

class TPDFDictionary;

// One filter of a chain with its parameter dictionary (nullptr when it has none). Both belong
// to the dictionary's pool and live as long as it.
struct TPDFFilterStep {
  std::string_view Name;
  const TPDFDictionary* Parms = nullptr;
};

// The filters of dict's /Filter (a name, or the names of an array in order) with the
// dictionaries of /DecodeParms, or of /DP when /DecodeParms is absent: a dictionary belongs to
// the first filter, an array gives its i-th dictionary to the i-th filter. Empty without filters.
std::vector<TPDFFilterStep> FilterChain(const TPDFDictionary* dict);

// data through one step: FlateDecode (with its predictor), ASCII85Decode and LZWDecode decode,
// any other filter passes the data unchanged. Output beyond maxOutput bytes, and damaged Flate
// data, give the empty result.
std::string DecodeFilterStep(const TPDFFilterStep& step, std::string_view data,
                             std::size_t maxOutput = kDefaultMaxDecodedSize);

// How a step can be decoded: passed unchanged, inflated or LZW-decoded a piece at a time, or
// only whole (a predictor, ASCII85).
enum class TPDFStepKind { kPass, kFlatePieces, kLZWPieces, kWhole };
TPDFStepKind StepKindOf(const TPDFFilterStep& step);
// The EarlyChange of an LZW step: on unless its parameters give a number other than 1.
bool LZWEarlyChange(const TPDFFilterStep& step);

}  // namespace orvane::pdf
