/*
 * Checks how a "description|patterns" filter string is parsed into entries and turned into Qt name
 * filters: a table of odd inputs with their expected Qt strings, then 3000 pseudo-random strings
 * that must parse without a crash and without an entry lacking patterns.
 */
#include "platform/dialogs/DialogFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

TEST(DialogFilter, OddShapes) {
  struct Case {
    const char* name;
    std::string filter;
    std::vector<std::string> qt;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"description only", "Testo", {}},
      {"trailing description dropped", "A (*.a)|*.a|B", {"A (*.a)"}},
      {"blank patterns dropped", "A|*.a|B| ; ;|C|c", {"A (*.a)", "C (*.c)"}},
      {"no description", "|*.txt", {"(*.txt)"}},
      {"blanks trimmed", "  Testo  | *.txt ;  *.doc ", {"Testo (*.txt *.doc)"}},
      {"other parentheses kept", "Documento (versione 2)|*.v2", {"Documento (versione 2) (*.v2)"}},
      {"question mark kept", "Copie|file?.bak", {"Copie (file?.bak)"}},
      {"accented description to UTF-8", "Qualit\xE0|*.q", {"Qualit\xC3\xA0 (*.q)"}},
      {"only separators", "||||", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(ParseDialogFilter(c.filter)), c.qt) << c.name;
}

TEST(DialogFilter, GarbageNeverCrashes) {
  std::uint32_t state = 99;
  const char alphabet[] = "|;()*. a\x80\xFF";
  for (int round = 0; round < 3000; ++round) {
    // Length is state % 20, so 0 to 19 characters, empty included.
    std::string filter(state % 20, ' ');
    for (char& c : filter) {
      // Fixed seed and update step, so every run builds the same strings.
      state = state * 1664525u + 1013904223u;
      // The high byte varies more than the low bits; sizeof minus one leaves out the closing NUL.
      c = alphabet[(state >> 24) % (sizeof alphabet - 1)];
    }
    for (const auto& entry : ParseDialogFilter(filter)) ASSERT_FALSE(entry.patterns.empty());
    // The result is dropped: only the conversion returning is checked.
    QtNameFilters(ParseDialogFilter(filter));
  }
}

}  // namespace
}  // namespace orvane::platform
