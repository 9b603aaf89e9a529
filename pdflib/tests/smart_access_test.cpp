// The direct-access reader: opening words, the page walk over flat, nested and damaged trees,
// page content, text through the renderer's collector, encrypted files and the page writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFFileCache.h"
#include "pdflib/access/SmartPDFInfo.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/encoding/UnicodeConversion.h"
#include "pdflib/image/Bitmap.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/objects/PDFObject.h"
#include "xref_test_files.h"

using namespace orvane::pdf;
using xreftest::PdfWriter;
using xreftest::TempPdf;

namespace {

// A file of numbered objects (1 is the catalog) with a classic table and a trailer.
std::string MakePdf(const std::vector<std::pair<int, std::string>>& objects, const std::string& trailerExtra = "") {
  // Every object goes into one writer, and only the highest number sets the table's extent, so the
  // numbers may come in any order; the nested page-tree case below lists 9 before 3.
  PdfWriter w;
  int highest = 0;
  for (const auto& [num, body] : objects) {
    w.AddObject(num, body);
    highest = std::max(highest, num);
  }
  // A single subsection from 0 with highest+1 entries, and /Size the same: objects 1 to 6 give "0
  // 7" and /Size 7. trailerExtra is pasted inside the trailer dictionary, so each caller starts it
  // with a space.
  const std::int64_t xref = w.AddTable("0 " + std::to_string(highest + 1) + "\n" + w.Entries(0, highest + 1),
                                       "<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R" + trailerExtra + " >>");
  w.AddStartXRef(xref);
  return w.data;
}

// /Length counts the bytes of data, so binary bodies such as deflated text keep a right length;
// extra goes inside the dictionary and so must bring its own leading space.
std::string Stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Selects font /F1 at 12 points from 72 700, so any page that shows this text must reach /F1
// through its resources, given directly or inherited.
std::string ShowText(const std::string& words) { return "BT /F1 12 Tf 72 700 Td (" + words + ") Tj ET"; }

// The words of a text, split at white space.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  // Each space, CR, LF or tab ends the current word, and an empty word is never pushed, so "a \r\n
  // b" gives just "a" and "b".
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

// The quoted words of word-box lines (the last field of each line).
std::vector<std::string> BoxWords(const std::string& lines) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Lines end in CR LF, and start jumps two past each end; the last line has none, so end becomes
  // the size, start passes it and the loop stops.
  while (start < lines.size()) {
    std::size_t end = lines.find("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    // The last field is the text between the last quote and the nearest ,\" before it: for
    // x,"Helvetica","Quick brown" that is Quick brown, split into two words. A quote at position 0
    // leaves no room for an opening, so it is skipped.
    const std::size_t lastQuote = line.rfind('"');
    const std::size_t firstQuote = lastQuote == std::string::npos || lastQuote == 0 ? std::string::npos
                                                                                    : line.rfind(",\"", lastQuote - 1);
    // lastQuote > firstQuote + 2 holds only when the quoted field has at least one byte, so an
    // empty ,"" adds nothing.
    if (firstQuote != std::string::npos && lastQuote > firstQuote + 2)
      for (const std::string& w : Words(line.substr(firstQuote + 2, lastQuote - firstQuote - 2))) words.push_back(w);
    start = end + 2;
  }
  return words;
}

std::string PageText(TSmartPDFLink& link, int page, int option) {
  WideString text;
  // A page the walk does not find comes back as "<no page>" rather than "", so a test expecting
  // empty text cannot pass on a missing page.
  TPDFIndRef* ref = link.Document()->FindPage(page);
  if (!ref) return "<no page>";
  // The option picks the form of the text; in these tests 0 gives plain lines, 2 string lines that
  // name their font, 4 word-box lines, 1 the same as 2, and 7 nothing.
  link.Document()->GetPageText(ref, option, 0.7, 0, 1.0, text);
  return WideToUtf8(text);
}

// What the cache keeps belongs to one version of one file and one password: any other finds
// nothing, and replaces it. Of the fonts only those loaded whole by reference come back, a Type 3
// font among them with the document's objects let go of, the kMaxKeptFonts used last.
TEST(SmartAccessFileCache, KeepsOneFileVersionAndPasswordAndItsFontsUsedLast) {
  // By the case names below, the five fields are device, inode, size, modification time and
  // status-change time; changing any one of them alone makes another file.
  const TFileIdentity file{1, 2, 300, 400, 500};
  const auto table = std::make_shared<TSmartPDFXRefTable>();
  TSmartPDFFileCache cache;
  cache.KeepTable(file, "pw", table);
  TPDFFontCollection loaded;
  // Three more whole fonts than the cache keeps, plus the whole font 1001 added below, make
  // kMaxKeptFonts + 4 whole fonts, so four of them must stay out.
  const int count = static_cast<int>(TPDFFontCollection::kMaxKeptFonts) + 3;
  auto addFont = [&loaded](int number, bool whole) {
    loaded.Fonts.push_back(std::make_unique<TPDFFontCollectionData>());
    loaded.Fonts.back()->ObjectNumber = number;
    loaded.Fonts.back()->LoadedWhole = whole;
  };
  for (int n = 1; n <= count; ++n) addFont(n, true);
  // Font 1 has the lowest number but is marked as selected last, and it is expected back below
  // while 2 and 5 are not.
  loaded.Fonts[0]->LastSelected = 1;  // loaded first, used last
  // Not loaded whole, so KeepFonts leaves it behind: it is expected to be the only font still in
  // the collection afterwards.
  addFont(1000, false);  // a load that stopped part-way
  addFont(1001, true);
  auto type3 = std::make_unique<TPDFType3Rasterizer>();
  const TPDFType3Rasterizer* keptType3 = type3.get();
  loaded.Fonts.back()->Rasterizer = std::move(type3);
  // KeepFonts moves the whole fonts out of loaded and lets the Type 3 rasterizer go of the
  // document's objects; Detached is read through the pointer taken before the move.
  cache.KeepFonts(file, "pw", loaded);
  ASSERT_EQ(loaded.Fonts.size(), 1u);
  EXPECT_EQ(loaded.Fonts[0]->ObjectNumber, 1000);
  EXPECT_TRUE(keptType3->Detached());

  const struct Case {
    std::string name;
    TFileIdentity file;
    std::string password;
  } others[] = {
      {"another device", {9, 2, 300, 400, 500}, "pw"},
      {"another inode", {1, 9, 300, 400, 500}, "pw"},
      {"another size", {1, 2, 301, 400, 500}, "pw"},
      {"modified later", {1, 2, 300, 401, 500}, "pw"},
      {"status changed later", {1, 2, 300, 400, 501}, "pw"},
      {"another password", file, "other"},
      {"no password", file, ""},
  };
  // Each differing identity or password must find no table and lend no fonts; the empty password
  // counts as different from "pw".
  for (const Case& c : others) {
    EXPECT_FALSE(cache.Holds(c.file, c.password)) << c.name;
    EXPECT_EQ(cache.Table(c.file, c.password), nullptr) << c.name;
    TPDFFontCollection fonts;
    cache.LendFonts(c.file, c.password, fonts);
    EXPECT_TRUE(fonts.Fonts.empty()) << c.name;
  }
  EXPECT_EQ(cache.Table(file, "pw"), table);
  TPDFFontCollection lent;
  cache.LendFonts(file, "pw", lent);
  // Exactly kMaxKeptFonts come back for the matching key, among them font 1, font 1001 and the
  // highest plain number, count.
  EXPECT_EQ(lent.Fonts.size(), TPDFFontCollection::kMaxKeptFonts);
  for (const int n : {2, 5}) EXPECT_EQ(lent.FindFont(n), -1) << n;
  for (const int n : {1, 6, count, 1001}) EXPECT_GE(lent.FindFont(n), 0) << n;

  // Another file's table replaces everything; fonts given back for the first file stay out.
  const TFileIdentity next{1, 3, 300, 400, 500};
  // Keeping a table for another identity drops the first file's table and fonts together.
  cache.KeepTable(next, "pw", std::make_shared<TSmartPDFXRefTable>());
  EXPECT_FALSE(cache.Holds(file, "pw"));
  // Fonts given back under the replaced identity are not taken: they all stay in lent, and the new
  // file's entry lends none of them.
  cache.KeepFonts(file, "pw", lent);
  EXPECT_EQ(lent.Fonts.size(), TPDFFontCollection::kMaxKeptFonts);
  TPDFFontCollection none;
  cache.LendFonts(next, "pw", none);
  EXPECT_TRUE(none.Fonts.empty());
}

}  // namespace

