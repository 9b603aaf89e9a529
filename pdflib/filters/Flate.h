#pragma once
// Flate (zlib) compression and decompression of byte strings.
#include <functional>
#include <string>
#include <string_view>

#include "pdflib/filters/FilterLimits.h"
#include "pdflib/filters/Predictor.h"

namespace orvane::pdf {

// The zlib stream (header, deflate data, checksum) of data at zlib's default level, or with
// fast at its quickest (for data that is only handed on in memory); the empty string for empty
// data or when zlib fails. Returns a new string.
std::string DeflateString(std::string_view data, bool fast = false);
// The same for the data given in count pieces by piece(i), i from 0, so that the whole data
// need never be in memory at once.
std::string DeflatePieces(std::size_t count, const std::function<std::string_view(std::size_t)>& piece,
                          bool fast = false);

// The bytes a zlib stream decompresses to. A stream cut short yields what was decompressed up
// to its end; damaged data, and output beyond maxOutput bytes, give the empty string.
// Returns a new string. Throws when the thread's work is called off (TWorkCancellation).
std::string InflateString(std::string_view data, std::size_t maxOutput = kDefaultMaxDecodedSize);

// InflateString, then UndoPredictor with parms. Returns a new string.
std::string InflateWithPredictor(std::string_view data, const TPDFFlateParms& parms,
                                 std::size_t maxOutput = kDefaultMaxDecodedSize);

// The bytes InflateWithPredictor answers, handed to sink a piece at a time as they come out of
// zlib, so that they are never held whole: a predictor is undone row by row, holding a row and
// a piece at most. False, after the pieces that came before, where InflateWithPredictor answers
// the empty string: damaged data, output beyond maxOutput. Throws when the thread's work is
// called off (TWorkCancellation).
bool InflateWithPredictorPieces(std::string_view data, const TPDFFlateParms& parms, std::size_t maxOutput,
                                const std::function<void(const char*, std::size_t)>& sink);

}  // namespace orvane::pdf
