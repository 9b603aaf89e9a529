#pragma once
// The one entry point of libOrvane1.so, shared by the library and by the program that
// loads it:
//   int32_t f0(int32_t check1, const char* pdfPath, int32_t check2, const char* textPath)
// converts the PDF file at pdfPath into a text file at textPath (both zero-terminated,
// owned by the caller). The two check values must be kCallerCheck1 and kCallerCheck2,
// in that order, or the call is refused before anything is opened.
#include <cstdint>

namespace orvane::pdftotext {

inline constexpr std::int32_t kCallerCheck1 = 0x1E6F2A93;
inline constexpr std::int32_t kCallerCheck2 = 0x5C0B7D41;
static_assert(kCallerCheck1 < kCallerCheck2);

// The only answers f0 gives.
enum F0Result : std::int32_t {
  kConverted = 0,   // the text file holds every page
  kNotOpened = 1,   // missing, damaged, or needs a user password; no text file written
  kNotCreated = 2,  // the text file could not be created or fully written; none is left
  kRefused = 99,    // wrong check values or arguments, or no usable output encoding
};

using F0Function = std::int32_t (*)(std::int32_t check1, const char* pdfPath,
                                    std::int32_t check2, const char* textPath);

}  // namespace orvane::pdftotext
