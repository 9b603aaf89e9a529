/*
 * Decodes ASCII85 text into bytes and encodes bytes as ASCII85 text. Decoding first filters the
 * text to its meaningful characters, then turns each five characters into four bytes. Encoding
 * reads the source four bytes at a time into lines, and the string form runs it between memory
 * streams.
 */
#include "pdflib/filters/Ascii85.h"

#include <cstdint>

#include "pdflib/base/ByteStream.h"

namespace orvane::pdf {
namespace {

void DecodeGroup(const char* group, std::size_t count, std::string& out) {
  // count characters (2 to 5), padded with 'u' to five; count - 1 bytes come out.
  std::uint64_t value = 0;
  // Padding with 'u', the highest digit, keeps the bytes that are kept equal to the bytes that
  // were encoded.
  for (std::size_t i = 0; i < 5; ++i) value = value * 85 + static_cast<std::uint64_t>((i < count ? group[i] : 'u') - 33);
  // For example "uuuuu" gives 85^5 - 1, which is above 2^32 - 1, so it decodes as zero.
  if (value > 0xFFFFFFFFu) value = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) out += static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

std::string Ascii85DecodeString(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Five '!' decode to the value 0, so 'z' goes through the same group path as any other group.
    if (c == 'z')
      kept.append(5, '!');
    else if ((c >= '!' && c <= 'u') || c == '~')
      kept += c;
  }
  if (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "~>") == 0) kept.resize(kept.size() - 2);
  std::string out;
  out.reserve(kept.size() / 5 * 4 + 4);
  std::size_t i = 0;
  for (; i + 5 <= kept.size(); i += 5) DecodeGroup(kept.data() + i, 5, out);
  const std::size_t rest = kept.size() - i;
  // A single leftover character stands for no byte and is dropped.
  if (rest >= 2) DecodeGroup(kept.data() + i, rest, out);
  return out;
}

void Ascii85EncodeStream(ByteStream& source, ByteStream& destination) {
  std::string line;
  auto flushLine = [&](bool withBreak) {
    if (withBreak) line += "\r\n";
    destination.Write(line.data(), line.size());
    line.clear();
  };
  unsigned char group[4];
  while (true) {
    std::size_t n = source.Read(group, 4);
    if (n == 0) break;
    for (std::size_t i = n; i < 4; ++i) group[i] = 0;
    std::uint32_t value = std::uint32_t(group[0]) << 24 | std::uint32_t(group[1]) << 16 | std::uint32_t(group[2]) << 8 | group[3];
    // 'z' is written only for a full group, so a short zero tail is written as n + 1 '!'
    // characters.
    if (n == 4 && value == 0) {
      line += 'z';
    } else {
      char digits[5];
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(value % 85 + 33);
        value /= 85;
      }
      line.append(digits, n + 1);
    }
    if (line.size() > 70) flushLine(true);
    if (n < 4) break;
  }
  line += "~>";
  flushLine(false);
}

std::string Ascii85EncodeString(std::string_view data) {
  MemoryStream source{std::string(data)};
  MemoryStream destination;
  Ascii85EncodeStream(source, destination);
  return destination.Data();
}

}  // namespace orvane::pdf