TEST(SmartAccessOpen, OpenProblemWords) {
  const TempPdf plain(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}));
  // Text and 2000 filler bytes with no PDF header at all.
  const TempPdf notPdf("Hello, this is no PDF file at all.\n" + std::string(2000, 'x'));
  const std::vector<std::pair<int, std::string>> tree = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                         {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
  // An /Encrypt entry of version 0 is one this reader cannot use: not opened, and no word.
  const TempPdf versionZero(MakePdf(tree, " /Encrypt << /Filter /Standard /V 0 >>"));
  // A handler it does not know: every password fails.
  const TempPdf unknownHandler(MakePdf(tree, " /Encrypt << /Filter /Other /V 1 /R 2 /O <00> /U <00> /P -4 >>"));
  // word is the expected OpenProblem text, empty where no word is given.
  struct Case {
    std::string name;
    std::string path;
    bool okay;
    std::string word;
  };
  // A folder gets FileNotFound just like a missing path, and an encryption dictionary of version 0
  // fails with an empty word.
  const Case cases[] = {
      {"plain file", plain.Path(), true, ""},
      {"missing file", "/tmp/orvane-no-such-file.pdf", false, "FileNotFound"},
      {"a folder", "/tmp", false, "FileNotFound"},
      {"no PDF header", notPdf.Path(), false, "BadStructure"},
      {"encryption version 0", versionZero.Path(), false, ""},
      {"unknown security handler", unknownHandler.Path(), false, "BadPassword"},
      // Even root may not read this one.
      {"unreadable file", "/proc/sys/vm/drop_caches", false, "CouldNotOpen"},
  };
  for (const Case& c : cases) {
    // Opening read-only and writable must give the same verdict, the same word and the same
    // document presence.
    for (bool readOnly : {true, false}) {
      TSmartPDFLink link(c.path, readOnly, "");
      EXPECT_EQ(link.IsOkay(), c.okay) << c.name;
      EXPECT_EQ(link.OpenProblem(), c.word) << c.name;
      EXPECT_EQ(link.Document() != nullptr, c.okay) << c.name;
    }
  }
}

