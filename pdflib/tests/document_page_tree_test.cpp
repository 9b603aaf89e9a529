// The page tree of an in-memory document: finding pages in flat, nested and damaged trees,
// the current page's content streams, inherited resources and font resources.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/document/PDFRectangle.h"
#include "xref_test_files.h"

using namespace orvane::pdf;

namespace {

// A classic file of the given objects (catalog is object 1, /Pages object 2).
std::string ClassicFile(const std::map<int, std::string>& objects) {
  xreftest::PdfWriter writer;
  for (const auto& [number, body] : objects) writer.AddObject(number, body);
  // The xref table must cover object numbers 0 up to the highest key, so size is that key plus
  // one: FlatTree(10) ends at object 12, giving a size of 13. rbegin() on an empty map is
  // undefined, so callers must always pass at least one object.
  const int size = objects.rbegin()->first + 1;
  // The trailer's /Root is fixed to 1 0 R, so every caller's map must hold the catalog under key
  // 1. The value AddTable returns is what AddStartXRef receives next.
  const std::int64_t table = writer.AddTable("0 " + std::to_string(size) + "\n" + writer.Entries(0, size),
                                             "<< /Size " + std::to_string(size) + " /Root 1 0 R >>");
  writer.AddStartXRef(table);
  return writer.data;
}

// Loads a document from bytes in memory. ok keeps the result of LoadFromFileStream, and each test
// asserts it before touching document.
struct Loaded {
  TPDFDocument document;
  bool ok = false;
  explicit Loaded(const std::string& data) {
    MemoryStream stream(data);
    ok = document.LoadFromFileStream(stream);
  }
};

// extra is pasted inside the dictionary just before its closing >>, so it must begin with a blank,
// as in " /Contents 5 0 R".
std::string Page(int parent, const std::string& extra = "") {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R" + extra + " >>";
}

// A flat tree of count pages, objects 3 .. count + 2.
std::map<int, std::string> FlatTree(int count) {
  // Pages are numbered in kids order: page 1 is object 3, so page n is object n + 2. The trailing
  // blank left in kids is harmless inside the array.
  std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  std::string kids;
  for (int i = 0; i < count; ++i) {
    objects[3 + i] = Page(2);
    kids += std::to_string(3 + i) + " 0 R ";
  }
  objects[2] = "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "] >>";
  return objects;
}

// pageObjects holds exactly count entries. An entry of 0 means both lookups of that page number
// must return null, although GetPageCount still reports it.
struct TreeCase {
  const char* name;
  std::map<int, std::string> objects;
  int count;                      // GetPageCount
  std::vector<int> pageObjects;   // object number of pages 1..count (0: none)
};

