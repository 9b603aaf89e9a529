// The in-memory document: a new document's objects, objects parsed from their text and from
// object streams, standard fonts, the document ID and information texts, object trees.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/objects/PDFStructure.h"
#include "xref_test_files.h"

using namespace orvane::pdf;

namespace {

// Objects 1 to 3 of every file built here: the catalog's /Pages points at object 2, whose only kid
// is page 3.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Count 1 /Kids [3 0 R] >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R >>";

// A writer holding the catalog, /Pages and one page as objects 1 to 3.
xreftest::PdfWriter OnePage(const std::string& header = "%PDF-1.4\n") {
  // The header is passed through so the object-stream tests can start from "%PDF-1.5\n" while the
  // rest keep 1.4.
  xreftest::PdfWriter writer(header);
  writer.AddObject(1, kCatalog);
  writer.AddObject(2, kPages);
  writer.AddObject(3, kPage);
  return writer;
}

// A classic file: the writer's objects and a table over them, with extra trailer entries.
std::string Finish(xreftest::PdfWriter& writer, const std::string& trailerExtra = "") {
  // rows is ordered by object number, so the last key plus one is the table size: with rows 0 to 5
  // the table reads "0 6" and /Size 6. rows must not be empty; every caller starts from at least
  // objects 1 to 3.
  const int size = writer.rows.rbegin()->first + 1;
  // One subsection from object 0 covers every row; trailerExtra goes in just before the closing
  // ">>", as in " /Info 4 0 R".
  const std::int64_t table = writer.AddTable("0 " + std::to_string(size) + "\n" + writer.Entries(0, size),
                                             "<< /Size " + std::to_string(size) + " /Root 1 0 R" + trailerExtra + " >>");
  writer.AddStartXRef(table);
  return writer.data;
}

// A cross-reference stream file over the writer's rows.
std::string FinishWithStream(xreftest::PdfWriter& writer, int streamNumber) {
  // The cross-reference stream itself takes streamNumber, 8 in every test here, a number no row in
  // these tests uses.
  const std::int64_t at = writer.AddXRefStream(streamNumber, writer.rows, " /Root 1 0 R");
  writer.AddStartXRef(at);
  return writer.data;
}

// The whole text is parsed from memory; the result is whatever LoadFromFileStream reports.
bool Load(TPDFDocument& document, const std::string& data) {
  MemoryStream stream(data);
  return document.LoadFromFileStream(stream);
}

TEST(DocumentModel, NewDocumentHasOnePageAndObjectsOneToFive) {
  TPDFDocument document;
  ASSERT_TRUE(document.NewDocument());
  EXPECT_EQ(document.GetVersion(), "1.4");
  // Index n - 1 holds the type expected for object n; object 4 is the information dictionary
  // (checked below) and has no type name, hence the empty entry.
  const std::vector<std::string> types = {"Pages", "Page", "Catalog", ""};
  for (int n = 1; n <= 4; ++n) {
    auto* dict = PDFCast<TPDFDictionary>(document.LookupIndObj(n));
    ASSERT_NE(dict, nullptr) << n;
    EXPECT_EQ(dict->GetTypeName(), types[static_cast<std::size_t>(n - 1)]) << n;
  }
  // Making page 1 current gave it an empty content stream of our own.
  auto* content = PDFCast<TPDFStream>(document.LookupIndObj(5));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->RawData, "");
  EXPECT_EQ(document.GetPageTree().GetContentStreams().back(), content);
  EXPECT_EQ(document.LookupIndObj(6), nullptr);
  // Object 5 is the highest number, so /Size is 6.
  EXPECT_EQ(document.GetTrailer()->GetInteger("Size", 0), 6);
  EXPECT_EQ(document.GetPageTree().GetPageCount(), 1);
  auto* box = PDFCast<TPDFArray>(document.GetPageTree().GetCurrentPage()->GetValue("MediaBox", true));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->SaveToString(), "[ 0 0 612 792 ]");
  EXPECT_EQ(document.GetCatalog(), document.LookupIndObj(3));
  EXPECT_EQ(document.GetInfoDict(), document.LookupIndObj(4));
  // A new document gets an ID array with a single 16-byte string.
  TPDFArray* id = document.GetDocumentID();
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(id->GetCount(), 1);
  EXPECT_EQ(PDFCast<TPDFString>(id->GetItem(0))->Bytes.size(), 16u);
}

