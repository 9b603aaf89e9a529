/*
 * Walks a PNG stream chunk by chunk: it checks the signature and that IHDR comes first, then fills
 * TPNGReader's public fields from IHDR, PLTE, tRNS, IDAT and pHYs and skips every other chunk. The
 * scan stops quietly at IEND, at a length larger than the bytes left, or at a short read, keeping
 * whatever it has filled so far.
 */
#include "pdflib/image/PNGReader.h"

#include <array>
#include <string_view>

namespace orvane::pdf {

namespace {

std::uint32_t BE32(const std::uint8_t* p) {
  // Big-endian 32-bit value, the byte order of PNG lengths and header fields.
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace

void TPNGReader::ReadChunks(ByteStream& stream) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  const std::int64_t size = stream.GetSize();
  std::array<char, 8> signature{};
  if (stream.Read(signature.data(), 8) != 8 || std::string_view(signature.data(), 8) != kSignature)
    return;

  // Lengths are unsigned and checked against the bytes left, so a huge length can neither
  // move the scan backwards nor ask for more than the stream holds.
  auto left = [&] { return size - stream.GetPosition(); };
  // The first chunk must be IHDR, or nothing is read.
  bool first = true;
  while (true) {
    const std::int64_t chunkStart = stream.GetPosition();
    std::array<std::uint8_t, 8> head{};
    if (left() < 8 || stream.Read(head.data(), 8) != 8) return;
    const std::uint32_t length = BE32(head.data());
    const std::string_view type(reinterpret_cast<const char*>(head.data()) + 4, 4);
    if (first && type != "IHDR") return;
    first = false;
    if (type == "IEND") return;
    // A length beyond the bytes left stops the scan; a 32-bit length always fits this signed
    // 64-bit comparison.
    if (static_cast<std::int64_t>(length) > left()) return;
    const std::int64_t dataStart = stream.GetPosition();

    auto readData = [&](std::string& into) {
      into.assign(length, '\0');
      return stream.Read(into.data(), length) == length;
    };
    std::string data;
    if (type == "IHDR") {
      if (length < 13 || !readData(data)) return;
      const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
      Width = BE32(p);
      Height = BE32(p + 4);
      BitDepth = p[8];
      ColorType = p[9];
      CompressionMethod = p[10];
      FilterMethod = p[11];
      InterlaceMethod = p[12];
    } else if (type == "PLTE") {
      PaletteDataPos = dataStart;
      if (!readData(Palette)) return;
      // Three bytes per RGB entry; a partial entry at the end is not counted.
      PaletteCount = length / 3;
    } else if (type == "tRNS") {
      TransparencyChunkPos = chunkStart;
      if (!readData(Transparency)) return;
    } else if (type == "IDAT") {
      if (FirstImageChunkPos == 0) FirstImageChunkPos = chunkStart;
      if (ScanOnly) {
        stream.Seek(length, SeekOrigin::Current);
      } else {
        if (!readData(data)) return;
        ImageData += data;
      }
    } else if (type == "pHYs") {
      if (length < 9 || !readData(data)) return;
      const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
      const std::uint32_t x = BE32(p);
      const std::uint32_t y = BE32(p + 4);
      if (x == 0 || y == 0) {
        XDPI = YDPI = 96;
      } else if (p[8] == 1) {
        // Unit 1 is pixels per metre, converted here to pixels per inch; e.g. 3780 gives
        // 3780*254/10000 = 96.
        XDPI = static_cast<std::uint32_t>(std::uint64_t{x} * 254 / 10000);
        YDPI = static_cast<std::uint32_t>(std::uint64_t{y} * 254 / 10000);
      } else if (p[8] == 0) {
        // Unit 0 gives only the aspect ratio: X stays 96 and Y scales by y/x, so a 1:2 ratio gives
        // 192.
        XDPI = 96;
        YDPI = static_cast<std::uint32_t>(std::uint64_t{y} * 96 / x);
      }
    } else {
      stream.Seek(length, SeekOrigin::Current);
    }
    // Seeks to the end of the data whatever the branch read, then reads the CRC, which is not
    // checked.
    stream.Seek(dataStart + length, SeekOrigin::Beginning);
    std::array<std::uint8_t, 4> crc{};
    if (left() < 4 || stream.Read(crc.data(), 4) != 4) return;
  }
}

}  // namespace orvane::pdf