TEST(SmartAccessOpen, StreamLinkOpensLikeAFileLink) {
  MemoryStream good(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}));
  // A header with no table or trailer behind it gives BadStructure, the same word a file link
  // gives for a file with no header.
  MemoryStream bad(std::string("%PDF-1.4\nnothing else"));
  // CreateFromStream hands back a link even when opening fails, so IsOkay and OpenProblem are read
  // from it in both cases.
  auto okay = TSmartPDFLink::CreateFromStream(good, "");
  auto broken = TSmartPDFLink::CreateFromStream(bad, "");
  EXPECT_TRUE(okay->IsOkay());
  ASSERT_NE(okay->Document(), nullptr);
  EXPECT_NE(okay->Document()->PagesDict(), nullptr);
  EXPECT_FALSE(broken->IsOkay());
  EXPECT_EQ(broken->OpenProblem(), "BadStructure");
}

// The catalog's /AcroForm, given directly or by reference, is read into the document's form:
// each field as "title:kind:parent title", and whether the form holds /CO and /DR afterwards
// (added when they were missing).
TEST(SmartAccessForm, AcroFormIsLoadedIntoTheForm) {
  const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >>";
  struct Case {
    std::string name;
    std::string acroForm;  // the catalog's /AcroForm entry, empty for none
    std::vector<std::pair<int, std::string>> objects;  // from 3 on
    bool hasForm;
    std::vector<std::string> fields;
    std::string firstRect;  // "left top width height" of the first field
  };
  // An /AcroForm that resolves to an array gives no form. In the text field, Rect [100 200 50 150]
  // becomes "50 200 50 50": left is the smaller x, top the larger y, width and height the spans
  // 100-50 and 200-150. In the loop case object 5 names 4 as its kid again, and only two fields
  // come out.
  const Case cases[] = {
      {"no form", "", {}, false, {}, ""},
      {"form not a dictionary", "3 0 R", {{3, "[1 2]"}}, false, {}, ""},
      {"text field with widget kids, by reference",
       "3 0 R",
       {{3, "<< /Fields [4 0 R] >>"},
        {4, "<< /FT /Tx /T (name) /Kids [5 0 R 6 0 R] /Rect [100 200 50 150] >>"},
        {5, "<< /Parent 4 0 R /T (a) >>"},
        {6, "<< /Parent 4 0 R /T (b) >>"}},
       true,
       {"name:1:", "a:1:name", "b:1:name"},
       "50 200 50 50"},
      {"direct form with a radio group and resources by reference",
       "<< /Fields 3 0 R /DR 6 0 R /CO [] >>",
       {{3, "[4 0 R]"}, {4, "<< /FT /Btn /Ff 49152 /T (group) /Kids [5 0 R] >>"}, {5, "<< /Parent 4 0 R >>"},
        {6, "<< /Font << >> >>"}},
       true,
       {"group:4:"},
       "0 0 0 0"},
      {"field tree that loops", "3 0 R",
       {{3, "<< /Fields [4 0 R] >>"}, {4, "<< /T (loop) /Kids [5 0 R] >>"}, {5, "<< /T (inner) /Parent 4 0 R /Kids [4 0 R] >>"}},
       true,
       {"loop:7:", "inner:7:loop"},
       "0 0 0 0"},
  };
  for (const Case& c : cases) {
    // The catalog gets /AcroForm only when the case gives one; objects 1 and 2 are the same in
    // every case.
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R" + (c.acroForm.empty() ? "" : " /AcroForm " + c.acroForm) + " >>"},
        {2, pages}};
    objects.insert(objects.end(), c.objects.begin(), c.objects.end());
    const TempPdf file(MakePdf(objects));
    TSmartPDFLink link(file.Path(), true, "");
    ASSERT_TRUE(link.IsOkay()) << c.name;
    TPDFForm* form = link.Document()->AcroForm();
    ASSERT_EQ(form != nullptr, c.hasForm) << c.name;
    if (!form) continue;
    // The form holds the very dictionary the document reports as its AcroForm dictionary.
    EXPECT_EQ(form->FormDict, link.Document()->AcroFormDict()) << c.name;
    std::vector<std::string> fields;
    for (const auto& field : form->Fields) {
      // A top-level field has no parent and ends in a bare colon, as in "name:1:"; kinds are
      // compared as the numbers GetKind returns.
      std::string line = WideToUtf8(field->Title) + ":" + std::to_string(field->GetKind()) + ":";
      if (field->Parent) line += WideToUtf8(field->Parent->Title);
      fields.push_back(line);
    }
    EXPECT_EQ(fields, c.fields) << c.name;
    // Every case that has a form also has fields, so the rectangle check on the first field runs
    // for each of them.
    ASSERT_FALSE(form->Fields.empty()) << c.name;
    const TPDFField& first = *form->Fields.front();
    char rect[80];
    // %g prints whole values without decimals, so 50 comes out as "50" to match the expected text.
    std::snprintf(rect, sizeof rect, "%g %g %g %g", first.Left, first.Top, first.Width, first.Height);
    EXPECT_EQ(rect, c.firstRect) << c.name;
    // /CO and /DR are held by the form and present in its dictionary, made when missing.
    ASSERT_NE(form->CalcOrder, nullptr) << c.name;
    ASSERT_NE(form->Resources, nullptr) << c.name;
    // The dictionary entries must be the same objects the form holds, whether read from the file
    // or made for it.
    EXPECT_EQ(form->FormDict->GetValue("CO", true), form->CalcOrder) << c.name;
    EXPECT_EQ(form->FormDict->GetValue("DR", true), form->Resources) << c.name;
  }
  // Resources given by reference are the file's own dictionary, not a new empty one.
  const TempPdf withFonts(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /DR 3 0 R >> >>"},
                                   {2, pages},
                                   {3, "<< /Font << /Helv 4 0 R >> >>"}}));
  // Object 3 has a /Font entry, so finding one in the form's resources shows they are the file's
  // dictionary; a newly made empty one would have none.
  TSmartPDFLink link(withFonts.Path(), true, "");
  ASSERT_NE(link.Document()->AcroForm(), nullptr);
  ASSERT_NE(link.Document()->AcroForm()->Resources, nullptr);
  EXPECT_NE(link.Document()->AcroForm()->Resources->GetValue("Font", true), nullptr);
}

