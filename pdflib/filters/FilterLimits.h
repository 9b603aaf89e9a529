#pragma once
// The bound on what one decoding step may produce from outside data.
#include <cstddef>

namespace orvane::pdf {

// Default upper bound for the output of one filter; a decoder that would produce more
// answers the empty result instead, as for damaged data.
constexpr std::size_t kDefaultMaxDecodedSize = std::size_t{256} << 20;

}  // namespace orvane::pdf
