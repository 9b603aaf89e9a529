/*
 * Checks that InstalledFontFamilies returns the installed families sorted with no duplicates, that
 * the ANSI list is a subset of the default list, and that an unknown character set gives an empty
 * list. It also checks that repeated calls return the same list object, and that concurrent first
 * calls from several threads all get that one object too.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pdflib/fonts/InstalledFontFamilies.h"
#include "pdflib/base/TextRoutines.h"

using namespace orvane::pdf;

namespace {

// Requires each neighbouring pair to compare strictly less, so a duplicate fails as well as an
// out-of-order pair.
void ExpectSortedOnceEach(const TOndaraStringList& list) {
  for (int i = 1; i < list.GetCount(); ++i)
    EXPECT_LT(ODRCompareText(list.Get(i - 1), list.Get(i)), 0) << list.Get(i - 1) << " / " << list.Get(i);
}

// DejaVu Sans is installed wherever the project builds (fonts-dejavu-core).
TEST(InstalledFontFamilies, ListsTheInstalledFamiliesSortedOnce) {
  const TOndaraStringList& all = InstalledFontFamilies(kDefaultCharset);
  ASSERT_GT(all.GetCount(), 0);
  EXPECT_GE(all.IndexOf("DejaVu Sans"), 0);
  ExpectSortedOnceEach(all);

  const TOndaraStringList& ansi = InstalledFontFamilies(kAnsiCharset);
  EXPECT_GE(ansi.IndexOf("DejaVu Sans"), 0);
  EXPECT_LE(ansi.GetCount(), all.GetCount());
  ExpectSortedOnceEach(ansi);
  for (int i = 0; i < ansi.GetCount(); ++i) EXPECT_GE(all.IndexOf(ansi.Get(i)), 0) << ansi.Get(i);

  EXPECT_EQ(InstalledFontFamilies(99).GetCount(), 0);  // no such character set
  // Made once: the same list on every call.
  EXPECT_EQ(&InstalledFontFamilies(kDefaultCharset), &all);
}

TEST(InstalledFontFamilies, ThreadsAskingAtOnceGetOneList) {
  std::vector<const TOndaraStringList*> seen(6);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&seen, t] { seen[t] = &InstalledFontFamilies(kDefaultCharset); });
  for (auto& th : threads) th.join();
  for (auto* list : seen) EXPECT_EQ(list, seen[0]);
}

}  // namespace