// Page trees given as objects 2.. (2 is the root); each case asks for one page and expects the
// object number of the page found, or 0 for none.
TEST(SmartAccessFindPage, Trees) {
  // The same leaf serves at every depth and names 2 as its parent even under deeper nodes, and the
  // deep chain's nodes have no /Parent at all, yet pages are found by going down /Kids.
  const std::string leaf = "<< /Type /Page /Parent 2 0 R >>";
  struct Case {
    std::string name;
    std::vector<std::pair<int, std::string>> tree;
    int page;
    int expected;
  };
  // Nested: the root's kids count 2 and 2, so asking for page 3 skips the first node's two pages
  // and takes page 1 of node 4, which is 7. Beside nodes: kids [5 3 8] from object 9, where 5 is
  // page 1 and node 3, its /Count 2 read through object 10, holds pages 2 and 3, so page 3 is 7
  // again.
  const std::vector<Case> cases = {
      {"flat, first", {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"}, {3, leaf}, {4, leaf}, {5, leaf}}, 1, 3},
      {"flat, last", {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"}, {3, leaf}, {4, leaf}, {5, leaf}}, 3, 5},
      {"flat, past the end", {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}, {3, leaf}, {4, leaf}}, 3, 0},
      {"page zero", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, leaf}}, 0, 0},
      {"nested: page 3 is the first kid of the second node",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>"},
        {3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
        {4, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>"},
        {5, leaf}, {6, leaf}, {7, leaf}, {8, leaf}},
       3, 7},
      {"nested, pages beside nodes, /Kids and /Count by reference",
       {{2, "<< /Type /Pages /Kids 9 0 R /Count 4 >>"},
        {9, "[5 0 R 3 0 R 8 0 R]"},
        {3, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 10 0 R >>"},
        {10, "2"},
        {5, leaf}, {6, leaf}, {7, leaf}, {8, leaf}},
       3, 7},
      {"deep chain",
       {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"},
        {5, leaf}},
       1, 5},
      {"kids that are no page count nothing",
       {{2, "<< /Type /Pages /Kids [3 0 R 7 (text) 4 0 R] /Count 2 >>"}, {3, "<< /Type /Font >>"}, {4, leaf}},
       1, 4},
      {"as many pages as kids, held by the first kid",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
        {4, "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>"},
        {5, leaf}, {6, leaf}},
       2, 6},
      {"no /Kids array", {{2, "<< /Type /Pages /Kids 5 /Count 1 >>"}}, 1, 0},
      {"a /Count that does not add up",
       {{2, "<< /Type /Pages /Kids [3 0 R] /Count 5 >>"},
        {3, "<< /Type /Pages /Kids [4 0 R] /Count 5 >>"},
        {4, leaf}},
       2, 0},
      {"negative /Count counts nothing",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>"}, {3, "<< /Type /Pages /Kids [] /Count -5 >>"}, {4, leaf}},
       1, 4},
      {"a node that is its own kid",
       {{2, "<< /Type /Pages /Kids [3 0 R] /Count 5 >>"}, {3, "<< /Type /Pages /Kids [3 0 R] /Count 5 >>"}}, 2, 0},
      {"a kid that leads back to the root",
       {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>"},
        {3, "<< /Type /Pages /Kids [2 0 R] /Count 1000000 >>"}},
       999999, 0},
  };
  // In the damaged cases: page 2 lies in node 3, whose /Count 2 covers pages 1 and 2, so 6; a
  // /Count 5 over one leaf leaves page 2 unfound; /Count -5 counts as 0, so page 1 is leaf 4; a
  // self-kid or a kid leading back to the root ends with no page even when /Count 1000000 claims
  // page 999999 exists.
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    objects.insert(objects.end(), c.tree.begin(), c.tree.end());
    MemoryStream stream(MakePdf(objects));
    auto link = TSmartPDFLink::CreateFromStream(stream, "");
    ASSERT_TRUE(link->IsOkay()) << c.name;
    TPDFIndRef* ref = link->Document()->FindPage(c.page);
    EXPECT_EQ(ref ? ref->RefObjNumber : 0, c.expected) << c.name;
    // IsPageRef must agree with FindPage: true for each page found.
    EXPECT_EQ(ref != nullptr && link->Document()->IsPageRef(ref), c.expected != 0) << c.name;
  }
}

TEST(SmartAccessFindPage, IsPageRefTakesOnlyItsOwnPageReferences) {
  MemoryStream stream(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                               {3, "<< /Type /Page /Parent 2 0 R >>"}}));
  auto link = TSmartPDFLink::CreateFromStream(stream, "");
  ASSERT_TRUE(link->IsOkay());
  TPDFStructure other;
  // A reference with the same object number 3 but made by another structure is refused, so the
  // check is on the reference object and not on its number.
  EXPECT_FALSE(link->Document()->IsPageRef(other.NewIndRef(3, 0)));
  EXPECT_FALSE(link->Document()->IsPageRef(nullptr));
  TPDFIndRef* page = link->Document()->FindPage(1);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(link->Document()->IsPageRef(page));
}

