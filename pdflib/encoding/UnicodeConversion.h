#pragma once
// Converters between UTF-8 and UTF-16/UCS-2 in either byte order, with selectable handling of
// bad input and of the byte-order mark. A wide string holds 16-bit units as they lie in memory
// on this (little-endian) machine: in a big-endian format each unit is byte-swapped.
#include <string>
#include <string_view>

#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// Format codes.
constexpr int kUtf16LE = 1;  // code points up to U+10FFFF, surrogate pairs above U+FFFF
constexpr int kUtf16BE = 2;
constexpr int kUcs2LE = 3;  // code points up to U+FFFF; surrogates are errors
constexpr int kUcs2BE = 4;

// Error modes.
constexpr int kErrorStopEmpty = 0;  // stop, empty the output (a mark of kMarkWrite stays), false
constexpr int kErrorStopKeep = 1;   // stop, keep what was converted, false
constexpr int kErrorSkip = 2;       // leave the bad character out
constexpr int kErrorReplace = 3;    // put U+FFFD in its place
// Any other value keeps the bad value.

// Mark modes.
constexpr int kMarkKeep = 0;       // U+FEFF is an ordinary character
constexpr int kMarkDropFirst = 1;  // a U+FEFF that would become the first output character is dropped
constexpr int kMarkWrite = 2;      // the output starts with a byte-order mark; U+FEFF of the source stays

// UTF-8 bytes to a wide string in the target format (0 converts nothing and answers false).
// Answers true when the whole input was converted without stopping.
bool Utf8ToUtf16(std::string_view bytes, WideString& out, int errorMode, int markMode, int targetFormat);
// A wide string in one format to another; same result convention.
bool Utf16ToUtf16(std::u16string_view wide, WideString& out, int sourceFormat, int errorMode, int markMode,
                  int targetFormat);
// A wide string in the source format to UTF-8 bytes; same result convention.
bool Utf16ToUtf8(std::u16string_view wide, std::string& out, int sourceFormat, int errorMode, int markMode);

// UTF-8 to UTF-16LE, bad sequences as U+FFFD, a leading mark dropped. Returns a new string.
WideString DecodeUtf8(std::string_view bytes);
// Bytes starting with FE FF read as UTF-16BE (a zero byte added to an odd count, the mark
// dropped, bad units as U+FFFD); any other bytes through DecodeUtf8. Returns a new string.
WideString DecodeUtf8OrUtf16BE(std::string_view bytes);
// A wide text (after UnwrapWideString) as UTF-8 without a mark, bad units as U+FFFD.
// Returns a new string.
std::string WideToUtf8(std::u16string_view wide);

}  // namespace orvane::pdf
