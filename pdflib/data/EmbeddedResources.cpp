/*
 * Finds a resource by number with a linear scan of the linked table and either copies its zlib
 * bytes or inflates them; an unknown number gives an empty string.
 */
#include "pdflib/data/EmbeddedResources.h"

#include "pdflib/filters/Flate.h"

namespace orvane::pdf {

std::string CompressedResource(int number) {
  for (int i = 0; i < detail::kEmbeddedResourceCount; ++i) {
    const auto& r = detail::kEmbeddedResources[i];
    if (r.Number == number) return std::string(r.Begin, r.End);
  }
  return {};
}

std::string InflateResource(int number) {
  std::string compressed = CompressedResource(number);
  if (compressed.empty()) return {};
  return InflateString(compressed);
}

}  // namespace orvane::pdf
