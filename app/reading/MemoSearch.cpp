/*
 * Finds the next or previous occurrence of a string in memo text, ignoring case by lowering both
 * texts with the code page 1252 rule before searching.
 */
#include "app/reading/MemoSearch.h"

#include <algorithm>
#include <string>

#include "app/reading/TxtPaging.h"

namespace orvane {
namespace {

std::string Lowered(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), txt::LowerCp1252);
  return r;
}

}  // namespace

std::optional<int> FindInMemo(std::string_view text, std::string_view what, int selStart, int selLength, bool down) {
  if (what.empty() || what.size() > text.size()) return std::nullopt;
  selStart = std::clamp(selStart, 0, static_cast<int>(text.size()));
  const std::string haystack = Lowered(text);
  const std::string needle = Lowered(what);
  std::size_t at = std::string::npos;
  if (down) {
    // Down starts past the selection: selStart 4 with selLength 3 searches from 7.
    const std::size_t from = static_cast<std::size_t>(selStart) + static_cast<std::size_t>(std::max(0, selLength));
    if (from < haystack.size()) at = haystack.find(needle, from);
  } else if (selStart > 0) {
    // Searching back from selStart - 1 accepts a match starting just before the caret; with
    // selStart 0 nothing is searched.
    at = haystack.rfind(needle, static_cast<std::size_t>(selStart - 1));
  }
  if (at == std::string::npos) return std::nullopt;
  return static_cast<int>(at);
}

}  // namespace orvane