TEST(PageTree, FindsPagesInFlatNestedAndDamagedTrees) {
  // The damaged cases pin down the expected behaviour. GetPageCount follows the root's /Count even
  // when fewer pages exist (6 against 5). Kids that repeat the root, the node itself or its parent
  // are never entered again, so lookups end instead of looping. A /Count of 2000000000 comes out
  // as 3 in a file of three objects, and a negative one as 0. Direct dictionaries and references
  // to absent objects (9 0 R) take no page number.
  const std::vector<TreeCase> cases = {
      {"flat", FlatTree(10), 10, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"nested",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 5 /Kids [3 0 R 4 0 R] >>"},
        {3, "<< /Type /Pages /Parent 2 0 R /Count 3 /Kids [5 0 R 6 0 R 7 0 R] >>"},
        {4, "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [8 0 R 9 0 R] >>"},
        {5, Page(3)}, {6, Page(3)}, {7, Page(3)}, {8, Page(4)}, {9, Page(4)}},
       5, {5, 6, 7, 8, 9}},
      {"nested, count larger than the pages",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 6 /Kids [3 0 R 4 0 R] >>"},
        {3, "<< /Type /Pages /Count 3 /Kids [5 0 R 6 0 R 7 0 R] >>"},
        {4, "<< /Type /Pages /Count 2 /Kids [8 0 R 9 0 R] >>"},
        {5, Page(3)}, {6, Page(3)}, {7, Page(3)}, {8, Page(4)}, {9, Page(4)}},
       6, {5, 6, 7, 8, 9, 0}},
      {"kid that is the root again",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 4 /Kids [2 0 R 3 0 R 4 0 R] >>"},
        {3, Page(2)}, {4, Page(2)}},
       4, {3, 4, 0, 0}},
      {"two nodes holding each other",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 3 /Kids [3 0 R 5 0 R] >>"},
        {3, "<< /Type /Pages /Count 1 /Kids [3 0 R 2 0 R 4 0 R] >>"},
        {4, Page(3)}, {5, Page(2)}},
       3, {4, 5, 0}},
      {"count above the file's objects is capped",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 2000000000 /Kids [3 0 R] >>"},
        {3, Page(2)}},
       3, {3, 0, 0}},
      {"negative count counts 0",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count -4 /Kids [3 0 R] >>"}, {3, Page(2)}},
       0, {}},
      {"direct and missing kids are passed over",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 2 /Kids [<< /Type /Page >> 9 0 R 3 0 R 4 0 R] >>"},
        {3, Page(2)}, {4, Page(2)}},
       2, {3, 4}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded file(ClassicFile(c.objects));
    ASSERT_TRUE(file.ok);
    TPDFPageTree& tree = file.document.GetPageTree();
    ASSERT_EQ(tree.GetPageCount(), c.count);
    for (int n = 1; n <= c.count; ++n) {
      // Page numbers start at 1 while the vector starts at 0, hence n - 1.
      const int expected = c.pageObjects[static_cast<std::size_t>(n - 1)];
      TPDFDictionary* page = tree.FindPageDict(n);
      EXPECT_EQ(page ? page->ObjNumber : 0, expected) << "page " << n;
      const TPDFIndRef* ref = tree.PageRefOfNumber(n);
      EXPECT_EQ(ref ? ref->RefObjNumber : 0, expected) << "reference of page " << n;
      // The reverse lookup, with generation 0, is checked only for pages that exist, since a page
      // number with no page has no object number to look up.
      if (expected) {
        EXPECT_EQ(tree.PageNumberOfRef(expected, 0), n);
      }
    }
    // 0 and count + 1 lie just outside the 1-based range and must yield no page.
    EXPECT_EQ(tree.FindPageDict(0), nullptr);
    EXPECT_EQ(tree.FindPageDict(c.count + 1), nullptr);
  }
}

TEST(PageTree, SelectingAPageBringsContentsToAnArrayEndingInOurStream) {
  struct Case {
    const char* name;
    std::string contents;   // the page's /Contents entry
    std::string extra;      // more objects: 5 and 6
    int streams;            // content streams after selecting
    std::string firstData;  // decoded data of the first stream
  };
  // /Length 6 matches the six bytes of "(a) Tj", which every case with a stream expects as the
  // decoded first stream.
  const std::string stream5 = "<< /Length 6 >>\nstream\n(a) Tj\nendstream";
  // The expected counts include the page's own stream, which selection always appends. No
  // /Contents gives 1; a single stream or an array holding it gives 2. The missing 9 0 R still
  // keeps its place, giving 3.
  const std::vector<Case> cases = {
      {"no contents", "", "", 1, ""},
      {"one stream reference", " /Contents 5 0 R", stream5, 2, "(a) Tj"},
      {"reference to an array", " /Contents 6 0 R", "[5 0 R]", 2, "(a) Tj"},
      {"array with a non-stream element", " /Contents [5 0 R 9 0 R]", stream5, 3, "(a) Tj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>"},
                                       {3, Page(2, c.contents)},
                                       {4, Page(2)}};
    // When /Contents names object 6, the extra text is the array and goes to 6; otherwise it is
    // the stream and goes to 5.
    if (!c.extra.empty()) objects[c.contents.find("6 0 R") != std::string::npos ? 6 : 5] = c.extra;
    // The array in object 6 points at object 5, so that case needs the stream there as well.
    if (c.contents.find("6 0 R") != std::string::npos) objects[5] = stream5;
    Loaded file(ClassicFile(objects));
    ASSERT_TRUE(file.ok);
    TPDFPageTree& tree = file.document.GetPageTree();
    // Loading already selects page 1 and readies it, so GetContentStreams reflects the selection
    // without any SetCurrentPage call.
    ASSERT_EQ(tree.GetCurrentPageNumber(), 1);
    ASSERT_TRUE(tree.IsPageReady());
    const std::vector<TPDFStream*>& streams = tree.GetContentStreams();
    ASSERT_EQ(static_cast<int>(streams.size()), c.streams);
    // With no /Contents, the only stream is the page's own, still empty, so the expected text is
    // "".
    EXPECT_EQ(streams.front()->Decode(), c.firstData);
    // The page's own stream is recognised by the /LC name in its dictionary and is always the last
    // one.
    auto* mark = PDFCast<TPDFName>(streams.back()->GetDictionary()->GetValue("LC", false));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->NameValue, "xOND");
    auto* contents = PDFCast<TPDFArray>(tree.GetCurrentPage()->GetValue("Contents", true));
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->GetCount(), c.streams);
    // The object count is taken after page 1 was prepared. The round trip below may then add page
    // 2's stream, but must not add a second stream for page 1.
    const int objects_before = file.document.GetObjectCount();
    // Selecting another page and this one again adds nothing to this page.
    tree.SetCurrentPage(2);
    tree.SetCurrentPage(1);
    EXPECT_EQ(static_cast<int>(tree.GetContentStreams().size()), c.streams);
    EXPECT_EQ(file.document.GetObjectCount(), objects_before + 1);  // page 2's own stream
    // The painter's drawing goes into our stream, and a reset of the painter empties it.
    tree.GetPainter().SetContent("1 0 0 RG");
    // PainterChanged writes the painter's content into our stream, which gains a trailing blank
    // ("1 0 0 RG "). Reset then leaves the stream empty.
    tree.PainterChanged();
    EXPECT_EQ(tree.GetContentStreams().back()->Decode(), "1 0 0 RG ");
    tree.GetPainter().Reset();
    EXPECT_EQ(tree.GetContentStreams().back()->Decode(), "");
  }
}

