/*
 * Tests reading an AcroForm dictionary into TPDFForm's flat list of fields, covering field kinds,
 * entries inherited through /Parent, cycles, the depth limit and rectangles. It also covers
 * TPDFAnnots' Clear and Reset, and the content text and state groups of TPDFPainter. The Document
 * fixture parses each object through its own pool and keeps it by number, answering the form's
 * OnLookup from that map. Load puts the AcroForm dictionary at object 1 and reads it, so every
 * object it refers to must be added before Load is called.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdflib/fonts/StandardFonts.h"
#include "pdflib/forms/Annots.h"
#include "pdflib/forms/Form.h"
#include "pdflib/forms/Painter.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// A document's objects by number; AcroForm() reads object 1 as the form's dictionary.
class Document {
 public:
  // OnLookup gets a reference object; anything that is not a reference, or a number never added,
  // resolves to nullptr, and every call is counted.
  Document() {
    form.OnLookup = [this](TPDFObject* r) -> TPDFObject* {
      ++lookups;
      auto* ref = PDFCast<TPDFIndRef>(r);
      auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
      return found == objects.end() ? nullptr : found->second;
    };
  }
  // Adding the same number again replaces the earlier object.
  void Add(int number, const std::string& text) { objects[number] = pool.StrToObject(text); }
  TPDFForm& Load(const std::string& acroForm) {
    Add(1, acroForm);
    form.LoadFromDictionary(PDFCast<TPDFDictionary>(objects[1]));
    return form;
  }
  // Each field as "title:kind:parent title" in reading order.
  std::vector<std::string> Fields() const {
    std::vector<std::string> out;
    for (const auto& f : form.Fields) {
      std::string line;
      // The titles used here are ASCII, so narrowing each char16_t unit keeps the text unchanged.
      for (char16_t c : f->Title) line += static_cast<char>(c);
      line += ":" + std::to_string(f->GetKind()) + ":";
      if (f->Parent)
        for (char16_t c : f->Parent->Title) line += static_cast<char>(c);
      out.push_back(line);
    }
    return out;
  }

  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  TPDFForm form;
  int lookups = 0;
};

// The parent comes first and its kids follow in /Kids order; both kids take kind 1 from the
// parent's /FT, and kid b needs no /Rect to be listed.
TEST(Form, TextFieldWithWidgetKidsGivesThreeFields) {
  Document d;
  d.Add(2, "<< /FT /Tx /T (name) /Kids [3 0 R 4 0 R] >>");
  d.Add(3, "<< /Parent 2 0 R /T (a) /Rect [0 0 10 10] >>");
  d.Add(4, "<< /Parent 2 0 R /T (b) >>");
  d.Load("<< /Fields [2 0 R] >>");
  EXPECT_EQ(d.Fields(), (std::vector<std::string>{"name:1:", "a:1:name", "b:1:name"}));
  EXPECT_TRUE(d.form.Fields[0]->HasKids);
  EXPECT_FALSE(d.form.Fields[1]->HasKids);
  EXPECT_EQ(d.form.Fields[1]->Reference->RefObjNumber, 3);
  EXPECT_EQ(d.form.Fields[1]->Form, &d.form);
  EXPECT_EQ(d.form.Fields[2]->FieldDict, d.objects[4]);
}

TEST(Form, Kinds) {
  struct Case {
    const char* field;
    std::vector<std::string> fields;
  };
  // These rows show several rules. Bit 65536 wins over 32768 (98304 holds both), and any Btn with
  // /Kids is kind 4 whatever its flags. /FT counts only as a name, even when reached through
  // reference 7. /Kids may itself be a reference to an array, and non-reference or unknown entries
  // are skipped. A kid's own /FT is used ahead of its parent's, so box under a /Ch parent stays 3.
  const Case cases[] = {
      {"<< /T (f) /FT /Tx >>", {"f:1:"}},
      {"<< /T (f) /FT /Btn /Ff 65536 >>", {"f:2:"}},
      {"<< /T (f) /FT /Btn /Ff 98304 >>", {"f:2:"}},
      {"<< /T (f) /FT /Btn >>", {"f:3:"}},
      {"<< /T (f) /FT /Btn /Ff 4096 >>", {"f:3:"}},
      {"<< /T (f) /FT /Btn /Kids [6 0 R] >>", {"f:4:"}},
      {"<< /T (f) /FT /Btn /Ff 49152 /Kids [6 0 R] >>", {"f:4:"}},
      {"<< /T (f) /FT /Ch /Ff 131072 >>", {"f:5:"}},
      {"<< /T (f) /FT /Sig >>", {"f:6:"}},
      {"<< /T (f) /FT /Foo >>", {"f:0:"}},
      {"<< /T (f) /FT (Tx) >>", {"f:0:"}},
      {"<< /T (f) /FT 7 0 R >>", {"f:1:"}},
      {"<< /T (f) /Kids [6 0 R] >>", {"f:7:", "kid:1:f"}},
      {"<< /T (f) /Kids [6 0 R 8 0 R] /FT /Ch >>", {"f:5:", "kid:1:f", "box:3:f"}},
      {"<< /T (f) /Kids 9 0 R >>", {"f:7:", "kid:1:f"}},
      {"<< /T (f) /Kids [(x) 6 0 R 99 0 R] >>", {"f:7:", "kid:1:f"}},
  };
  for (const Case& c : cases) {
    Document d;
    // Kids 6 and 8 point back to object 2, the field under test.
    d.Add(6, "<< /T (kid) /FT /Tx /Parent 2 0 R >>");
    d.Add(7, "/Tx");
    d.Add(8, "<< /T (box) /FT /Btn /Parent 2 0 R >>");
    d.Add(9, "[6 0 R]");
    d.Add(2, c.field);
    d.Load("<< /Fields [2 0 R] >>");
    EXPECT_EQ(d.Fields(), c.fields) << c.field;
  }
}

// InheritedValue climbs /Parent links and returns the first dictionary holding the key: object 4
// finds Btn two levels up, object 5 its own Ch, and a key found nowhere gives nullptr.
TEST(Form, TypeAndFlagsComeFromTheNearestAncestor) {
  Document d;
  d.Add(2, "<< /FT /Btn /Ff 65536 /Kids [3 0 R] >>");
  d.Add(3, "<< /Parent 2 0 R /Kids [4 0 R] >>");
  d.Add(4, "<< /Parent 3 0 R /T (deep) >>");
  d.Add(5, "<< /FT /Ch /Parent 2 0 R >>");
  d.Load("<< /Fields [2 0 R] >>");
  TPDFField field;
  // A field made outside the form needs the form's lookup to follow /Parent references.
  field.OnLookup = d.form.OnLookup;
  EXPECT_EQ(PDFCast<TPDFName>(field.InheritedValue(PDFCast<TPDFDictionary>(d.objects[4]), "FT"))->NameValue, "Btn");
  EXPECT_EQ(PDFCast<TPDFName>(field.InheritedValue(PDFCast<TPDFDictionary>(d.objects[5]), "FT"))->NameValue, "Ch");
  EXPECT_EQ(field.InheritedValue(PDFCast<TPDFDictionary>(d.objects[4]), "DA"), nullptr);
  field.LoadFromDictionary(PDFCast<TPDFDictionary>(d.objects[4]));
  // The kind comes from the inherited /FT Btn together with the inherited /Ff 65536.
  EXPECT_EQ(field.GetKind(), TPDFField::kPushButton);
}

TEST(Form, CyclesEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> objects;
    std::vector<std::string> fields;
  };
  // Each row must end without looping. A field that is its own kid is listed once, kind 7. A pair
  // of mutual parents lists b under a and neither twice. A /Parent loop between 3 and 4 above a
  // stops with no /FT found, kind 0.
  const Case cases[] = {
      {"a field that is its own kid and parent", {{2, "<< /T (a) /Kids [2 0 R] /Parent 2 0 R >>"}}, {"a:7:"}},
      {"two fields that are each other's kid and parent",
       {{2, "<< /T (a) /Kids [3 0 R] /Parent 3 0 R >>"}, {3, "<< /T (b) /Kids [2 0 R] /Parent 2 0 R >>"}},
       {"a:7:", "b:7:a"}},
      {"a parent chain that loops above the field",
       {{2, "<< /T (a) /Parent 3 0 R >>"}, {3, "<< /Parent 4 0 R >>"}, {4, "<< /Parent 3 0 R >>"}}, {"a:0:"}},
      {"a field listed twice is read once", {{2, "<< /T (a) /FT /Tx >>"}}, {"a:1:"}},
  };
  for (const Case& c : cases) {
    Document d;
    for (const auto& [number, text] : c.objects) d.Add(number, text);
    // Object 2 is listed twice in /Fields on purpose, which the last row needs.
    d.Load("<< /Fields [2 0 R 2 0 R] >>");
    EXPECT_EQ(d.Fields(), c.fields) << c.name;
  }
}

// The chain runs from root 9 through objects 10 to 9 + levels, each the only kid of the one
// before, with the leaf at 10 + levels, kMaxFieldDepth + 21 steps below the root.
TEST(Form, DeepTreesStopAtTheDepthLimit) {
  Document d;
  const int levels = TPDFForm::kMaxFieldDepth + 20;
  for (int i = 0; i < levels; ++i)
    d.Add(10 + i, "<< /T (n) /Kids [" + std::to_string(11 + i) + " 0 R] /Parent " + std::to_string(9 + i) + " 0 R >>");
  d.Add(10 + levels, "<< /T (leaf) /Parent " + std::to_string(9 + levels) + " 0 R >>");
  d.Add(9, "<< /T (root) /FT /Tx /Kids [10 0 R] >>");
  d.Load("<< /Fields [9 0 R] >>");
  // Only kMaxFieldDepth fields are collected however long the chain is.
  EXPECT_EQ(d.form.Fields.size(), static_cast<std::size_t>(TPDFForm::kMaxFieldDepth));
  TPDFField field;
  field.OnLookup = d.form.OnLookup;
  // The root is 31 steps above object 40, and further than the chain is followed above the leaf.
  EXPECT_NE(field.InheritedValue(PDFCast<TPDFDictionary>(d.objects[40]), "FT"), nullptr);
  EXPECT_EQ(field.InheritedValue(PDFCast<TPDFDictionary>(d.objects[10 + levels]), "FT"), nullptr);
}

// /Rect corners are put in order: Left and Width come from the smaller x and the difference, Top
// from the larger y, Height from the difference.
TEST(Form, Rectangles) {
  struct Case {
    const char* rect;
    double left, top, width, height;
  };
  // Entries that are missing or not numbers count as 0, and references are resolved. For example
  // [10 20 (x) 70] gives x 10 and 0, so left 0 and width 10, and y 20 and 70, so top 70 and height
  // 50. "3 0 R" reads [2 2 1 4], giving left 1, width 1, top 4 and height 2.
  const Case cases[] = {
      {"[100 200 50 150]", 50, 200, 50, 50},
      {"[10 20 110 70]", 10, 70, 100, 50},
      {"[10 20 (x) 70]", 0, 70, 10, 50},
      {"[10 20 30]", 10, 20, 20, 20},
      {"[10]", 0, 0, 10, 0},
      {"[]", 0, 0, 0, 0},
      {"3 0 R", 1, 4, 1, 2},
      {"[1 5 0 R 3 4]", 1, 4, 2, 2},
      {"(no)", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Document d;
    d.Add(3, "[2 2 1 4]");
    d.Add(5, "2");
    d.Add(2, std::string("<< /T (f) /FT /Tx /Rect ") + c.rect + " >>");
    d.Load("<< /Fields [2 0 R] >>");
    ASSERT_EQ(d.form.Fields.size(), 1u) << c.rect;
    const TPDFField& f = *d.form.Fields[0];
    EXPECT_EQ(f.Left, c.left) << c.rect;
    EXPECT_EQ(f.Top, c.top) << c.rect;
    EXPECT_EQ(f.Width, c.width) << c.rect;
    EXPECT_EQ(f.Height, c.height) << c.rect;
  }
}

TEST(Form, CalculationOrderAndResourcesAreAddedWhenMissing) {
  Document d;
  // /Fields points at object 5, which was never added here, so FieldsArray stays null while /CO
  // and /DR are created.
  TPDFForm& form = d.Load("<< /Fields 5 0 R >>");
  auto* acroForm = PDFCast<TPDFDictionary>(d.objects[1]);
  ASSERT_NE(form.CalcOrder, nullptr);
  ASSERT_NE(form.Resources, nullptr);
  // The created array and dictionary are stored in the AcroForm dictionary itself.
  EXPECT_EQ(acroForm->GetValue("CO", false), form.CalcOrder);
  EXPECT_EQ(acroForm->GetValue("DR", false), form.Resources);
  EXPECT_EQ(form.CalcOrder->GetCount(), 0);
  EXPECT_EQ(form.Resources->GetCount(), 0);
  EXPECT_EQ(form.FieldsArray, nullptr);
  EXPECT_EQ(form.Pool, &d.pool);

  Document e;
  e.Add(5, "[]");
  e.Add(6, "[7 0 R]");
  e.Add(8, "<< /Font << >> >>");
  TPDFForm& kept = e.Load("<< /Fields 5 0 R /CO 6 0 R /DR 8 0 R >>");
  EXPECT_EQ(kept.FieldsArray, e.objects[5]);
  EXPECT_EQ(kept.CalcOrder, e.objects[6]);
  EXPECT_EQ(kept.Resources, e.objects[8]);
  // An existing /CO keeps its reference form and is not replaced by the array it points to.
  EXPECT_EQ(e.objects[1]->SaveToString().find("/CO 6 0 R") != std::string::npos, true);

  Document f;
  // A /CO or /DR of the wrong type is neither used nor replaced, so both members stay null.
  TPDFForm& wrong = f.Load("<< /CO 3 /DR [1] >>");
  EXPECT_EQ(wrong.CalcOrder, nullptr);
  EXPECT_EQ(wrong.Resources, nullptr);
}

TEST(Form, WithoutLookupReferencesResolveThroughTheirPool) {
  Document d;
  d.Add(2, "<< /T (p) /FT /Tx /Kids [3 0 R] >>");
  d.Add(3, "<< /T (k) /Parent 2 0 R >>");
  // This pool callback resolves references from the fixture's map in place of the form's lookup.
  d.pool.OnResolveRef = [&](TPDFIndRef* ref, std::int32_t number, std::int32_t, TPDFObject*& result) {
    result = d.objects.count(number) ? d.objects[number] : nullptr;
    (void)ref;
  };
  d.form.OnLookup = nullptr;
  d.Load("<< /Fields [2 0 R] >>");
  EXPECT_EQ(d.Fields(), (std::vector<std::string>{"p:1:", "k:1:p"}));
  // A zero count proves the fixture's lookup was never consulted.
  EXPECT_EQ(d.lookups, 0);
}

TEST(Annots, ResetAndClear) {
  TPDFStructure pool;
  TPDFAnnots annots;
  EXPECT_EQ(annots.Page, nullptr);
  EXPECT_EQ(annots.Current, -1);
  TPDFObject* page = pool.NewDictionary();
  annots.SetPage(page);
  annots.Current = 1;
  annots.Entries.push_back(page);
  annots.EntryData.push_back(3);
  annots.Tags.push_back({1, u"x"});
  // Clear empties the three lists but keeps Page and Current; Reset below also returns them to
  // nullptr and -1.
  annots.Clear();
  EXPECT_EQ(annots.Page, page);
  EXPECT_EQ(annots.Current, 1);
  EXPECT_TRUE(annots.Entries.empty() && annots.EntryData.empty() && annots.Tags.empty());
  annots.Tags.push_back({1, u"x"});
  annots.Reset();
  EXPECT_EQ(annots.Page, nullptr);
  EXPECT_EQ(annots.Current, -1);
  EXPECT_TRUE(annots.Tags.empty());
}

TEST(Painter, ContentTexts) {
  struct Case {
    const char* set;
    const char* append;
    char end;
    const char* content;
  };
  // The rows fix how text is joined, for example "q" then "Q" with end '\n' gives "q Q\n". A space
  // separates set and appended text unless the set text already ends in one. The end character
  // follows the appended text, and a newline closes the content when it does not already end in
  // one.
  const Case cases[] = {
      {"q", "", 0, "q \n"},
      {"q ", "", 0, "q \n"},
      {"", "", 0, " \n"},
      {"q", "Q", '\n', "q Q\n"},
      {"q", "1 0 0 1 0 0 cm", ' ', "q 1 0 0 1 0 0 cm \n"},
      {"BT", "ET\n", 0, "BT ET\n"},
  };
  for (const Case& c : cases) {
    TPDFPainter painter(nullptr);
    painter.SetContent(c.set);
    painter.Append(c.append, c.end);
    EXPECT_EQ(painter.GetContent(), c.content) << c.set << "|" << c.append;
  }
  // A content source is read once, when the content is first used, and not for a font.
  for (const Case& c : cases) {
    int loads = 0;
    TPDFPainter painter(nullptr);
    // The source lambda counts its calls, so a test can see when, and how often, the content is
    // loaded.
    painter.SetContentSource([&] {
      ++loads;
      return std::string(c.set);
    });
    painter.SetFont(nullptr, 12);
    EXPECT_EQ(loads, 0) << c.set;
    painter.Append(c.append, c.end);
    EXPECT_EQ(painter.GetContent(), c.content) << c.set << "|" << c.append;
    EXPECT_EQ(loads, 1) << c.set;
  }
  TPDFPainter painter(nullptr);
  // With no content ever set, nothing precedes the appended text, unlike the empty SetContent row
  // that gives " \n".
  painter.Append("q", 0);
  EXPECT_EQ(painter.GetContent(), "q\n");
}

TEST(Painter, NumbersAndFonts) {
  TPDFStructure pool;
  TPDFFont font(&pool, "F1");
  TPDFPainter painter(nullptr);
  struct Case {
    double size;
    int decimals;
    const char* op;
  };
  // A size of 0 or less is written as 1, and sizes are rounded to Decimals places: 10.125 at 2
  // places gives 10.13, and 7.5 at 0 places gives 8.
  const Case cases[] = {
      {12, 4, "/F1 12 Tf"}, {0, 4, "/F1 1 Tf"}, {-3, 4, "/F1 1 Tf"}, {10.123456, 4, "/F1 10.1235 Tf"},
      {10.125, 2, "/F1 10.13 Tf"}, {7.5, 0, "/F1 8 Tf"},
  };
  for (const Case& c : cases) {
    painter.Decimals = c.decimals;
    // Clearing Dirty first shows exactly which state groups SetFont marks: horizontal scaling,
    // text rise and spacing.
    painter.Dirty.fill(false);
    painter.SetFont(&font, c.size);
    EXPECT_EQ(painter.FontOperator, c.op) << c.size;
    EXPECT_EQ(painter.FontSize, c.size > 0 ? c.size : 1) << c.size;
    EXPECT_EQ(painter.Font, &font);
    for (std::size_t g = 0; g < TPDFPainter::kStateGroupCount; ++g) {
      const bool text = g == TPDFPainter::kHorizontalScaling || g == TPDFPainter::kTextRise || g == TPDFPainter::kSpacing;
      EXPECT_EQ(painter.Dirty[g], text) << g;
    }
  }
  painter.Decimals = 4;
  // A value that rounds to zero prints without a minus sign; numbers carry a trailing space and
  // drop trailing zeros.
  EXPECT_EQ(painter.FormatNumber(-0.00004), "0 ");
  EXPECT_EQ(painter.FormatNumber(2.5), "2.5 ");
}

TEST(Painter, ResetRestoresDefaultsAndTellsUnlessUpdating) {
  TPDFStructure pool;
  TPDFFont font(&pool, "F1");
  TPDFPainter painter(nullptr);
  int changes = 0;
  painter.OnChange = [&] { ++changes; };
  painter.SetFont(&font, 9);
  painter.Append("q", 0);
  // The changed fill default shows that Reset brings back the built-in defaults checked below.
  painter.DefaultTexts[TPDFPainter::kFillColour] = "1 0 0 rg";
  painter.Dirty.fill(false);
  painter.Reset();
  // One OnChange call, because UpdateCount is still 0.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(painter.Font, nullptr);
  EXPECT_EQ(painter.FontSize, 0);
  EXPECT_EQ(painter.GetContent(), "\n");
  for (const bool dirty : painter.Dirty) EXPECT_TRUE(dirty);
  EXPECT_EQ(painter.DefaultTexts,
            (std::array<std::string, TPDFPainter::kStateGroupCount>{"0 0 0 rg", "1 1 1 rg", "0 0 0 RG", "1 w", "[] 0 d",
                                                                    "100 Tz", "0 Ts", "0 Tw 0 Tc", "0.5 0.5 0.5 rg",
                                                                    "0 0 0 RG"}));
  painter.UpdateCount = 1;
  // With UpdateCount above 0, Reset still runs but OnChange is not called, so the count stays at
  // 1.
  painter.Reset();
  EXPECT_EQ(changes, 1);
}

}  // namespace