TEST(SmartAccessContent, StreamsAreJoinedWithASpace) {
  struct Case {
    std::string name;
    std::string contents;
    std::string expected;
  };
  // Object 7's array holds the integer 12 between its references; it is skipped, giving "BT ET".
  // The compressed stream is decoded first, and /Contents null gives "".
  const Case cases[] = {
      {"one stream", "4 0 R", "BT"},
      {"direct array of three", "[4 0 R 5 0 R 6 0 R]", "BT (Hi) Tj ET"},
      {"array by reference, elements that are no references skipped", "7 0 R", "BT ET"},
      {"compressed stream", "8 0 R", "q Q"},
      {"no contents", "null", ""},
  };
  for (const Case& c : cases) {
    // Objects 4 to 8 are in every file; only page 3's /Contents changes from case to case.
    MemoryStream stream(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                 {3, "<< /Type /Page /Parent 2 0 R /Contents " + c.contents + " >>"},
                                 {4, Stream("BT")},
                                 {5, Stream("(Hi) Tj")},
                                 {6, Stream("ET")},
                                 {7, "[4 0 R 12 6 0 R]"},
                                 {8, Stream(DeflateString("q Q"), " /Filter /FlateDecode")}}));
    auto link = TSmartPDFLink::CreateFromStream(stream, "");
    ASSERT_TRUE(link->IsOkay());
    TPDFStructure pool;
    EXPECT_EQ(link->Document()->GetPageContent(link->Document()->FindPage(1), pool), c.expected) << c.name;
  }
}

// Resources and the media box come from the nearest ancestor that has them, also when /Parent
// runs in a circle above it.
TEST(SmartAccessText, WordBoxesThroughInheritedResources) {
  // With " /Parent 3 0 R" the root and node 3 name each other as parent, so an upward search for
  // inherited entries must end rather than loop. Only the root has /Resources and only node 3 a
  // media box; page 4 has neither.
  for (const std::string parentOfRoot : {"", " /Parent 3 0 R"}) {
    MemoryStream stream(MakePdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1" + parentOfRoot +
                 " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
         {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 300 400] >>"},
         {4, "<< /Type /Page /Parent 3 0 R /Contents 5 0 R >>"},
         {5, Stream(ShowText("Quick brown fox"))}}));
    auto link = TSmartPDFLink::CreateFromStream(stream, "");
    ASSERT_TRUE(link->IsOkay());
    // Option 4 gives word-box lines; BoxWords keeps their quoted texts.
    EXPECT_EQ(BoxWords(PageText(*link, 1, 4)), (std::vector<std::string>{"Quick", "brown", "fox"})) << parentOfRoot;
  }
}

