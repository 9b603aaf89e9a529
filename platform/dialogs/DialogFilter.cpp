/*
 * Turns a pipe-separated filter text into description and pattern entries, and those entries into
 * Qt name filter strings. ParseDialogFilter splits the text at '|' into pairs and each pattern
 * text at ';', cleaning every pattern with CleanPattern. QtNameFilters drops a trailing pattern
 * group from each description, puts the patterns in parentheses separated by blanks, and converts
 * the whole from code page 1252 to UTF-8.
 */
#include "platform/dialogs/DialogFilter.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane::platform {
namespace {

// Empty parts are kept: "a||b" gives "a", "" and "b", and a text that ends in the separator gives
// an empty last part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string CleanPattern(std::string_view raw) {
  std::string pattern = Trim(raw);
  if (pattern.size() >= 2 && pattern.front() == '(' && pattern.back() == ')')
    pattern = Trim(std::string_view(pattern).substr(1, pattern.size() - 2));
  // A pattern with no wildcard, dot or slash is taken as a bare extension, so " ppa " becomes
  // "*.ppa" while "readme.txt" stays as it is.
  if (!pattern.empty() && pattern.find_first_of("*?./") == std::string::npos) pattern = "*." + pattern;
  return pattern;
}

// The description without a trailing group of patterns such as "(*.doc; *.dot)", which
// only repeats them; other parentheses are part of the description.
std::string_view WithoutPatternGroup(std::string_view description) {
  if (description.empty() || description.back() != ')') return description;
  const std::size_t open = description.rfind('(');
  // Only parentheses that hold a '*' count as a pattern group, so "Testo (vecchio)" keeps its
  // parentheses.
  if (open == std::string_view::npos || description.find('*', open) == std::string_view::npos)
    return description;
  std::string_view rest = description.substr(0, open);
  while (!rest.empty() && IsTrimmable(rest.back())) rest.remove_suffix(1);
  return rest;
}

}  // namespace

std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter) {
  std::vector<DialogFilterEntry> entries;
  if (filter.empty()) return entries;
  const std::vector<std::string_view> parts = Split(filter, '|');
  // Parts are taken in pairs, and an odd last part is dropped: "A|*.a|B" gives one entry, because
  // "B" has no pattern text after it.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    DialogFilterEntry entry;
    entry.description = Trim(parts[i]);
    for (std::string_view raw : Split(parts[i + 1], ';')) {
      std::string pattern = CleanPattern(raw);
      if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
    }
    if (!entry.patterns.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> QtNameFilters(const std::vector<DialogFilterEntry>& entries) {
  std::vector<std::string> filters;
  filters.reserve(entries.size());
  for (const DialogFilterEntry& entry : entries) {
    std::string text(WithoutPatternGroup(entry.description));
    // An empty description gives just "(p1 p2)", with no blank in front.
    if (!text.empty()) text += ' ';
    text += '(';
    for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
      if (i > 0) text += ' ';
      text += entry.patterns[i];
    }
    text += ')';
    filters.push_back(Cp1252ToUtf8(text));
  }
  return filters;
}

}  // namespace orvane::platform
