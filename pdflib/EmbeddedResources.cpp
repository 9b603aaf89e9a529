/*
 * Finds an embedded resource by number in a table of base64 text and decodes it; InflateResource
 * then inflates those bytes with zlib. An unknown number yields an empty string at both levels.
 */
#include "pdflib/EmbeddedResources.h"

#include <string_view>

#include "pdflib/Flate.h"

namespace orvane::pdf {
namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = Base64Value(c);
    // Any character outside the alphabet, padding included, is skipped rather than rejected.
    if (v < 0) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    // Each character adds 6 bits, and a byte is emitted once 8 are pending, so four characters
    // give three bytes.
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::string CompressedResource(int number) {
  for (int i = 0; i < detail::kEmbeddedResourceCount; ++i) {
    const auto& r = detail::kEmbeddedResources[i];
    if (r.Number == number) return DecodeBase64(std::string_view(r.Base64, r.Length));
  }
  // An empty result means no entry has that number.
  return {};
}

std::string InflateResource(int number) {
  std::string compressed = CompressedResource(number);
  if (compressed.empty()) return {};
  return InflateString(compressed);
}

}  // namespace orvane::pdf