// Each case selects page 1 after page 2 and expects its annotation list (object numbers of
// the entries, with their places in /Annots) and the painter's text taken from our stream.
TEST(PageTree, SelectingAPageFillsItsAnnotationsAndThePainter) {
  struct Case {
    const char* name;
    std::string page;                 // the extra entries of page 1
    std::map<int, std::string> more;  // objects 5 on
    std::vector<int> entries;         // object numbers of the annotation entries
    std::vector<int> places;          // their places in /Annots
    std::string painterText;          // GetContent after selecting
    std::string ourStream;            // decoded data of our stream after selecting
  };
  // Annotations that are not dictionaries are dropped, but their index in /Annots is kept: [5 6 7]
  // with 6 being 42 gives entries 5 and 7 at places 0 and 2. The painter reads its text from a
  // last stream carrying the /LC mark. If the last stream lacks the mark, a new empty one is used,
  // and the painter text is " \n".
  const std::vector<Case> cases = {
      {"no annotations, no contents", "", {}, {}, {}, " \n", ""},
      {"annotations by reference, one not a dictionary",
       " /Annots [5 0 R 6 0 R 7 0 R]",
       {{5, "<< /Subtype /Link >>"}, {6, "42"}, {7, "<< /Subtype /Text >>"}},
       {5, 7},
       {0, 2},
       " \n",
       ""},
      {"annotations array by reference", " /Annots 5 0 R", {{5, "[6 0 R]"}, {6, "<< /Subtype /Link >>"}}, {6}, {0}, " \n", ""},
      {"annotations not an array", " /Annots 5", {}, {}, {}, " \n", ""},
      {"our stream already holds a drawing",
       " /Contents [5 0 R]",
       {{5, "<< /LC /xOND /Length 8 >>\nstream\n0 0 m S \nendstream"}},
       {},
       {},
       "0 0 m S \n",
       "0 0 m S "},
      {"another stream last",
       " /Contents [5 0 R]",
       {{5, "<< /Length 8 >>\nstream\n0 0 m S \nendstream"}},
       {},
       {},
       " \n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>"},
                                       {3, Page(2, c.page)},
                                       {4, Page(2, " /Annots [<< /Subtype /Link >>]")}};
    // insert never overwrites, so the extra objects must use numbers from 5 upward.
    objects.insert(c.more.begin(), c.more.end());
    Loaded file(ClassicFile(objects));
    ASSERT_TRUE(file.ok);
    TPDFPageTree& tree = file.document.GetPageTree();
    // Page 2 is selected first, with one direct annotation and the text "page two". Selecting page
    // 1 must then leave neither behind.
    tree.SetCurrentPage(2);
    ASSERT_EQ(tree.GetAnnots().Entries.size(), 1u);
    tree.GetPainter().SetContent("page two");
    tree.SetCurrentPage(1);
    TPDFAnnots& annots = tree.GetAnnots();
    // The annotation list is rebound to the new current page and its tree on every selection.
    EXPECT_EQ(annots.Page, tree.GetCurrentPage());
    EXPECT_EQ(annots.PageTree, &tree);
    std::vector<int> entries;
    for (TPDFObject* entry : annots.Entries) entries.push_back(entry->ObjNumber);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(annots.EntryData, c.places);
    EXPECT_EQ(tree.GetPainter().GetContent(), c.painterText);
    EXPECT_EQ(tree.GetPainter().Font, nullptr);
    // Taking the page's drawing is no change: our stream keeps its data.
    EXPECT_EQ(tree.GetContentStreams().back()->Decode(), c.ourStream);
  }
}

