// Loading a whole file into a document: cross-reference sections and their events, the
// collected entries, repairs, passwords, whole-document decryption and linearized files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/file/PDFXRefReader.h"
#include "xref_test_files.h"

using namespace orvane::pdf;

namespace {

// Objects 1 to 4 form a one-page document; its /Length of 16 is the byte count of "BT (Hello) Tj
// ET".
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Count 1 /Kids [3 0 R] >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
const std::string kContent = "<< /Length 16 >>\nstream\nBT (Hello) Tj ET\nendstream";

// Objects 1 to 4 of a one-page document.
xreftest::PdfWriter OnePage(const std::string& header = "%PDF-1.4\n") {
  // The header is written first, so every recorded object offset counts from its start.
  xreftest::PdfWriter writer(header);
  writer.AddObject(1, kCatalog);
  writer.AddObject(2, kPages);
  writer.AddObject(3, kPage);
  writer.AddObject(4, kContent);
  return writer;
}

std::int64_t Table(xreftest::PdfWriter& writer, const std::string& trailerExtra = "") {
  // rows is ordered by object number, so its last key plus one is the /Size. The single subsection
  // covers every object from 0.
  const int size = writer.rows.rbegin()->first + 1;
  // trailerExtra goes inside the trailer dictionary and must start with a space. The returned
  // offset is what startxref or /Prev need.
  return writer.AddTable("0 " + std::to_string(size) + "\n" + writer.Entries(0, size),
                         "<< /Size " + std::to_string(size) + " /Root 1 0 R" + trailerExtra + " >>");
}

struct Loaded {
  TPDFDocument document;
  bool ok = false;
  // LoadPassword is set before loading because loading reads it; kNoPassword means no password
  // given. ok holds the result of LoadFromFileStream.
  explicit Loaded(const std::string& data, const std::string& password = std::string(TPDFDocument::kNoPassword)) {
    document.LoadPassword = password;
    MemoryStream stream(data);
    ok = document.LoadFromFileStream(stream);
  }
  // The decoded text of page n's content streams.
  std::string PageText(int n) {
    TPDFPageTree& tree = document.GetPageTree();
    // The page must be made current before its content streams are asked for. Callers pass 1 for
    // the first page.
    tree.SetCurrentPage(n);
    std::string text;
    for (TPDFStream* stream : tree.GetContentStreams()) text += stream->Decode();
    return text;
  }
};

TEST(WholeFileLoader, SectionsReportTheirEntriesTrailersAndOffsetsInOrder) {
  // An incremental update: the newest section comes first and its entries are reported first.
  xreftest::PdfWriter writer = OnePage();
  // The first table lists objects 0 to 4.
  const std::int64_t first = Table(writer);
  // Adding object 4 again appends a new body and replaces its offset in rows.
  writer.AddObject(4, "<< /Length 3 >>\nstream\nnew\nendstream");
  // The newer table lists only object 4 and links back to the first table through /Prev.
  const std::int64_t second =
      writer.AddTable("4 1\n" + writer.Entries(4, 1), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(first) + " >>");
  writer.AddStartXRef(second);
  MemoryStream stream(writer.data);
  TPDFXRefReader reader(stream);
  std::vector<std::int64_t> sections;
  std::vector<std::string> entries;
  std::vector<std::string> trailers;
  reader.OnSection = [&](std::int64_t offset) { sections.push_back(offset); };
  reader.OnEntry = [&](std::int64_t n, std::int64_t f2, char type, std::int64_t f3) {
    entries.push_back(std::to_string(n) + type + std::to_string(f2) + "/" + std::to_string(f3));
  };
  reader.OnTrailer = [&](std::string_view text) { trailers.emplace_back(text); };
  // Reading starts at startxref and follows /Prev, so the newer section is reported before the
  // older one.
  ASSERT_TRUE(reader.ReadSectionAt(reader.FindStartXRef()));
  EXPECT_EQ(sections, (std::vector<std::int64_t>{second, first}));
  // One entry comes from the newer table and five from the older. entries[1] is the older table's
  // free entry for object 0, formatted as number, type, field 2, a slash and field 3.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0], "4n" + std::to_string(writer.rows[4].field2) + "/0");
  EXPECT_EQ(entries[1], "0f0/65535");
  ASSERT_EQ(trailers.size(), 2u);
  EXPECT_NE(trailers[0].find("/Prev"), std::string::npos);

  Loaded file(writer.data);
  ASSERT_TRUE(file.ok);
  // The newer entry for object 4 wins, so page 1 shows the replaced content.
  EXPECT_EQ(file.PageText(1), "new");
  EXPECT_EQ(file.document.GetSectionOffsets(), (std::vector<std::int64_t>{second, first}));
  // The trailer keeps no keys of its section.
  EXPECT_LT(file.document.GetTrailer()->IndexOfKey("Prev"), 0);
}

struct DamageCase {
  const char* name;
  std::string data;
  bool loads;
  std::string page1;  // the text of page 1 when it loads
  // Whether IsEncryptionUnsupported must be true after loading.
  bool encryptionUnsupported = false;
};

std::vector<DamageCase> DamageCases() {
  std::vector<DamageCase> cases;
  {
    xreftest::PdfWriter writer = OnePage();
    // Size() before the table is written is exactly where the table will start, so /Prev and
    // startxref both point at it.
    const std::int64_t at = writer.Size();
    writer.AddTable("0 5\n" + writer.Entries(0, 5), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(at) + " >>");
    writer.AddStartXRef(at);
    cases.push_back({"table whose /Prev is itself", writer.data, true, "BT (Hello) Tj ET"});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    const std::int64_t at = writer.Size();
    writer.AddTable("0 5\n" + writer.Entries(0, 5), "<< /Size 5 /Root 1 0 R /XRefStm " + std::to_string(at) + " >>");
    writer.AddStartXRef(at);
    cases.push_back({"table whose /XRefStm is itself", writer.data, true, "BT (Hello) Tj ET"});
  }
  {
    xreftest::PdfWriter writer = OnePage("%PDF-1.5\n");
    const std::int64_t at = writer.Size();
    // The cross-reference stream is object 5, and its /Prev is its own offset.
    writer.AddXRefStream(5, writer.rows, " /Root 1 0 R /Prev " + std::to_string(at));
    writer.AddStartXRef(at);
    cases.push_back({"stream whose /Prev is itself", writer.data, true, "BT (Hello) Tj ET"});
  }
  {
    // Two tables naming each other through /Prev.
    xreftest::PdfWriter writer = OnePage();
    const std::int64_t a = writer.Size();
    // The gap of 300 bytes leaves room for the first table, which must be shorter than that for
    // the padding below to place the second table exactly at b.
    const std::int64_t b = a + 300;
    writer.AddTable("0 5\n" + writer.Entries(0, 5), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(b) + " >>");
    writer.Append(std::string(static_cast<std::size_t>(b - writer.Size()), ' '));
    // This table lists only object 0, and its /Prev leads back to a, closing the loop.
    writer.AddTable("0 1\n" + writer.Entries(0, 1), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(a) + " >>");
    writer.AddStartXRef(a);
    cases.push_back({"two tables in a /Prev loop", writer.data, true, "BT (Hello) Tj ET"});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    // The subsection claims a huge count while only five rows follow, and the file still loads.
    const std::int64_t at = writer.AddTable("0 99999999999999\n" + writer.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
    writer.AddStartXRef(at);
    cases.push_back({"subsection count far beyond the file", writer.data, true, "BT (Hello) Tj ET"});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    // Rows 0 to 3 are correct, but object 4 points past the end of the file, and a second
    // subsection numbers an object 2000000000. Both are left out, so the page loads with empty
    // content.
    const std::int64_t at = writer.AddTable("0 5\n" + writer.Entries(0, 4) + xreftest::PdfWriter::Entry(999999999, 0, 'n') +
                                                "2000000000 1\n" + xreftest::PdfWriter::Entry(10, 0, 'n'),
                                            "<< /Size 5 /Root 1 0 R >>");
    writer.AddStartXRef(at);
    cases.push_back({"offsets and numbers beyond the file are left out", writer.data, true, ""});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    writer.AddStartXRef(writer.Size() + 50);
    cases.push_back({"startxref beyond the file", writer.data, false, ""});
  }
  {
    // Without a %PDF header the file fails, even with a valid table.
    xreftest::PdfWriter writer("junk");
    writer.AddObject(1, kCatalog);
    const std::int64_t at = Table(writer);
    writer.AddStartXRef(at);
    cases.push_back({"no header", writer.data, false, ""});
  }
  {
    xreftest::PdfWriter writer;
    writer.AddObject(1, "<< /Type /Catalog >>");
    const std::int64_t at = Table(writer);
    writer.AddStartXRef(at);
    cases.push_back({"no /Pages", writer.data, false, ""});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    // An unknown /Filter marks encryption as unsupported, and loading fails without asking for a
    // password.
    writer.AddObject(5, "<< /Filter /Unknown /V 7 >>");
    const std::int64_t at = Table(writer, " /Encrypt 5 0 R");
    writer.AddStartXRef(at);
    cases.push_back({"unsupported security handler", writer.data, false, "", true});
  }
  {
    xreftest::PdfWriter writer = OnePage();
    // A revision 6 handler with AESV3 is reported as unsupported in the same way.
    writer.AddObject(5, "<< /Filter /Standard /V 5 /R 6 /Length 256 /O <00> /U <00> /OE <00> /UE <00> /P -4 "
                        "/StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> >>");
    const std::int64_t at = Table(writer, " /Encrypt 5 0 R");
    writer.AddStartXRef(at);
    cases.push_back({"AES-256", writer.data, false, "", true});
  }
  return cases;
}

TEST(WholeFileLoader, DamagedFilesLoadOrFailWithoutAskingForAPassword) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    Loaded file(c.data);
    EXPECT_EQ(file.ok, c.loads);
    EXPECT_FALSE(file.document.IsPasswordNeeded());
    EXPECT_EQ(file.document.IsEncryptionUnsupported(), c.encryptionUnsupported);
    if (file.ok) {
      EXPECT_EQ(file.document.GetPageTree().GetPageCount(), 1);
      EXPECT_EQ(file.PageText(1), c.page1);
    } else {
      // A failed load leaves no objects in the document.
      EXPECT_EQ(file.document.GetObjectCount(), 0);
    }
  }
}

