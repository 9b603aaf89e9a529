/*
 * Recognises the plug-in hand-over files by name and by folder. The name must be one of two
 * prefixes followed by digits and ".txt", and the folder must equal the system temporary folder
 * once both have been resolved with weakly_canonical.
 */
#include "app/documents/HandOverFile.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/files/Files.h"

namespace orvane {
namespace {

bool IsHandOverName(std::string_view name) {
  for (std::string_view prefix : {"ov4ie", "ov4out"}) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    // A matching prefix with a bad tail rejects the name at once: "ov4ie7.txt" leaves "7.txt" and
    // passes, while "ov4ie.txt" leaves only ".txt" and fails.
    if (rest.size() < 5 || rest.substr(rest.size() - 4) != ".txt") return false;
    rest.remove_suffix(4);
    for (char c : rest)
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

}  // namespace

bool IsPluginHandOverFile(const std::string& path) {
  namespace fs = std::filesystem;
  // Relative paths are refused before any filesystem call.
  if (path.empty() || path.front() != '/') return false;
  const fs::path p(path);
  if (!IsHandOverName(p.filename().string())) return false;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  if (ec) return false;
  const fs::path temp = fs::weakly_canonical(platform::SystemTempFolder(), ec);
  if (ec) return false;
  // weakly_canonical keeps a trailing separator of its input; compare without it.
  auto bare = [](const fs::path& f) {
    std::string s = f.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return bare(folder) == bare(temp);
}

}  // namespace orvane
