#pragma once
// File dialog filters written as "description|patterns|description|patterns", with the
// patterns of one entry separated by ";" (e.g. "File di testo (*.txt)|*.txt").
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

struct DialogFilterEntry {
  std::string description;            // code page 1252, trimmed
  std::vector<std::string> patterns;  // code page 1252, trimmed, never empty
};

// Splits a filter text into its entries, in order; the 1-based filter index of a dialog
// counts these entries. Patterns are cleaned so a dialog can match them: a bare extension
// ("ppa") becomes "*.ppa", a pattern in parentheses ("(*.*)") loses them. A description
// without a pattern text after it, and an entry whose patterns are all blank, are dropped.
std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter);

// Qt name filters in UTF-8, one per entry: "description (p1 p2)". A parenthesized pattern
// list ("(*.doc; *.dot)") ending the description is replaced by the cleaned one: Qt reads the
// patterns from the last parentheses and splits them at blanks only.
std::vector<std::string> QtNameFilters(const std::vector<DialogFilterEntry>& entries);

}  // namespace orvane::platform
