/*
 * Tests the lookup that turns a requested family name with bold and italic flags into an installed
 * font file, and the list of installed families. ReadInstalledFont fills a TInstalledFontFile with
 * the family that answered, its path and a shared pointer to its bytes. Comparing those pointers
 * across two lookups shows whether a file is read again or reused. InstalledFontFamilies is
 * checked against every pair in kStandInFamilies.
 */
#include <gtest/gtest.h>

#include "pdflib/fonts/FontSource.h"
#include "pdflib/fonts/InstalledFontFamilies.h"

using namespace orvane::pdf;

namespace {

// The size check comes first so the start position s.size() - tail.size() cannot wrap below zero;
// an empty tail matches any string.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The stand-in packages are installed by tools/install-deps.sh.
TEST(FontSource, FamiliesDocumentsNameAreAnsweredByTheirStandIns) {
  // fileEnd is compared only with the end of the path, so the ".ttf" case accepts any TrueType
  // file of the expected family.
  struct Case {
    const char* family;
    bool bold;
    bool italic;
    const char* expectedFamily;
    const char* fileEnd;
  } cases[] = {
      {"Arial", false, false, "Liberation Sans", "LiberationSans-Regular.ttf"},
      {"Arial", true, false, "Liberation Sans", "LiberationSans-Bold.ttf"},
      {"Times New Roman", false, true, "Liberation Serif", "LiberationSerif-Italic.ttf"},
      {"courier new", true, true, "Liberation Mono", "LiberationMono-BoldItalic.ttf"},
      {"Symbol", false, false, "Standard Symbols PS", "StandardSymbolsPS.otf"},
      {"MS UI Gothic", false, false, "IPAGothic", ".ttf"},
      {"DejaVu Sans", false, false, "DejaVu Sans", "DejaVuSans.ttf"},
  };
  // The names are matched whatever their case, as the all-lowercase "courier new" row shows.
  for (const auto& c : cases) {
    TInstalledFontFile file;
    ASSERT_TRUE(ReadInstalledFont(c.family, c.bold, c.italic, file)) << c.family;
    EXPECT_EQ(file.Family, c.expectedFamily) << c.family;
    EXPECT_TRUE(EndsWith(file.Path, c.fileEnd)) << c.family << " " << file.Path;
    ASSERT_NE(file.Bytes, nullptr);
    EXPECT_GT(file.Bytes->size(), 1000u);
    // Every answer is an sfnt font: TrueType or OpenType, never a Type 1 file.
    const std::string head = file.Bytes->substr(0, 4);
    // The four accepted starts are the sfnt tags for TrueType version 1.0, OpenType with CFF
    // outlines, a font collection and the older "true" tag.
    EXPECT_TRUE(head == std::string("\0\1\0\0", 4) || head == "OTTO" || head == "ttcf" || head == "true") << c.family;
  }
}

// The second lookup is spelled in lower case, so equal byte pointers show that a differently cased
// name still reaches the cached buffer.
TEST(FontSource, EachFileIsReadOnceAndShared) {
  TInstalledFontFile first, second;
  ASSERT_TRUE(ReadInstalledFont("Times New Roman", true, false, first));
  ASSERT_TRUE(ReadInstalledFont("times new roman", true, false, second));
  EXPECT_EQ(first.Bytes.get(), second.Bytes.get());
  EXPECT_EQ(first.Path, second.Path);
}

TEST(FontSource, InstalledFamiliesListTheNamesStandInsAnswerFor) {
  const TOndaraStringList& all = InstalledFontFamilies(kDefaultCharset);
  for (const auto& s : kStandInFamilies) {
    EXPECT_GE(all.IndexOf(s.StandIn), 0) << s.StandIn;
    EXPECT_GE(all.IndexOf(s.Name), 0) << s.Name;
  }
  // Only neighbours are compared, so this finds duplicates only where equal names sit side by
  // side, as they would in a sorted list.
  for (int i = 1; i < all.GetCount(); ++i) EXPECT_NE(all.Get(i - 1), all.Get(i));
}

}  // namespace
