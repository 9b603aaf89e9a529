// Bounds on everything a JBIG2 stream can ask the decoder to allocate or repeat. The stream
// comes from a PDF file and is hostile input: every count and size read from it is checked
// against these before it is used, and anything beyond them fails the decode.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane::pdf {

// A decode that cannot go on: broken, truncated or over-limit data. Raised inside the decoder
// and passed on by TODRJBIG2Decoder::Decode; the image decoder's entry catches it.
class EJBIG2Error : public std::runtime_error {
 public:
  explicit EJBIG2Error(const std::string& message) : std::runtime_error("JBIG2: " + message) {}
};

namespace jbig2_limits {

// Pixels of one bitmap (page, region, symbol, collective bitmap); one byte each in memory.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 27;
// Width or height of any bitmap.
constexpr std::int64_t kMaxBitmapSide = std::int64_t{1} << 20;
// Pixels of all bitmaps one decoder holds at once (they live until the decoder ends).
constexpr std::int64_t kMaxTotalPixels = std::int64_t{1} << 28;
// Work of one decode, in pixel operations (decoded, combined or copied) and arithmetic
// decisions of values (counts, sizes, positions): bounds the running time of streams whose
// counts are each in range but multiply into endless work. A decode may spend the base
// amount plus kWorkPerPagePixel for each pixel of its pages, never more than the maximum: a
// real page is decoded and combined a few times over, not thousands. The base amount is a
// few milliseconds of work, so that a small image costs what a small image is worth.
constexpr std::int64_t kBaseWork = std::int64_t{1} << 22;
constexpr std::int64_t kWorkPerPagePixel = 8;
constexpr std::int64_t kMaxWork = std::int64_t{1} << 30;
// What placing one symbol instance costs beyond its decisions and its pixels, in the same
// units: about the time of that many pixel operations.
constexpr std::int64_t kWorkPerInstance = 16;
// Segments of one stream (globals included) and referred-to segments of one header.
constexpr std::int64_t kMaxSegments = 1 << 20;
// New and exported symbols of one dictionary, input symbols of a dictionary or a text region.
constexpr std::int64_t kMaxSymbols = 1 << 20;
// Symbol instances of one text region or aggregate symbol.
constexpr std::int64_t kMaxInstances = 1 << 24;
// Patterns of one pattern dictionary (GRAYMAX + 1).
constexpr std::int64_t kMaxPatterns = 1 << 16;
// Cells of one halftone grid (HGW x HGH).
constexpr std::int64_t kMaxGridCells = std::int64_t{1} << 26;
// Bits per grey value of a halftone region.
constexpr int kMaxHalftoneBits = 31;

}  // namespace jbig2_limits
}  // namespace orvane::pdf
