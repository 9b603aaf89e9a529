#pragma once
// Scans the chunk list of a PNG stream for its header, palette, transparency, resolution and
// the byte positions of the palette data, the tRNS chunk and the first IDAT chunk, which the
// image decoder patches in place. There is no pixel decoding.
#include <cstdint>
#include <string>

#include "pdflib/base/ByteStream.h"

namespace orvane::pdf {

class TPNGReader {
 public:
  // Reads chunks from the stream's position. Damaged input stops the scan and leaves what was
  // not found at its initial value; it never throws.
  void ReadChunks(ByteStream& stream);

  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t CompressionMethod = 0;
  std::uint8_t FilterMethod = 0;
  std::uint8_t InterlaceMethod = 0;
  std::uint32_t PaletteCount = 0;
  std::string Palette;       // PLTE data
  std::string Transparency;  // tRNS data
  std::string ImageData;     // IDAT data joined; left empty with ScanOnly
  std::uint32_t XDPI = 96;
  std::uint32_t YDPI = 96;
  // Skip keeping image data.
  bool ScanOnly = false;
  // Stream positions, 0 when absent: the first PLTE data byte, the tRNS chunk's length field,
  // the first IDAT chunk's length field.
  std::int64_t PaletteDataPos = 0;
  std::int64_t TransparencyChunkPos = 0;
  std::int64_t FirstImageChunkPos = 0;
};

}  // namespace orvane::pdf
