/*
 * Checks how a PDF CID width array becomes a list of "Default" and "CID:n" entries, each holding a
 * width, and how TPDFCIDWidthIndex answers lookups by CID. ReadCIDWidths takes the array, a
 * default width and a resolver for references. Items turns a list into one string so a whole parse
 * can be compared at once. The index tests measure Find against a plain search of the same list,
 * and the last test unpacks a built-in compressed width table.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdflib/data/HeiseiWidths.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/fonts/CIDWidths.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// The list as "name=width" items in list order.
std::string Items(const TOndaraStringList& list) {
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i)
    out += (i ? " " : "") + list.Get(i) + "=" + std::to_string(CIDWidthOf(list, i));
  return out;
}

}  // namespace

TEST(CIDWidths, ReadsBothFormsAndStopsAtTheFirstStrangeElement) {
  const struct {
    const char* w;
    const char* want;
  } cases[] = {
      {"[1 [500 600] 5 7 300]", "Default=1000 CID:1=500 CID:2=600 CID:5=300 CID:6=300 CID:7=300"},
      {"[1 [500 /x 600.6]]", "Default=1000 CID:1=500 CID:3=601"},  // a non-number counts
      {"[1 /Name 5 7 300]", "Default=1000"},
      {"[1 2]", "Default=1000"},                          // a range without its width
      {"[1 2 /x 5 [9]]", "Default=1000"},
      {"[(a) [1] 5 [9]]", "Default=1000"},
      {"[3 [1 2] 4 [7]]", "Default=1000 CID:3=1 CID:4=2"},  // the first width of a CID stays
      {"[65534 4294967295 500]", "Default=1000 CID:65534=500 CID:65535=500"},
      {"[70000 [1 2] -2 0 9]", "Default=1000 CID:0=9"},
      {"[5 3 100]", "Default=1000"},
      {"[2 [1 3 0 R]]", "Default=1000 CID:2=1 CID:3=250"},  // elements through references
  };
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFObject* referenced = pool.StrToObject("250");
    // The resolver answers any reference with the number 250, so "3 0 R" in the last case reads as
    // width 250.
    const TPDFObjectResolver resolve = [&](TPDFObject*) { return referenced; };
    const auto list = ReadCIDWidths(PDFCast<TPDFArray>(pool.StrToObject(c.w)), 1000, resolve);
    EXPECT_EQ(Items(*list), c.want) << c.w;
  }
}

// 2000 ranges, each spanning 0..4294967295, are cut to CIDs 0..65535, and repeats add nothing. The
// list is the default plus 65536 entries, 65537 in all. The first range's width, 500, is the one
// kept, and a CID past 65535 falls back to the default 7.
TEST(CIDWidths, HugeRepeatedRangesAddEachCIDOnce) {
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += "0 4294967295 " + std::to_string(500 + i) + " ";
  text += "]";
  TPDFStructure pool;
  const auto list = ReadCIDWidths(PDFCast<TPDFArray>(pool.StrToObject(text)), 7, nullptr);
  ASSERT_EQ(list->GetCount(), 65537);
  TPDFCIDWidthIndex index;
  index.Build(*list);
  std::int32_t width = 0;
  ASSERT_TRUE(index.Find(65535, width));
  EXPECT_EQ(width, 500);
  ASSERT_TRUE(index.Find(70000, width));
  EXPECT_EQ(width, 7);
}

TEST(CIDWidths, IndexAnswersWhatASearchOfTheListFinds) {
  TOndaraStringList list;
  auto add = [&](const char* name, std::intptr_t width) { list.AddObject(name, reinterpret_cast<void*>(width)); };
  add("CID:9", 90);
  add("Default", 5);
  add("CID:3", 30);
  add("CID:9", 91);
  add("Default", 6);
  add("Other", 1);
  TPDFCIDWidthIndex index;
  index.Build(list);
  // The reference answer is the first entry with that CID's name, else the first Default, so the
  // duplicate CID:9 must give 90 from the index as well.
  for (std::uint32_t cid : {0u, 3u, 4u, 9u, 65535u, 100000u}) {
    int at = list.IndexOf("CID:" + std::to_string(cid));
    if (at < 0) at = list.IndexOf("Default");
    std::int32_t width = -1;
    ASSERT_TRUE(index.Find(cid, width)) << cid;
    EXPECT_EQ(width, CIDWidthOf(list, at)) << cid;
  }
  // Without a Default entry, Find fails for a CID that is not listed.
  TOndaraStringList withoutDefault;
  withoutDefault.AddObject("CID:1", reinterpret_cast<void*>(std::intptr_t{4}));
  index.Build(withoutDefault);
  std::int32_t width = -1;
  EXPECT_FALSE(index.Find(2, width));
  EXPECT_TRUE(index.Find(1, width));
  EXPECT_EQ(width, 4);
}

TEST(CIDWidths, BuiltinTableOfHeiseiKakuGo) {
  EXPECT_EQ(InflateString(HeiseiKakuGoWidthTable()).size(), 3078u);
  const auto list = BuiltinCIDWidths(HeiseiKakuGoWidthTable(), 1000);
  ASSERT_GT(list->GetCount(), 1);
  EXPECT_EQ(list->Get(0), "Default");
  EXPECT_EQ(CIDWidthOf(*list, 0), 1000);
  std::map<std::string, std::int32_t> widths;
  for (int i = 1; i < list->GetCount(); ++i) widths[list->Get(i)] = CIDWidthOf(*list, i);
  const struct {
    const char* cid;
    std::int32_t width;  // 0: no entry
  } cases[] = {
      {"CID:32", 278}, {"CID:64", 1015}, {"CID:65", 667}, {"CID:95", 0},    {"CID:96", 0},
      {"CID:97", 556}, {"CID:125", 334}, {"CID:126", 0},  {"CID:8260", 167}, {"CID:768", 333},
      {"CID:777", 0},  {"CID:338", 0},   {"CID:339", 944}, {"CID:64257", 500}, {"CID:65439", 500},
      {"CID:65440", 0}, {"CID:65512", 500},
  };
  // Codes missing from the map count as 0, which the cases use to mean no entry.
  for (const auto& c : cases) {
    const auto found = widths.find(c.cid);
    EXPECT_EQ(found == widths.end() ? 0 : found->second, c.width) << c.cid;
  }
  // Every code of the runs, and no other, has a width.
  EXPECT_EQ(widths.size(), 276u);
}
