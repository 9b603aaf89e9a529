#pragma once
// The zlib-compressed resources linked into the library: the three predefined character maps,
// the glyph list and the dingbats font. Their bytes are the files in
// pdflib/data/resources, made by tools/pdfdata/make_pdf_data.py.
#include <cstddef>
#include <string>

namespace orvane::pdf {

constexpr int kResourceJapan1Unicode = 11101;  // Adobe-Japan1 CID to Unicode
constexpr int kResource90mspRKSJ = 11102;      // 90msp-RKSJ-H code to CID
constexpr int kResource90msRKSJ = 11103;       // 90ms-RKSJ-H code to CID
constexpr int kResourceGlyphList = 15902;      // glyph names to Unicode
constexpr int kResourceDingbatsFont = 15903;   // TrueType font standing in for ZapfDingbats

// The zlib stream of a resource; empty for a number the library does not carry. Returns a new
// string.
std::string CompressedResource(int number);

// The inflated bytes of a resource; empty for an unknown number. Returns a new string.
std::string InflateResource(int number);

namespace detail {
// One resource as linked into the library: its zlib stream, from Begin up to End.
struct EmbeddedResourceBytes {
  int Number;
  const unsigned char* Begin;
  const unsigned char* End;
};
extern const EmbeddedResourceBytes kEmbeddedResources[];
extern const int kEmbeddedResourceCount;
}  // namespace detail

}  // namespace orvane::pdf
