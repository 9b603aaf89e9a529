#include "pdflib/fonts/FontSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <map>
#include <mutex>
#include <tuple>
#include <string>
#include <sys/stat.h>

#include "pdflib/base/FirstUseLock.h"
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {
namespace {

std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // Gives an empty string when the object is absent or not a string; the text is copied into the
  // std::string because it lives inside a pattern the caller destroys.
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

int PatternInteger(FcPattern* pattern, const char* object) {
  int value = 0;
  // A missing FC_INDEX gives 0, the first face of the file.
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : 0;
}

// True when FreeType opens the face and finds it in sfnt form.
bool IsSfntFace(const std::string& path, int faceIndex) {
  // Each call makes and frees its own FreeType library, so the check shares no FreeType state with
  // other callers.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool sfnt = false;
  if (FT_New_Face(library, path.c_str(), faceIndex, &face) == 0) {
    sfnt = FT_IS_SFNT(face);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return sfnt;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  struct stat info {};
  // Missing paths, non-regular files, empty files and files above the limit are refused before the
  // file is opened.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size > kMaxInstalledFontSize)
    return false;
  std::ifstream in(path, std::ios::binary);
  bytes.resize(static_cast<std::size_t>(info.st_size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that shrinks between stat and read gives fewer bytes than were sized, and false.
  return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

// The best match, or, when that is no sfnt font, the first sfnt font of the same family in
// fontconfig's order.
bool MatchFile(std::string_view family, bool bold, bool italic, TInstalledFontFile& file) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Configuration and default substitution must fill in the pattern before FcFontMatch and
  // FcFontSort use it.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  bool found = false;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    file.Family = PatternString(match, FC_FAMILY);
    file.Path = PatternString(match, FC_FILE);
    file.FaceIndex = PatternInteger(match, FC_INDEX);
    // found depends only on the best match naming a file; the fallback below may change the path
    // and index but never clears found.
    found = !file.Path.empty();
    FcPatternDestroy(match);
  }
  if (found && !IsSfntFace(file.Path, file.FaceIndex)) {
    // The same pattern is sorted again, so it is destroyed only at the end.
    if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        // Candidates must carry exactly the family text of the best match.
        if (PatternString(candidate, FC_FAMILY) != file.Family) continue;
        const std::string path = PatternString(candidate, FC_FILE);
        const int index = PatternInteger(candidate, FC_INDEX);
        if (IsSfntFace(path, index)) {
          file.Path = path;
          file.FaceIndex = index;
          break;
        }
      }
      FcFontSetDestroy(sorted);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::string_view StandInFamily(std::string_view family) {
  // Entries are tried in table order; the first whose Name compares equal gives its StandIn, so
  // "Arial" is asked as "Liberation Sans".
  for (const auto& s : kStandInFamilies)
    if (ODRCompareText(family, s.Name) == 0) return s.StandIn;
  return family;
}

bool ReadInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile& file) {
  using Key = std::tuple<std::string, bool, bool>;
  // Keyed by ODRUpperCase of the family with both style flags.
  static std::map<Key, TInstalledFontFile> read;
  static std::mutex readLock;
  const Key key{ODRUpperCase(family), bold, italic};
  {
    std::lock_guard<std::mutex> guard(readLock);
    if (auto known = read.find(key); known != read.end()) {
      file = known->second;
      // A failed lookup is stored with Bytes nullptr, so it answers false from the cache without
      // asking fontconfig again.
      return file.Bytes != nullptr;
    }
  }
  {
    // fontconfig's default configuration is loaded once; matching itself is thread-safe.
    std::lock_guard<std::mutex> guard(FirstUseLock());
    FcInit();
  }
  // Cleared first, so nothing the caller left in file shows in the result.
  file = TInstalledFontFile();
  std::string bytes;
  if (MatchFile(StandInFamily(family), bold, italic, file) && ReadWholeFile(file.Path, bytes))
    file.Bytes = std::make_shared<const std::string>(std::move(bytes));
  else
    file = TInstalledFontFile();
  std::lock_guard<std::mutex> guard(readLock);
  // Two threads missing the same key may both match and read; emplace keeps the first entry
  // stored, while each caller still gets its own result in file.
  read.emplace(key, file);
  return file.Bytes != nullptr;
}

}  // namespace orvane::pdf
