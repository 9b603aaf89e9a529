#pragma once
// The pixels an image decoder draws, for tests of decoded pictures.
#include <cstdint>
#include <vector>

#include "pdflib/image/ImageDecoder.h"

namespace orvane::pdf::codec_test {

// Draws the decoder's picture one image pixel per device pixel onto a white width x height
// page with fillColor for stencils, and answers the pixels row by row (red in the low byte).
std::vector<std::uint32_t> DecodedImagePixels(TPDFImageDecoder& decoder, int width, int height,
                                              std::uint32_t fillColor = 0);

}  // namespace orvane::pdf::codec_test