TEST(SmartAccessText, EmptyPagesGiveEmptyText) {
  // Page 3 has no /Contents and page 4 an empty stream; both must give "" for options 0 to 4, and
  // not "<no page>".
  MemoryStream stream(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                               {3, "<< /Type /Page /Parent 2 0 R >>"},
                               {4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                               {5, Stream("")}}));
  auto link = TSmartPDFLink::CreateFromStream(stream, "");
  ASSERT_TRUE(link->IsOkay());
  for (int page : {1, 2})
    for (int option : {0, 1, 2, 3, 4}) EXPECT_EQ(PageText(*link, page, option), "") << page << " " << option;
}

TEST(SmartAccessRender, WritersByOption) {
  // A 72 by 36 point page whose fill covers the square 0 0 36 36, its left half.
  MemoryStream source(MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                               {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R >>"},
                               {4, Stream("0 0 1 rg 0 0 36 36 re f")}}));
  auto link = TSmartPDFLink::CreateFromStream(source, "");
  ASSERT_TRUE(link->IsOkay());
  TPDFIndRef* page = link->Document()->FindPage(1);
  ASSERT_NE(page, nullptr);
  struct Case {
    int option;
    std::string start;  // the first bytes written; empty when nothing is
  };
  // Options 2, 3 and 6 to 9 write nothing, yet must still report no error.
  const Case cases[] = {{0, "BM"}, {1, "\xFF\xD8\xFF"}, {2, ""}, {3, ""}, {4, "%!PS-Adobe-3.0 EPSF-3.0"},
                        {5, "\x89PNG\r\n\x1A\n"}, {6, ""}, {7, ""}, {8, ""}, {9, ""}};
  TGDIPlusSettings settings;
  for (const Case& c : cases) {
    // A fresh stream for each option, so the prefix check sees only that option's bytes.
    MemoryStream out;
    std::string error;
    link->Document()->RenderPage(page, c.option, 144, 75, settings, out, error);
    EXPECT_EQ(error, "") << c.option;
    EXPECT_EQ(out.Data().substr(0, c.start.size()), c.start) << c.option;
    // Output is empty exactly where no start bytes are expected.
    EXPECT_EQ(out.Data().empty(), c.start.empty()) << c.option;
  }
  // The bitmap is the page at the resolution: 144 by 72 pixels, blue on its left half.
  MemoryStream bmp;
  std::string error;
  // At 144 per inch the 72 by 36 point box becomes 144 by 72 pixels and the filled square 72
  // pixels wide, so x 10 falls inside it and x 130 outside.
  link->Document()->RenderPage(page, 0, 144, 75, settings, bmp, error);
  TBitmap picture;
  bmp.SetPosition(0);
  ASSERT_TRUE(picture.LoadFromStream(bmp));
  EXPECT_EQ(picture.Width(), 144);
  EXPECT_EQ(picture.Height(), 72);
  EXPECT_EQ(picture.PixelColor(10, 36), 0xFF0000u);
  EXPECT_EQ(picture.PixelColor(130, 36), 0xFFFFFFu);
}

// A page in Helvetica whose text and fill colour (an Indexed colour space whose lookup is a
// string, not a stream) both live outside stream data, and an /Info title.
std::string SecretDocument() {
  // Font /F1 is given directly in the page's resources, `1 sc` picks index 1 of the Indexed space
  // /CS0, and the trailer adds /Info and the /ID that the damaged-file test below removes.
  return MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R /Resources << /Font << "
                      "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ColorSpace << /CS0 6 0 R >> >> >>"},
                  {4, Stream("/CS0 cs 1 sc 0 0 36 36 re f " + ShowText("Secret words here"))},
                  {5, "<< /Title (Secret title) >>"},
                  {6, "[/Indexed /DeviceRGB 1 <FF0000 0000FF>]"}},
                 " /Info 5 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
}

// The qpdf options go before the input and output paths; password is what the copy is then opened
// with.
struct EncryptedCopy {
  std::string name;
  std::vector<std::string> qpdfOptions;
  std::string password;
};

// What a reader sees of the secret document: the title (fetched twice: strings are decrypted
// once), the page's words and the colour of the Indexed fill.
struct SecretSeen {
  // okay stays false and everything else empty when opening fails.
  bool okay = false;
  std::string title, titleAgain;
  std::vector<std::string> words, plainWords;
  std::uint32_t fill = 0;
};