// FlatTree puts page 2 at object 4. Numbers 0, negatives and those past the count leave both the
// number and the page unchanged.
TEST(PageTree, SelectingAPageOutsideTheTreeKeepsTheCurrentPage) {
  Loaded file(ClassicFile(FlatTree(3)));
  ASSERT_TRUE(file.ok);
  TPDFPageTree& tree = file.document.GetPageTree();
  tree.SetCurrentPage(2);
  for (int n : {0, -1, 4, 1000}) {
    tree.SetCurrentPage(n);
    EXPECT_EQ(tree.GetCurrentPageNumber(), 2) << n;
    EXPECT_EQ(tree.GetCurrentPage()->ObjNumber, 4) << n;
  }
}

// The page's own /Resources wins, then its parent's, then the root's. With none usable, empty
// resources are created.
TEST(PageTree, ResourcesComeFromTheNearestNodeThatHasThem) {
  struct Case {
    const char* name;
    std::string pageExtra, parentExtra, rootExtra;
    std::string expectedFont;  // the font name the resources hold, empty for new resources
  };
  const std::vector<Case> cases = {
      {"own", " /Resources << /Font << /Own 9 0 R >> >>", " /Resources << /Font << /Mid 9 0 R >> >>", "", "Own"},
      {"parent", "", " /Resources << /Font << /Mid 9 0 R >> >>", " /Resources << /Font << /Top 9 0 R >> >>", "Mid"},
      {"grandparent", "", "", " /Resources << /Font << /Top 9 0 R >> >>", "Top"},
      {"none", "", "", "", ""},
      {"not a dictionary", " /Resources 7", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded file(ClassicFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Count 1 /Kids [3 0 R]" + c.rootExtra + " >>"},
                             {3, "<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [4 0 R]" + c.parentExtra + " >>"},
                             {4, Page(3, c.pageExtra)}}));
    ASSERT_TRUE(file.ok);
    // Loading makes page 1 (object 4) the current page, and the resources are looked up from it.
    TPDFDictionary* resources = file.document.GetPageTree().GetPageResources();
    ASSERT_NE(resources, nullptr);
    auto* fonts = PDFCast<TPDFDictionary>(resources->GetValue("Font", true));
    if (c.expectedFont.empty()) {
      EXPECT_EQ(resources->GetCount(), 0);
      // Newly created resources are stored as the current page's /Resources. A non-dictionary
      // /Resources 7 is replaced in the same way.
      EXPECT_EQ(file.document.GetPageTree().GetCurrentPage()->GetValue("Resources", true), resources);
    } else {
      ASSERT_NE(fonts, nullptr);
      EXPECT_EQ(fonts->GetPair(0).first->NameValue, c.expectedFont);
    }
  }
}

TEST(PageTree, FontResourcesAreAddedOnceAndReplaceOtherObjects) {
  TPDFDocument document;
  // NewDocument supplies a current page, whose resources start without /Font.
  document.NewDocument();
  TPDFFont* font = document.AddStandardFont(4);
  ASSERT_NE(font, nullptr);
  TPDFPageTree& tree = document.GetPageTree();
  TPDFDictionary* resources = tree.GetPageResources();
  EXPECT_EQ(resources->GetValue("Font", true), nullptr);
  // The first call creates /Font and maps the font's ResourceName to a reference with the font's
  // own object number.
  tree.AddFontResource(*font);
  auto* fonts = PDFCast<TPDFDictionary>(resources->GetValue("Font", true));
  ASSERT_NE(fonts, nullptr);
  auto* ref = PDFCast<TPDFIndRef>(fonts->GetValue(font->ResourceName, false));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->RefObjNumber, font->Reference->RefObjNumber);
  // A second call for the same font adds nothing, so /Font keeps one entry.
  tree.AddFontResource(*font);
  EXPECT_EQ(fonts->GetCount(), 1);
  // An entry under the font's name that points elsewhere (object 999) is overwritten by the next
  // call.
  fonts->SetValue(font->ResourceName, document.GetPool().NewIndRef(999, 0));
  tree.AddFontResource(*font);
  EXPECT_EQ(PDFCast<TPDFIndRef>(fonts->GetValue(font->ResourceName, false))->RefObjNumber,
            font->Reference->RefObjNumber);
}

