#pragma once
// ASCII85 (base-85) decoding and encoding.
#include <string>
#include <string_view>

namespace orvane::pdf {

class ByteStream;

// The bytes an ASCII85 text stands for. Characters outside '!'..'u', 'z' and '~' are ignored,
// 'z' stands for four zero bytes, a trailing "~>" is removed; a group whose value does not fit
// 32 bits gives four zero bytes, and a final group of n characters gives n - 1 bytes.
// Returns a new string.
std::string Ascii85DecodeString(std::string_view text);

// Writes the ASCII85 text of the rest of source to destination: lines of at most 71
// characters separated by CR LF, "z" for four zero bytes, ending with "~>".
void Ascii85EncodeStream(ByteStream& source, ByteStream& destination);

// The ASCII85 text of data (see Ascii85EncodeStream). Returns a new string.
std::string Ascii85EncodeString(std::string_view data);

}  // namespace orvane::pdf