// Opens read-only with the given password and returns at once, okay false, if that fails.
SecretSeen ReadSecret(const std::string& path, const std::string& password) {
  SecretSeen seen;
  TSmartPDFLink link(path, true, password);
  seen.okay = link.IsOkay();
  if (!seen.okay) return seen;
  TSmartPDFDocument& document = *link.Document();
  auto title = [&] {
    auto* info = PDFCast<TPDFDictionary>(document.LookupObject(link.Reader()->GetTrailerRef("Info")));
    auto* string = info ? PDFCast<TPDFString>(info->GetValue("Title", true)) : nullptr;
    return string ? string->Bytes : std::string("<none>");
  };
  seen.title = title();
  // A second fetch must still read the same: a string decrypted twice would come back garbled.
  seen.titleAgain = title();
  seen.words = BoxWords(PageText(link, 1, 4));
  // Option 0's plain text split at white space, for comparison with the word boxes.
  seen.plainWords = Words(PageText(link, 1, 0));
  MemoryStream bmp;
  std::string error;
  // At 72 per inch one pixel is one point, so (10, 30) lies in the 36-point square filled with the
  // Indexed colour.
  document.RenderPage(document.FindPage(1), 0, 72, 75, TGDIPlusSettings{}, bmp, error);
  TBitmap picture;
  bmp.SetPosition(0);
  // When the bitmap does not load, fill stays 0 and the comparison with the clear file fails.
  if (picture.LoadFromStream(bmp)) seen.fill = picture.PixelColor(10, 30);
  return seen;
}

