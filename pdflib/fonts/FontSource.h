#pragma once
// The files of installed fonts: a family and style go through fontconfig to a font file, whose
// bytes are read whole. Fonts in sfnt form (TrueType, OpenType) are preferred to others of the
// same family. Families the documents name but Linux lacks are answered by metric-compatible
// stand-ins.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::pdf {

// A font file bigger than this is refused.
constexpr std::int64_t kMaxInstalledFontSize = 104857600;

// A family that documents name, and the installed family that stands in for it.
struct TStandInFamily {
  const char* Name;
  const char* StandIn;
};
inline constexpr TStandInFamily kStandInFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Symbol", "Standard Symbols PS"},
    {"MS UI Gothic", "IPAGothic"},
};

// The family that is asked of fontconfig for family: its stand-in, or family itself.
std::string_view StandInFamily(std::string_view family);

struct TInstalledFontFile {
  std::string Family;  // the family of the file used, as fontconfig names it
  std::string Path;
  int FaceIndex = 0;   // the face inside a collection file
  std::shared_ptr<const std::string> Bytes;  // the whole file; never nullptr after a read
};

// Finds the file fontconfig matches best for the family and style and reads it. Answers
// false, leaving file empty, when nothing matches, the file cannot be read or it is bigger than
// kMaxInstalledFontSize. Each file is read once and kept until the process ends, shared by
// every font that uses it. Safe to call from several threads.
bool ReadInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile& file);

}  // namespace orvane::pdf
