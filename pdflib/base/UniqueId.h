#pragma once
// Unique short identifiers for resource names.
#include <string>

namespace orvane::pdf {

// Eight lower-case hexadecimal characters: the start of the MD5 text of 16 random bytes
// followed by the current time as text. Returns a new string.
std::string NewUniqueHexId();

}  // namespace orvane::pdf