TEST(WholeFileLoader, JunkBeforeTheHeaderLoadsOnTheSecondTry) {
  xreftest::PdfWriter writer = OnePage();
  writer.AddStartXRef(Table(writer));
  // The 200 junk bytes shift every table offset, so the first read fails. The second try measures
  // offsets from the header.
  Loaded file(std::string(200, 'j') + writer.data);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.PageText(1), "BT (Hello) Tj ET");
  // Nothing of the first try is left: each object was collected once, at its offset from
  // the header.
  const auto& entries = file.document.GetCollectedEntries();
  // Four entries, not five: the free entry of object 0 is not among the collected entries.
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& entry : entries) EXPECT_EQ(entry.Offset, writer.rows[entry.ObjNumber].field2);
  EXPECT_EQ(file.document.GetSectionOffsets().size(), 1u);
}

TEST(WholeFileLoader, HybridFileTableEntriesWinOverTheStreamsForTheSameObject) {
  xreftest::PdfWriter writer = OnePage("%PDF-1.5\n");
  // Object 5 is written twice; each body's offset is kept.
  const std::int64_t inTable = writer.AddObject(5, "(table)");
  const std::int64_t inStream = writer.AddObject(5, "(stream)");
  writer.AddObject(6, "(only in the stream)");
  // Type 1 rows mark objects in use at a byte offset; this stream knows the second body of object
  // 5 and object 6.
  std::map<int, xreftest::Row> streamRows{{5, {1, inStream, 0}}, {6, writer.rows[6]}};
  const std::int64_t stream = writer.AddXRefStream(7, streamRows, "");
  // The table lists the first body of object 5 and drops objects 6 and 7, so only the stream knows
  // object 6.
  writer.rows[5] = {1, inTable, 0};
  writer.rows.erase(6);
  writer.rows.erase(7);
  // /XRefStm in the table's trailer points at the stream, making the file a hybrid.
  const std::int64_t table = Table(writer, " /XRefStm " + std::to_string(stream));
  writer.AddStartXRef(table);
  Loaded file(writer.data);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(PDFCast<TPDFString>(file.document.LookupIndObj(5))->Bytes, "table");
  EXPECT_EQ(PDFCast<TPDFString>(file.document.LookupIndObj(6))->Bytes, "only in the stream");
}