TEST(DocumentModel, ObjectsAreParsedFromTheirText) {
  struct Case {
    const char* name;
    std::string text;      // written at object 4's offset
    std::string expected;  // SaveToString of object 4's value ("stream:" + data for streams)
  };
  // Each text is read at object 4's table offset; a wrong object number or a broken "obj" keyword
  // gives a null value rather than a failed load.
  const std::vector<Case> cases = {
      {"plain", "4 0 obj\n[1 2]\nendobj\n", "[ 1 2 ]"},
      {"obj directly followed by the value", "4 0 obj<< /A 1 >>\nendobj\n", "<<\n/A 1\n>>\n"},
      {"leading junk", "\r\n 4 0 obj (x) endobj\n", "(x)"},
      {"other number", "7 0 obj\n[1 2]\nendobj\n", "null"},
      // The table's generation is the table's damage; the object's own text is read.
      {"other generation", "4 1 obj\n[1 2]\nendobj\n", "[ 1 2 ]"},
      {"no obj keyword", "4 0 objx [1 2]\nendobj\n", "null"},
      {"stream", "4 0 obj\n<< /Length 5 >>\nstream\nabcde\nendstream\nendobj\n", "stream:abcde"},
      {"short length grows to endstream", "4 0 obj\n<< /Length 2 >>\nstream\nabcde\nendstream\nendobj\n",
       "stream:abcde\n"},
      {"length in another object", "4 0 obj\n<< /Length 5 0 R >>\nstream\nabcdefg\nendstream\nendobj\n",
       "stream:abcdefg"},
      // A length that cannot be right: the data runs to "endstream".
      {"length beyond the text", "4 0 obj\n<< /Length 90 >>\nstream\nabc\nendstream\nendobj\n", "stream:abc"},
      {"length leading back to the object", "4 0 obj\n<< /Length 4 0 R >>\nstream\nabc\nendstream\nendobj\n",
       "stream:abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xreftest::PdfWriter writer = OnePage();
    // A type-1 row at the writer's current size points object 4 exactly at the text appended next,
    // so leading junk in a case lies at that offset.
    writer.rows[4] = {1, writer.Size(), 0};
    writer.Append(c.text);
    // Object 5 holds 7 for the "5 0 R" length case, which keeps exactly the seven bytes "abcdefg".
    writer.AddObject(5, "7");
    TPDFDocument document;
    ASSERT_TRUE(Load(document, Finish(writer)));
    TPDFObject* value = document.LookupIndObj(4);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->ObjNumber, 4);
    if (const auto* stream = PDFCast<TPDFStream>(value)) {
      EXPECT_EQ("stream:" + stream->RawData, c.expected);
      // The kept /Length must match the data actually read: in "short length grows to endstream"
      // /Length 2 reads back as 6, the size of "abcde\n".
      EXPECT_EQ(stream->GetDictionary()->GetInteger("Length", -1), static_cast<std::int64_t>(stream->RawData.size()));
    } else {
      EXPECT_EQ(value->SaveToString(), c.expected);
    }
  }
}

