// The program's own filter messages, read as the dialogs layer reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MessageTable.h"
#include "platform/dialogs/DialogFilter.h"

namespace orvane {
namespace {

using platform::ParseDialogFilter;
using platform::QtNameFilters;
using Patterns = std::vector<std::string>;

// Message 131 parses into 17 entries, and each description keeps its own semicolon-separated list.
// The Qt form rewrites the list inside the parentheses with spaces. For entry 7, "*.ppt; *.pps;
// *.pot; *.ppa" becomes "*.ppt *.pps *.pot *.ppa".
TEST(DialogFilter, OpenAnyDocumentFilterMendsTheBareExtension) {
  const auto entries = ParseDialogFilter(MessageTable::Text(131));
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[0].description, "Tutti i file (*.*)");
  EXPECT_EQ(entries[0].patterns, Patterns{"*.*"});
  // One entry can carry many patterns: entry 2 has seven, in the order the description lists them.
  EXPECT_EQ(entries[2].patterns, (Patterns{"*.htm", "*.html", "*.shtml", "*.asp", "*.php", "*.php3", "*.dhtml"}));
  EXPECT_EQ(entries[7].description, "Microsoft Power Point (*.ppt; *.pps; *.pot; *.ppa)");
  EXPECT_EQ(entries[7].patterns, (Patterns{"*.ppt", "*.pps", "*.pot", "*.ppa"}));
  EXPECT_EQ(entries[12].description, "Lotus 1,2,3 (*.wk1; *.wk3; *.wk4)");
  EXPECT_EQ(entries[16].description, "Grafici Harvard Graphics (*.ch3)");
  EXPECT_EQ(entries[16].patterns, Patterns{"*.ch3"});

  // The Qt form has one string per entry, so its count matches the parsed count of 17.
  const auto qt = QtNameFilters(entries);
  ASSERT_EQ(qt.size(), 17u);
  EXPECT_EQ(qt[0], "Tutti i file (*.*)");
  EXPECT_EQ(qt[1], "Mircosoft Word (*.doc *.dot)");
  EXPECT_EQ(qt[7], "Microsoft Power Point (*.ppt *.pps *.pot *.ppa)");
  EXPECT_EQ(qt[12], "Lotus 1,2,3 (*.wk1 *.wk3 *.wk4)");
  EXPECT_EQ(qt[13], "Contatti Schedule++ (*.scd)");
}

// Message 205's first pattern is a plain file name, not a wildcard. The Qt form adds it in
// parentheses after a description that has none of its own.
TEST(DialogFilter, EncoderLibraryFilterMendsTheParenthesizedPattern) {
  const auto entries = ParseDialogFilter(MessageTable::Text(205));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].description, "Libreria liblame_enc.so");
  EXPECT_EQ(entries[0].patterns, Patterns{"liblame_enc.so"});  // a file name stays as it is
  EXPECT_EQ(entries[1].description, "Tutti i file (*.*)");
  EXPECT_EQ(entries[1].patterns, Patterns{"*.*"});
  EXPECT_EQ(QtNameFilters(entries), (Patterns{"Libreria liblame_enc.so (liblame_enc.so)", "Tutti i file (*.*)"}));
}

// Three more filters from the table, where each entry has exactly one pattern. The message number
// is streamed into any failure, so the failing case is named.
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
    for (const auto& entry : entries) EXPECT_EQ(entry.patterns.size(), 1u) << c.number;
  }
  // The second entry of 165 keeps only its own pattern and takes none from the entries around it.
  EXPECT_EQ(ParseDialogFilter(MessageTable::Text(165))[1].patterns, Patterns{"*.mp3"});
}

}  // namespace
}  // namespace orvane