TEST(WholeFileLoader, LargeCrossReferenceStreamsAreReadWhole) {
  // 6000 uncompressed rows of 7 bytes: far more than one small window of the file.
  xreftest::PdfWriter writer = OnePage("%PDF-1.5\n");
  const int count = 6000;
  for (int n = 5; n < count; ++n) writer.AddObject(n, std::to_string(n));
  // The final false keeps the stream's rows uncompressed.
  const std::int64_t at = writer.AddXRefStream(count, writer.rows, " /Root 1 0 R", false);
  writer.AddStartXRef(at);
  Loaded file(writer.data);
  ASSERT_TRUE(file.ok);
  // The first, a middle and the last object are checked.
  for (int n : {5, 3000, count - 1})
    EXPECT_EQ(PDFCast<TPDFNumeric>(file.document.LookupIndObj(n))->GetIntValue(), n) << n;
}

TEST(WholeFileLoader, TableNumberedFromOneIsShiftedDown) {
  xreftest::PdfWriter writer = OnePage();
  // "1 5" where "0 5" was meant: object 1 is listed as object 2, and so on.
  const std::int64_t at = writer.AddTable("1 5\n" + writer.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
  writer.AddStartXRef(at);
  Loaded file(writer.data);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.PageText(1), "BT (Hello) Tj ET");
  // After the shift, the first collected entry is object 1, the first in-use object.
  EXPECT_EQ(file.document.GetCollectedEntries().front().ObjNumber, 1);
}

