/*
 * Tests ParseDialogFilter, which splits a '|'-separated filter into description and pattern
 * entries, with patterns split on ';'. Tests QtNameFilters, which renders one "description
 * (patterns)" string per entry, in the same order. Inputs come from MessageTable texts and from
 * hand-made odd strings. A seeded random round checks that parsing and rendering garbage completes
 * and never yields an entry without patterns.
 */
#include "common/DialogFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/MessageTable.h"

namespace orvane {
namespace {

using Patterns = std::vector<std::string>;

// The description keeps its ';'-separated list, while the Qt form replaces a trailing
// parenthesized list with the parsed patterns joined by blanks. The commas in "1,2,3" split
// nothing.
TEST(DialogFilter, OpenAnyDocumentFilterMendsTheBareExtension) {
  const auto entries = ParseDialogFilter(MessageTable::Text(131));
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[0].description, "Tutti i file (*.*)");
  EXPECT_EQ(entries[0].patterns, Patterns{"*.*"});
  EXPECT_EQ(entries[2].patterns, (Patterns{"*.htm", "*.html", "*.shtml", "*.asp", "*.php", "*.php3", "*.dhtml"}));
  EXPECT_EQ(entries[7].description, "Microsoft Power Point (*.ppt; *.pps; *.pot; *.ppa)");
  EXPECT_EQ(entries[7].patterns, (Patterns{"*.ppt", "*.pps", "*.pot", "*.ppa"}));
  EXPECT_EQ(entries[12].description, "Lotus 1,2,3 (*.wk1; *.wk3; *.wk4)");
  EXPECT_EQ(entries[16].description, "Grafici Harvard Graphics (*.ch3)");
  EXPECT_EQ(entries[16].patterns, Patterns{"*.ch3"});

  const auto qt = QtNameFilters(entries);
  ASSERT_EQ(qt.size(), 17u);
  EXPECT_EQ(qt[0], "Tutti i file (*.*)");
  EXPECT_EQ(qt[1], "Mircosoft Word (*.doc *.dot)");
  EXPECT_EQ(qt[7], "Microsoft Power Point (*.ppt *.pps *.pot *.ppa)");
  EXPECT_EQ(qt[12], "Lotus 1,2,3 (*.wk1 *.wk3 *.wk4)");
  EXPECT_EQ(qt[13], "Contatti Schedule++ (*.scd)");
}

TEST(DialogFilter, EncoderLibraryFilterMendsTheParenthesizedPattern) {
  const auto entries = ParseDialogFilter(MessageTable::Text(205));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].description, "Libreria lame_enc.dll");
  EXPECT_EQ(entries[0].patterns, Patterns{"lame_enc.dll"});  // a file name stays as it is
  EXPECT_EQ(entries[1].description, "Tutti i file (*.*)");
  EXPECT_EQ(entries[1].patterns, Patterns{"*.*"});
  // When a description has no pattern list of its own, the patterns are added after it in
  // parentheses.
  EXPECT_EQ(QtNameFilters(entries), (Patterns{"Libreria lame_enc.dll (lame_enc.dll)", "Tutti i file (*.*)"}));
}

TEST(DialogFilter, TableFilters) {
  struct Case {
    int number;
    std::vector<std::string> qt;
  };
  const Case cases[] = {
      {130, {"File di testo (*.txt)", "Tutti i file (*.*)"}},
      {165, {"File Wave (*.wav)", "File MP3 (*.mp3)", "Tutti i file (*.*)"}},
      {235, {"Portable Document Format (*.pdf)", "Tutti i file (*.*)"}},
  };
  for (const Case& c : cases) {
    const auto entries = ParseDialogFilter(MessageTable::Text(c.number));
    EXPECT_EQ(QtNameFilters(entries), c.qt) << c.number;
    // Each of these filters has exactly one pattern per entry.
    for (const auto& entry : entries) EXPECT_EQ(entry.patterns.size(), 1u) << c.number;
  }
  EXPECT_EQ(ParseDialogFilter(MessageTable::Text(165))[1].patterns, Patterns{"*.mp3"});
}

TEST(DialogFilter, OddShapes) {
  struct Case {
    const char* name;
    std::string filter;
    std::vector<std::string> qt;
  };
  // These cases show several rules. A description with no pattern field after it is dropped, as is
  // an entry whose pattern field holds only blanks and ';'. A bare "c" becomes "*.c", while names
  // with '?' stay. A parenthesized text that is not the pattern list is kept, and the patterns
  // follow it.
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
  // Linear congruential generator seeded 99: each filter is 0..19 characters long. Each character
  // is chosen by the top byte modulo the 10 alphabet characters; sizeof minus one leaves out the
  // terminating NUL.
  std::uint32_t state = 99;
  const char alphabet[] = "|;()*. a\x80\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string filter(state % 20, ' ');
    for (char& c : filter) {
      state = state * 1664525u + 1013904223u;
      c = alphabet[(state >> 24) % (sizeof alphabet - 1)];
    }
    for (const auto& entry : ParseDialogFilter(filter)) ASSERT_FALSE(entry.patterns.empty());
    // The result is discarded: this checks only that rendering garbage entries returns.
    QtNameFilters(ParseDialogFilter(filter));
  }
}

}  // namespace
}  // namespace orvane
