#pragma once
// RC4 stream cipher, as the PDF standard security handler uses it for strings, streams and the
// password checks.
#include <string>
#include <string_view>

namespace orvane::pdf {

// data encrypted or decrypted with key (RC4 is its own inverse); the result has data's length.
// An empty key has no key schedule: data is answered unchanged. Returns a new string.
std::string RC4Crypt(std::string_view key, std::string_view data);

}  // namespace orvane::pdf