TEST(SmartAccessEncrypted, QpdfCopiesReadLikeTheClearFile) {
  // qpdf makes the encrypted copies, so without it the test fails rather than passing untested.
  ASSERT_TRUE(xreftest::QpdfAvailable());
  const TempPdf clear(SecretDocument());
  // The clear file's reading is the reference each encrypted copy must match field by field.
  const SecretSeen expected = ReadSecret(clear.Path(), "");
  ASSERT_TRUE(expected.okay);
  EXPECT_EQ(expected.title, "Secret title");
  EXPECT_EQ(expected.words, (std::vector<std::string>{"Secret", "words", "here"}));
  // Plain text and word boxes give the same three words.
  EXPECT_EQ(expected.plainWords, expected.words);
  EXPECT_EQ(expected.fill, 0xFF0000u);  // blue

  const std::vector<std::string> aes = {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"};
  // An empty user password, with object streams written as well, so the objects are also read out
  // of compressed streams.
  const std::vector<std::string> emptyUser = {"--object-streams=generate", "--encrypt", "", "owner", "128",
                                              "--use-aes=y", "--"};
  // The RC4 copy needs --allow-weak-crypto before qpdf will write it.
  const std::vector<std::string> rc4 = {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"};
  // "given as owner" opens the empty-user-password copy with its owner password instead.
  const EncryptedCopy copies[] = {
      {"AES-128, user password", aes, "user"},
      {"AES-128, owner password", aes, "owner"},
      {"AES-128, empty user password, object streams", emptyUser, ""},
      {"AES-128, empty user password given as owner", emptyUser, "owner"},
      {"RC4-128, user password", rc4, "user"},
  };
  for (const EncryptedCopy& c : copies) {
    // An empty temporary file gives qpdf a path to write to; the arguments run options, "--",
    // input, output.
    const TempPdf output("");
    std::vector<std::string> args = {"qpdf"};
    args.insert(args.end(), c.qpdfOptions.begin(), c.qpdfOptions.end());
    args.push_back(clear.Path());
    args.push_back(output.Path());
    ASSERT_EQ(xreftest::RunProgram(args).status, 0) << c.name;
    const SecretSeen seen = ReadSecret(output.Path(), c.password);
    ASSERT_TRUE(seen.okay) << c.name;
    EXPECT_EQ(seen.title, expected.title) << c.name;
    EXPECT_EQ(seen.titleAgain, expected.title) << c.name;
    EXPECT_EQ(seen.words, expected.words) << c.name;
    EXPECT_EQ(seen.plainWords, expected.words) << c.name;
    EXPECT_EQ(seen.fill, expected.fill) << c.name;
  }
}

TEST(SmartAccessEncrypted, WrongPasswordsAreRefused) {
  ASSERT_TRUE(xreftest::QpdfAvailable());
  const TempPdf clear(SecretDocument());
  const TempPdf output("");
  ASSERT_EQ(xreftest::RunProgram({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", clear.Path(),
                                  output.Path()})
                .status,
            0);
  // Near misses: empty, differing only in case, and the right password with a byte added; each
  // must be refused with BadPassword and no document.
  for (const std::string password : {"", "User", "wrong", "userx"}) {
    TSmartPDFLink link(output.Path(), true, password);
    EXPECT_FALSE(link.IsOkay()) << password;
    EXPECT_EQ(link.OpenProblem(), "BadPassword") << password;
    EXPECT_EQ(link.Document(), nullptr) << password;
  }
}

// An encryption dictionary without /O or /U, or a file without the document ID the keys are
// made from, fails every password: both readers call it a damaged file instead of asking for
// a password that can never open it. An intact locked file still asks.
TEST(SmartAccessEncrypted, DamagedDictionariesAreDamagedFiles) {
  ASSERT_TRUE(xreftest::QpdfAvailable());
  const TempPdf clear(SecretDocument());
  const struct {
    const char* name;
    std::vector<std::string> options;
  } copies[] = {
      {"empty user password", {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
      {"user password", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}},
  };
  // Each edit keeps the file's length, so that its cross-reference offsets stay right.
  const struct {
    const char* from;
    const char* to;
  } edits[] = {{"/O <", "/X <"}, {"/U <", "/X <"}, {"/ID [", "/XX ["}};
  // Each copy is made once and edited three times, each edit applied to a fresh copy of its bytes.
  for (const auto& copy : copies) {
    const TempPdf encrypted("");
    std::vector<std::string> args = {"qpdf", "--object-streams=disable"};
    args.insert(args.end(), copy.options.begin(), copy.options.end());
    args.push_back(clear.Path());
    args.push_back(encrypted.Path());
    ASSERT_EQ(xreftest::RunProgram(args).status, 0) << copy.name;
    const std::string bytes = xreftest::ReadFile(encrypted.Path());
    for (const auto& edit : edits) {
      std::string damaged = bytes;
      // Only the first occurrence is replaced, and each replacement has the same length: "/O <"
      // and "/X <" are four bytes, "/ID [" and "/XX [" five.
      const std::size_t at = damaged.find(edit.from);
      ASSERT_NE(at, std::string::npos) << copy.name << ": " << edit.from;
      damaged.replace(at, std::string_view(edit.from).size(), edit.to);
      const TempPdf file(damaged);
      // The empty, user and owner passwords all fail the same way, since no keys can be made from
      // the damaged dictionary.
      for (const std::string password : {"", "user", "owner"}) {
        const TSmartPDFLink link(file.Path(), true, password);
        EXPECT_FALSE(link.IsOkay()) << copy.name << ", " << edit.from << ", " << password;
        EXPECT_EQ(link.OpenProblem(), "BadStructure") << copy.name << ", " << edit.from << ", " << password;
        TOndara0726 api;
        api.SetLoadPassword(password);
        // LoadDocumentFile returns 0 for these damaged files, while the intact locked file below
        // gets 2.
        EXPECT_EQ(api.LoadDocumentFile(file.Path()), 0) << copy.name << ", " << edit.from << ", " << password;
      }
    }
  }
  const TempPdf locked("");
  ASSERT_EQ(xreftest::RunProgram({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", clear.Path(),
                                  locked.Path()})
                .status,
            0);
  // The intact copy, locked by a user password and opened with an empty one, gives BadPassword
  // rather than BadStructure.
  EXPECT_EQ(TSmartPDFLink(locked.Path(), true, "").OpenProblem(), "BadPassword");
  TOndara0726 api;
  EXPECT_EQ(api.LoadDocumentFile(locked.Path()), 2);
}

// Plain text and string lines read through the extractor, with the resources a page inherits
// and content split over several streams; option 1 reads as option 2.
TEST(SmartAccessText, ExtractorOptions) {
  // Only the root has resources, through object 8, and page 4's content is split so that BT lies
  // in one stream and its ET in the next.
  MemoryStream stream(MakePdf(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 8 0 R >>"},
       {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
       {4, "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>"},
       {5, Stream(ShowText("Hello") + " BT /F1 12 Tf 72 686 Td (World) Tj ET")},
       // Without the space between the streams "Tj" and "ET" would run together.
       {6, Stream("BT /F1 12 Tf 72 700 Td (Split) Tj")},
       {7, Stream("ET BT /F1 12 Tf 72 600 Td (streams) Tj ET")},
       {8, "<< /Font << /F1 9 0 R >> >>"},
       {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}}));
  auto link = TSmartPDFLink::CreateFromStream(stream, "");
  ASSERT_TRUE(link->IsOkay());
  struct Case {
    int page;
    std::string plain;
    std::vector<std::string> shown;  // the texts of the string lines
  };
  // Page 1's lines lie 14 points apart and come out one CR LF apart; page 2's 100-point gap from
  // 700 to 600 comes out with an empty line between.
  const Case cases[] = {{1, "Hello\r\nWorld", {"Hello", "World"}}, {2, "Split\r\n\r\nstreams", {"Split", "streams"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PageText(*link, c.page, 0), c.plain) << c.page;
    const std::string lines = PageText(*link, c.page, 2);
    // Option 1 must read exactly like option 2.
    EXPECT_EQ(PageText(*link, c.page, 1), lines) << c.page;
    EXPECT_EQ(BoxWords(lines), c.shown) << c.page;
    // Every page's string lines name the font in quotes, here Helvetica from the inherited /F1.
    EXPECT_NE(lines.find("\"Helvetica\""), std::string::npos) << lines;
    // Option 7 gives no text at all on either page.
    EXPECT_EQ(PageText(*link, c.page, 7), "") << c.page;
  }
}
