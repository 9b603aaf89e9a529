#pragma once
// The bounds on what one decoding step may produce from outside data.
#include <cstddef>
#include <cstdint>

namespace orvane::pdf {

// Default upper bound for the output of one filter; a decoder that would produce more
// answers the empty result instead, as for damaged data.
constexpr std::size_t kDefaultMaxDecodedSize = std::size_t{256} << 20;

// Upper bound for width x height of one image taken from a file (64 Mi pixels: 256 MiB at
// 32 bits per pixel). Codecs refuse larger images the way they refuse damaged ones, before
// allocating anything for them.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

// True when a width x height image is within kMaxImagePixels; non-positive sizes are refused.
constexpr bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && static_cast<std::uint64_t>(width) <= kMaxImagePixels &&
         static_cast<std::uint64_t>(height) <= kMaxImagePixels &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxImagePixels;
}

}  // namespace orvane::pdf