TEST(DocumentModel, ObjectsInObjectStreams) {
  struct Case {
    const char* name;
    std::string header;  // the pairs; the members' text follows
    std::string dict;    // /N and /First are added from header when empty
    std::map<int, std::string> expected;  // object number -> value text (members 4, 5, 6 at indices 0, 1, 2)
  };
  const std::string body = "(four) (five) [6 6]";
  // Pairs give each member's offset from /First; a bad offset or a pair naming another number
  // loses only that member, while a bad /N or /First loses all three.
  const std::vector<Case> cases = {
      {"the last object runs to the end", "4 0 5 7 6 14 ", "",
       {{4, "(four)"}, {5, "(five)"}, {6, "[ 6 6 ]"}}},
      {"an offset beyond the data", "4 0 5 7 6 900 ", "", {{4, "(four)"}, {5, "(five)"}, {6, "null"}}},
      {"a negative offset", "4 0 5 -3 6 14 ", "", {{4, "(four)"}, {5, "null"}, {6, "[ 6 6 ]"}}},
      {"a pair naming another object", "4 0 9 7 6 14 ", "", {{4, "(four)"}, {5, "null"}, {6, "[ 6 6 ]"}}},
      {"N above the pairs", "4 0 5 7 6 14 ", " /N 9 /First 14", {{4, "null"}, {5, "null"}, {6, "null"}}},
      {"First beyond the data", "4 0 5 7 6 14 ", " /N 3 /First 5000", {{4, "null"}, {5, "null"}, {6, "null"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xreftest::PdfWriter writer = OnePage("%PDF-1.5\n");
    // /First defaults to the header's size: "4 0 5 7 6 14 " is 13 characters, so member 4 starts
    // at 13, member 5 at 20 and member 6 at 27.
    const std::string dict = c.dict.empty()
                                 ? " /N 3 /First " + std::to_string(c.header.size())
                                 : c.dict;
    writer.AddStream(7, c.header + body, " /Type /ObjStm" + dict);
    // Type-2 rows place objects 4, 5 and 6 at indices 0, 1 and 2 of object stream 7.
    for (int i = 0; i < 3; ++i) writer.rows[4 + i] = {2, 7, i};
    TPDFDocument document;
    ASSERT_TRUE(Load(document, FinishWithStream(writer, 8)));
    for (const auto& [number, text] : c.expected) {
      TPDFObject* value = document.LookupIndObj(number);
      ASSERT_NE(value, nullptr) << number;
      EXPECT_EQ(value->SaveToString(), text) << number;
    }
  }
}

TEST(DocumentModel, ObjectStreamsThatLeadBackReadAsMissing) {
  // Object 7 is an object stream listed as stored in object stream 9, which is stored in 7.
  xreftest::PdfWriter writer = OnePage("%PDF-1.5\n");
  // Object 4 lies in the looping stream 7, so it cannot be reached either.
  writer.rows[4] = {2, 7, 0};
  writer.rows[7] = {2, 9, 0};
  writer.rows[9] = {2, 7, 1};
  writer.AddObject(10, "<< /Length 10 0 R >>\nstream\nabc\nendstream");
  TPDFDocument document;
  ASSERT_TRUE(Load(document, FinishWithStream(writer, 8)));
  // Each lookup yields a null object rather than a null pointer, which is why the result is used
  // directly.
  for (int n : {4, 7, 9}) EXPECT_EQ(document.LookupIndObj(n)->SaveToString(), "null") << n;
  // A /Length leading back to its own object is no length: the data runs to "endstream".
  const auto* selfLength = PDFCast<TPDFStream>(document.LookupIndObj(10));
  ASSERT_NE(selfLength, nullptr);
  EXPECT_EQ(selfLength->RawData, "abc");
}

TEST(DocumentModel, StandardFontsGetAUniqueResourceName) {
  TPDFDocument document;
  document.NewDocument();
  // Indices 4 and 13 name Helvetica and ZapfDingbats.
  TPDFFont* helvetica = document.AddStandardFont(4);
  TPDFFont* dingbats = document.AddStandardFont(13);
  ASSERT_NE(helvetica, nullptr);
  ASSERT_NE(dingbats, nullptr);
  EXPECT_EQ(helvetica->FontName, "Helvetica");
  EXPECT_EQ(dingbats->FontName, "ZapfDingbats");
  // The name starts with "OndaraF" (7 characters) and is 15 long, so 8 more characters tell the
  // two fonts apart.
  EXPECT_EQ(helvetica->ResourceName.rfind("OndaraF", 0), 0u);
  EXPECT_EQ(helvetica->ResourceName.size(), 15u);
  EXPECT_NE(helvetica->ResourceName, dingbats->ResourceName);
  ASSERT_NE(helvetica->Reference, nullptr);
  // The font's reference resolves to the very dictionary the font holds.
  EXPECT_EQ(document.LookupIndObj(helvetica->Reference->RefObjNumber), helvetica->Dictionary);
  EXPECT_EQ(document.GetFontCount(), 2);
  EXPECT_TRUE(document.HasFont(dingbats));
  // Indices 14 and -1 return null.
  EXPECT_EQ(document.AddStandardFont(14), nullptr);
  EXPECT_EQ(document.AddStandardFont(-1), nullptr);
}

TEST(DocumentModel, InformationTextsAreWrittenAsPDFTextStrings) {
  struct Case {
    const char* name;
    std::string existing;  // the information dictionary's /Title before, or empty
    std::u16string text;
    std::string bytes;
  };
  // A character PDFDocEncoding cannot hold turns the whole string into UTF-16BE behind the FE FF
  // byte order mark: U+0416 becomes FE FF 04 16.
  const std::vector<Case> cases = {
      {"plain", "", u"Report", "Report"},
      {"replacing a string", "(old)", u"New", "New"},
      {"replacing a number", "12", u"New", "New"},
      {"beyond PDFDocEncoding", "", u"\u0416", std::string("\xFE\xFF\x04\x16", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xreftest::PdfWriter writer = OnePage();
    writer.AddObject(4, c.existing.empty() ? "<< >>" : "<< /Title " + c.existing + " >>");
    TPDFDocument document;
    ASSERT_TRUE(Load(document, Finish(writer, " /Info 4 0 R")));
    document.SetInfoText("Title", c.text);
    auto* title = PDFCast<TPDFString>(document.GetInfoDict()->GetValue("Title", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Bytes, c.bytes);
    // The title is set inside the existing object 4; no new information dictionary is made.
    EXPECT_EQ(document.GetInfoDict(), document.LookupIndObj(4));
  }
}

TEST(DocumentModel, DocumentIDIsMadeOnlyForUnencryptedFiles) {
  xreftest::PdfWriter plain = OnePage();
  TPDFDocument document;
  ASSERT_TRUE(Load(document, Finish(plain)));
  // The file has no /ID, so one is made on request; the second call returns the same array.
  TPDFArray* made = document.GetDocumentID();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(document.GetDocumentID(), made);

  xreftest::PdfWriter withId = OnePage();
  // Loading a second file into the same document replaces the made ID with the file's own.
  ASSERT_TRUE(Load(document, Finish(withId, " /ID [<0102> <0304>]")));
  ASSERT_NE(document.GetDocumentID(), nullptr);
  EXPECT_EQ(document.GetDocumentID()->SaveToString(), "[ <0102> <0304> ]");
}

// An RC4 40-bit file whose keys were computed without an /ID, user password empty.
std::string EncryptedWithoutId() {
  const std::string owner(32, 'O');
  TSmartPDFEncryption record;
  record.KeyLength = 40;
  record.Revision = 2;
  record.Version = 1;
  record.Owner = owner;
  record.Permissions = -4;
  // Checking the empty user password derives the file key that LastFileKey returns below.
  TSmartPDFCrypt crypt(record, "", 1);
  crypt.CheckUserPassword("");
  static const char kPad[] =
      "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
      "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
  // The /U entry is the 32-byte constant encrypted with that file key.
  const std::string user = crypt.EncryptBytes(crypt.LastFileKey(), std::string_view(kPad, 32));
  // Each byte becomes two uppercase hex digits, high half first: 'O' is 0x4F, so the owner string
  // becomes "<" followed by 32 repetitions of "4F", then ">".
  auto hex = [](const std::string& bytes) {
    std::string out = "<";
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out + ">";
  };
  xreftest::PdfWriter writer = OnePage();
  // /V, /R and /P repeat the record's values; the trailer gets only /Encrypt, so the file carries
  // no /ID.
  writer.AddObject(4, "<< /Filter /Standard /V 1 /R 2 /P -4 /O " + hex(owner) + " /U " + hex(user) + " >>");
  return Finish(writer, " /Encrypt 4 0 R");
}

TEST(DocumentModel, EncryptedFileWithoutIDKeepsItsEmptyID) {
  TPDFDocument document;
  ASSERT_TRUE(Load(document, EncryptedWithoutId()));
  // The document reports encryption status 1, and the empty password opens it.
  EXPECT_EQ(document.GetEncryptionStatus(), 1);
  EXPECT_TRUE(document.PasswordAccepted());
  EXPECT_EQ(document.GetDocumentID(), nullptr);
  // The trailer gains no /ID key either, since a made ID would not match the keys computed without
  // one.
  EXPECT_LT(document.GetTrailer()->IndexOfKey("ID"), 0);
  // Information texts of an encrypted document are left alone.
  document.SetInfoText("Title", u"x");
  EXPECT_EQ(document.GetInfoDict()->GetValue("Title", true), nullptr);
}

// Objects 4 and 5 refer to each other and to themselves, and 6 leads back to the page, so
// following references must stop at objects already loaded.
TEST(DocumentModel, ObjectTreesWithCyclesAreLoadedOnce) {
  xreftest::PdfWriter writer;
  writer.AddObject(1, kCatalog);
  writer.AddObject(2, kPages);
  writer.AddObject(3, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>");
  writer.AddObject(4, "<< /A 5 0 R /B [6 0 R << /C 4 0 R >>] >>");
  writer.AddObject(5, "[4 0 R 5 0 R]");
  writer.AddObject(6, "<< /Back 3 0 R >>");
  writer.AddObject(7, "(not reached)");
  TPDFDocument document;
  ASSERT_TRUE(Load(document, Finish(writer)));
  document.GetPageTree().LoadPageObjects();
  for (int n = 3; n <= 6; ++n) EXPECT_TRUE(document.FindIndObj(n)->Loaded) << n;
  // Nothing refers to object 7, so it stays unloaded.
  EXPECT_FALSE(document.FindIndObj(7)->Loaded);
}

TEST(DocumentModel, IndirectObjectsAreFoundByNumberAndDeleted) {
  TPDFDocument document;
  document.NewDocument();
  for (int i = 0; i < 50; ++i) document.AddIndirectObject(document.GetPool().NewNumeric(i));
  // The new document uses objects 1 to 5, so the 50 numbers take 6 to 55 and /Size becomes 56.
  EXPECT_EQ(document.GetTrailer()->GetInteger("Size", 0), 56);
  // Object 30 holds the value added at i = 30 - 6 = 24.
  EXPECT_EQ(PDFCast<TPDFNumeric>(document.LookupIndObj(30))->GetIntValue(), 24);
  document.DeleteIndObj(30, 0);
  EXPECT_EQ(document.FindIndObj(30), nullptr);
  // Deleting 30 leaves its neighbours' numbers alone: 31 still holds 25.
  EXPECT_EQ(PDFCast<TPDFNumeric>(document.LookupIndObj(31))->GetIntValue(), 25);
  // Object 0 and numbers beyond the last, such as 56, have no entry.
  EXPECT_EQ(document.FindIndObj(0), nullptr);
  EXPECT_EQ(document.FindIndObj(56), nullptr);
  // New objects still take a number above every other.
  EXPECT_EQ(document.AddIndirectObject(document.GetPool().NewNull())->ObjNumber, 56);
}

}  // namespace