// A one-page document whose page, middle node and root get the extra entries.
std::string ThreeLevels(const std::string& pageExtra, const std::string& parentExtra, const std::string& rootExtra) {
  // Object 2 is the root, 3 the middle node and 4 the only page, which becomes page 1.
  return ClassicFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Count 1 /Kids [3 0 R]" + rootExtra + " >>"},
                      {3, "<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [4 0 R]" + parentExtra + " >>"},
                      {4, Page(3, pageExtra)}});
}

TEST(PageTree, MediaBoxSizeIsInheritedOrTheDefault) {
  struct Case {
    const char* name;
    std::string page, parent, root;
    double width, height;
    bool written;  // a default box was written into the page
  };
  // Corners are ordered before measuring, so [612 792 0 0] gives 612 by 792. A /MediaBox that is
  // not an array is skipped in favour of the parent's. A non-number element counts as 0, so [0 0
  // /A 100] is 0 wide and 100 high. With no box anywhere, 612 by 792 is written into the page.
  const std::vector<Case> cases = {
      {"own", " /MediaBox [0 0 595 842]", "", "", 595, 842, false},
      {"reversed corners", " /MediaBox [612 792 0 0]", "", "", 612, 792, false},
      {"from the parent node", "", " /MediaBox [0 0 300 400]", " /MediaBox [0 0 1 1]", 300, 400, false},
      {"own is no array", " /MediaBox 5", " /MediaBox [0 0 300 400]", "", 300, 400, false},
      {"a non-number element counts 0", " /MediaBox [0 0 /A 100]", "", "", 0, 100, false},
      {"none anywhere", "", "", "", 612, 792, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded file(ThreeLevels(c.page, c.parent, c.root));
    ASSERT_TRUE(file.ok);
    TPDFPageTree& tree = file.document.GetPageTree();
    // The page's saved text is captured beforehand, so that a later comparison proves an inherited
    // or own box writes nothing.
    const std::string before = tree.GetCurrentPage()->SaveToString();
    EXPECT_DOUBLE_EQ(tree.MediaBoxWidth(), c.width);
    EXPECT_DOUBLE_EQ(tree.MediaBoxHeight(), c.height);
    if (c.written) {
      EXPECT_EQ(tree.GetCurrentPage()->GetValue("MediaBox", true)->SaveToString(), "[ 0 0 612 792 ]");
    } else {
      EXPECT_EQ(tree.GetCurrentPage()->SaveToString(), before);
    }
  }
}

TEST(PageTree, BoxDimensionsInUnitsFromTheOriginCorner) {
  // There are 25.4 millimetres in 72 points, so a value in points times this gives millimetres.
  constexpr double kMillimetres = 25.4 / 72;
  struct Case {
    const char* name;
    std::string page;
    const char* box;
    int dimension;
    double units;
    int corner;
    double expected;
  };
  const std::string a4 = " /MediaBox [0 0 595 842]";
  const std::string cropped = a4 + " /CropBox [10 20 300 400]";
  // The corner selects the origin, and mirrored values are measured from the media box's edges.
  // Bottom 20 from the top-left gives 842 - 20 = 822, left 10 from the top-right gives 595 - 10 =
  // 585, and right 300 from the bottom-right gives 595 - 300 = 295. A missing CropBox falls back
  // to the MediaBox, and an ArtBox to the CropBox. A three-number TrimBox or dimension 6 gives 0.
  const std::vector<Case> cases = {
      {"media width in points", a4, "MediaBox", TPDFRectangle::kWidth, 1, 0, 595},
      {"media width in millimetres", a4, "MediaBox", TPDFRectangle::kWidth, kMillimetres, 0, 595 * kMillimetres},
      {"media height in millimetres", a4, "MediaBox", TPDFRectangle::kHeight, kMillimetres, 0, 842 * kMillimetres},
      {"missing crop box falls back to the media box", a4, "CropBox", TPDFRectangle::kTop, 1, 0, 842},
      {"top from the top-left corner", a4, "CropBox", TPDFRectangle::kTop, 1, 1, 0},
      {"bottom from the top-left corner", cropped, "CropBox", TPDFRectangle::kBottom, 1, 1, 822},
      {"art box falls back to the crop box", cropped, "ArtBox", TPDFRectangle::kLeft, 1, 0, 10},
      {"left from the top-right corner", cropped, "TrimBox", TPDFRectangle::kLeft, 1, 2, 585},
      {"right from the bottom-right corner", cropped, "BleedBox", TPDFRectangle::kRight, 1, 3, 295},
      {"width is never mirrored", cropped, "CropBox", TPDFRectangle::kWidth, 1, 2, 290},
      {"a box of three numbers is 0", a4 + " /TrimBox [0 0 5]", "TrimBox", TPDFRectangle::kRight, 1, 0, 0},
      {"dimension outside 0..5", a4, "MediaBox", 6, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded file(ThreeLevels(c.page, "", ""));
    ASSERT_TRUE(file.ok);
    EXPECT_NEAR(file.document.GetPageTree().BoxDimension(c.box, c.dimension, c.units, c.corner), c.expected, 1e-9);
  }
  Loaded file(ThreeLevels(a4, "", ""));
  // A4 in points: 595 × 25.4 / 72 ≈ 209.906 rounds to 209.9 mm, and 842 × 25.4 / 72 ≈ 297.04
  // rounds to 297.0.
  EXPECT_EQ(std::round(file.document.GetPageTree().MediaBoxWidth() * kMillimetres * 10) / 10, 209.9);
  EXPECT_EQ(std::round(file.document.GetPageTree().MediaBoxHeight() * kMillimetres * 10) / 10, 297.0);
}

TEST(PageTree, RectanglesOrderTheirCorners) {
  TPDFStructure pool;
  struct Case {
    const char* text;
    bool valid;
    double left, bottom, right, top;
  };
  // Only arrays of four numbers are valid, and their corners are sorted so that left ≤ right and
  // bottom ≤ top: [30 50 10 20] gives 10, 20, 30, 50. Every invalid rectangle reads 0 in all six
  // values.
  const std::vector<Case> cases = {
      {"[10 20 30 50]", true, 10, 20, 30, 50},
      {"[30 50 10 20]", true, 10, 20, 30, 50},
      {"[-5 7.5 5 -7.5]", true, -5, -7.5, 5, 7.5},
      {"[1 2 3]", false, 0, 0, 0, 0},
      {"[1 2 3 (x)]", false, 0, 0, 0, 0},
      {"<< /A 1 >>", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TPDFRectangle r(pool.StrToObject(c.text));
    EXPECT_EQ(r.IsValid(), c.valid);
    EXPECT_EQ(r.Value(TPDFRectangle::kLeft), c.left);
    EXPECT_EQ(r.Value(TPDFRectangle::kBottom), c.bottom);
    EXPECT_EQ(r.Value(TPDFRectangle::kRight), c.right);
    EXPECT_EQ(r.Value(TPDFRectangle::kTop), c.top);
    EXPECT_EQ(r.Value(TPDFRectangle::kWidth), c.right - c.left);
    EXPECT_EQ(r.Value(TPDFRectangle::kHeight), c.top - c.bottom);
  }
}

TEST(PageTree, RotationIsInheritedAndOnlyANumberCounts) {
  struct Case {
    const char* name;
    std::string page, parent;
    int rotation;
  };
  // The page's own /Rotate overrides its parent's. A name in its place, or no entry at all, reads
  // as 0.
  const std::vector<Case> cases = {
      {"own", " /Rotate 90", " /Rotate 180", 90},
      {"inherited", "", " /Rotate 270", 270},
      {"a name", " /Rotate /R", "", 0},
      {"none", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded file(ThreeLevels(c.page, c.parent, ""));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.document.GetPageRotation(), c.rotation);
  }
}

TEST(PageTree, ContentStreamTextJoinsTheStreamsWithSpaces) {
  Loaded file(ClassicFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                           {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
                           {3, Page(2, " /Contents [4 0 R 5 0 R]")},
                           {4, "<< /Length 5 >>\nstream\nBT ET\nendstream"},
                           {5, "<< /Length 2 >>\nstream\nQ q\nendstream"}}));
  ASSERT_TRUE(file.ok);
  // The third stream is our own, still empty.
  EXPECT_EQ(file.document.GetPageTree().ContentStreamText(), " BT ET Q q\n ");
}

}  // namespace