TEST(WholeFileLoader, LinearizedFileLoadsWithItsDictionaryEmptied) {
  xreftest::PdfWriter writer;
  // The /Linearized dictionary is the first object of the file. After loading, its dictionary is
  // emptied.
  writer.AddObject(9, "<< /Linearized 1 /L 2000 /H [10 20] /O 3 /N 1 >>");
  writer.AddObject(1, kCatalog);
  writer.AddObject(2, kPages);
  writer.AddObject(3, kPage);
  writer.AddObject(4, kContent);
  writer.AddStartXRef(Table(writer));
  Loaded file(writer.data);
  ASSERT_TRUE(file.ok);
  EXPECT_TRUE(file.document.IsLinearized());
  EXPECT_EQ(PDFCast<TPDFDictionary>(file.document.LookupIndObj(9))->GetCount(), 0);

  xreftest::PdfWriter plain = OnePage();
  // A dictionary without the /Linearized key does not make the file linearized.
  plain.AddObject(9, "<< /NotLinearized 1 >>");
  plain.AddStartXRef(Table(plain));
  Loaded other(plain.data);
  ASSERT_TRUE(other.ok);
  EXPECT_FALSE(other.document.IsLinearized());
}

struct PasswordCase {
  const char* file;
  // When nullptr, Loaded receives kNoPassword.
  const char* password;  // nullptr: none given
  bool loads;
  bool passwordNeeded;
};

TEST(WholeFileLoader, EncryptedFilesLoadWithTheirPasswordsAndAreDecrypted) {
  const std::vector<PasswordCase> cases = {
      {"base.pdf", nullptr, true, false},
      {"rc4_40.pdf", nullptr, false, true},
      {"rc4_40.pdf", "user", true, false},
      {"rc4_40.pdf", "owner", true, false},
      {"rc4_40.pdf", "wrong", false, true},
      {"rc4_128.pdf", "user", true, false},
      {"rc4_128_v4.pdf", "owner", true, false},
      {"aes128.pdf", "user", true, false},
      {"aes128_objstm.pdf", nullptr, false, true},
      {"aes128_objstm.pdf", "wrong", false, true},
      {"aes128_objstm.pdf", "user", true, false},
      {"aes128_objstm.pdf", "owner", true, false},
      {"aes128_cleartext_metadata.pdf", "user", true, false},
      {"owner_only.pdf", nullptr, true, false},
      {"owner_only.pdf", "owner", true, false},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.password ? c.password : "(none)"));
    const std::string data = xreftest::ReadFile(xreftest::FixtureFolder() / c.file);
    ASSERT_FALSE(data.empty());
    // A wrong password fails like no password and leaves a password needed. A file protected only
    // by an owner password opens without one.
    Loaded file(data, c.password ? c.password : std::string(TPDFDocument::kNoPassword));
    EXPECT_EQ(file.ok, c.loads);
    EXPECT_EQ(file.document.IsPasswordNeeded(), c.passwordNeeded);
    if (!file.ok) continue;
    EXPECT_NE(file.PageText(1).find("(Hello, encrypted world) Tj"), std::string::npos);
    auto* title = PDFCast<TPDFString>(file.document.GetInfoDict()->GetValue("Title", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Bytes, "A secret title");
    // A given password decrypts the whole document, which is then no longer encrypted.
    if (c.password) {
      EXPECT_EQ(file.document.GetEncryptionStatus(), 0);
      EXPECT_LT(file.document.GetTrailer()->IndexOfKey("Encrypt"), 0);
    }
  }
}

TEST(WholeFileLoader, EmptyUserPasswordOpensPagesInsideEncryptedObjectStreams) {
  // The external encryption tool must be on the path to build this file.
  if (!xreftest::QpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  const xreftest::TempPdf out("");
  // Encrypts base.pdf with an empty user password and the owner password "owner", using 128-bit
  // AES and generated object streams.
  const xreftest::ProgramResult made =
      xreftest::RunProgram({"qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", "--object-streams=generate",
                            (xreftest::FixtureFolder() / "base.pdf").string(), out.Path()});
  ASSERT_EQ(made.status, 0);
  const std::string data = xreftest::ReadFile(out.Path());
  // Confirms that the pages really sit inside object streams.
  ASSERT_NE(data.find("/ObjStm"), std::string::npos);
  Loaded file(data);
  ASSERT_TRUE(file.ok);
  // With no password given, the empty user password opens the file, but the document stays
  // encrypted (status 1), unlike the decrypted documents above.
  EXPECT_EQ(file.document.GetEncryptionStatus(), 1);
  EXPECT_NE(file.PageText(1).find("(Hello, encrypted world) Tj"), std::string::npos);
  EXPECT_EQ(PDFCast<TPDFString>(file.document.GetInfoDict()->GetValue("Title", true))->Bytes, "A secret title");
}

}  // namespace
