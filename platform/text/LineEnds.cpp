/*
 * Puts a CR before each LF that does not already follow a CR in the input, copying every other
 * byte.
 */
#include "platform/text/LineEnds.h"

namespace orvane {

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace orvane
