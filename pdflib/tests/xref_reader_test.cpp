/*
 * These tests cover the cross-reference layer. TPDFXRefReader locates the startxref offset and
 * reads byte blocks clipped to the stream. TSmartPDFReader opens files that PdfWriter builds in
 * memory: classic tables, 19-byte entries, incremental updates, /Prev loops, cross-reference and
 * object streams, and hybrid /XRefStm files. Each test opens its text through Opened, which keeps
 * the stream alive for the reader, and then checks status, entries, trailers and fetched objects.
 * Further tests bound sizes read from the file, the 100-object cache with its shared ownership,
 * the stream calls per fetch, agreement with qpdf, and the reuse of a table made by one reader for
 * another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/file/PDFXRefReader.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/tests/xref_test_files.h"

using namespace orvane::pdf;
using xreftest::PdfWriter;

namespace {

// The object's written text with white space runs made single blanks and none inside
// brackets, so that expectations read like the file's text.
std::string Text(TPDFObject* object) {
  if (!object) return "<none>";
  std::string out;
  for (char c : object->SaveToString()) {
    const bool white = c == ' ' || c == '\n' || c == '\r';
    if (white && (out.empty() || out.back() == ' ' || out.back() == '[')) continue;
    if (c == ']' && !out.empty() && out.back() == ' ') out.pop_back();
    out += white ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
// The overload lets cached handles be compared the same way.
std::string Text(const std::shared_ptr<TPDFObject>& object) { return Text(object.get()); }

// A small complete document: catalog 1, pages 2, page 3, content 4; the table and trailer
// written in the given style.
PdfWriter BasicDocument() {
  // Objects 1 to 4 are written in order. The writer records a row per object, and later tests read
  // its offset back as rows[n].field2.
  PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  w.AddStream(4, "BT (Hello) Tj ET");
  return w;
}

// The table always has a single subsection "0 5", covering objects 0 to 4. nineteen picks the
// 19-byte entry form, and extraTrailer is placed inside the trailer dictionary just before ">>".
std::string Finish(PdfWriter& w, bool nineteen = false, const std::string& extraTrailer = "") {
  // AddTable returns the table's offset, which the startxref line then names.
  const std::int64_t xref =
      w.AddTable("0 5\n" + w.Entries(0, 5, nineteen), "<< /Size 5 /Root 1 0 R" + extraTrailer + " >>");
  w.AddStartXRef(xref);
  return w.data;
}

struct Opened {
  // stream is declared before reader, so it is built first and the reader gets a stream that
  // already holds the data. The tests read the status straight after construction.
  explicit Opened(std::string data) : stream(std::move(data)), reader(stream) {}
  MemoryStream stream;
  TSmartPDFReader reader;
};

TEST(XRefReader, FindStartXRefTakesTheLastPositiveNumberBeforeTheFinalMarker) {
  // 1500 blanks put 1500 bytes between the keyword and the marker, or after the marker, so the
  // search cannot rely on a short tail of the file.
  const std::string pad(1500, ' ');
  // An expected value of 0 stands for "no offset found". In "several numbers", 0 and -5 are not
  // positive, so 40 is the last positive number and wins.
  const struct {
    std::string name;
    std::string file;
    std::int64_t expected;
  } cases[] = {
      {"plain", "%PDF-1.4\nxref\nstartxref\n123\n%%EOF\n", 123},
      {"cut inside the marker", "%PDF-1.4\nstartxref\n456\n%%EO", 456},
      {"cut after two percent signs and E", "%PDF-1.4\nstartxref\n457\n%%E", 457},
      {"incremental update: last marker", "startxref\n10\n%%EOF\nmore\nstartxref\n20\n%%EOF\n", 20},
      {"several numbers, last positive wins", "startxref\n30\n40\n0\n-5\n%%EOF", 40},
      {"comment on the number's line", "startxref\n  77 % the table\n%%EOF\r\n", 77},
      {"CR line ends", "startxref\r88\r%%EOF\r", 88},
      {"marker followed by junk over a block", "startxref\n99\n%%EOF\n" + pad, 99},
      {"keyword far before the marker", "startxref\n55\n" + pad + "\n%%EOF", 55},
      {"no marker", "startxref\n12\n", 0},
      {"no keyword", "%PDF-1.4\n12\n%%EOF", 0},
      {"no number", "startxref\n%%EOF", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    MemoryStream stream(c.file);
    TPDFXRefReader reader(stream);
    EXPECT_EQ(reader.FindStartXRef(), c.expected) << c.name;
  }
}

TEST(XRefReader, ReadBlockClipsToTheStream) {
  MemoryStream stream(std::string("0123456789"));
  TPDFXRefReader reader(stream);
  // The start -5 is clipped to 0, giving "012". From offset 8 only two bytes remain, however many
  // are asked for. Reading at the end or with a count of 0 gives nothing.
  EXPECT_EQ(reader.ReadBlock(-5, 3), "012");
  EXPECT_EQ(reader.ReadBlock(8, 100), "89");
  EXPECT_EQ(reader.ReadBlock(10, 1), "");
  EXPECT_EQ(reader.ReadBlock(3, 0), "");
}

TEST(SmartReader, OpensAClassicFileAndFetchesItsObjects) {
  PdfWriter w = BasicDocument();
  // The trailer gains /Info 3 0 R.
  Opened file(Finish(w, false, " /Info 3 0 R"));
  TSmartPDFReader& r = file.reader;
  ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened);
  EXPECT_EQ(r.GetVersion(), "1.4");
  // The count is 4, one less than the 5 table entries: object 0 is not counted.
  EXPECT_EQ(r.GetObjectCount(), 4);
  EXPECT_FALSE(r.IsEncrypted());
  EXPECT_EQ(Text(r.GetObject(2)), "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  auto content = PDFCast<TPDFStream>(r.GetObject(4));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->RawData, "BT (Hello) Tj ET");
  EXPECT_TRUE(content->Indirect);
  EXPECT_EQ(content->ObjNumber, 4);
  // GetTrailerDict resolves a reference to a dictionary. A plain value such as /Size, or a key
  // that is missing, gives null.
  auto* catalog = r.GetTrailerDict("Root");
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->GetTypeName(), "Catalog");
  ASSERT_NE(r.GetTrailerRef("Root"), nullptr);
  EXPECT_EQ(r.GetTrailerRef("Root")->RefObjNumber, 1);
  EXPECT_EQ(r.GetTrailerRef("Size"), nullptr);   // no reference
  EXPECT_EQ(r.GetTrailerDict("Size"), nullptr);  // no dictionary
  EXPECT_EQ(r.GetTrailerDict("Missing"), nullptr);
  // References inside fetched objects resolve through the reader.
  auto* pages = PDFCast<TPDFDictionary>(catalog->GetValue("Pages", true));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetTypeName(), "Pages");
  // Object 0 is the free head, and 5 equals /Size, so neither is a fetchable object. The negative
  // number and 1000 lie outside the table too.
  for (int n : {0, -1, 5, 1000}) {
    EXPECT_EQ(r.GetObject(n), nullptr) << n;
    EXPECT_EQ(r.ReadObjectText(n), "") << n;
  }
  // LoadObject into another pool does not touch the cache's object.
  TPDFStructure other;
  // ReadObject with another pool builds a fresh object owned by that pool rather than handing out
  // the cached one.
  TPDFObject* copy = r.ReadObject(2, &other);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->OwnerPool, &other);
  EXPECT_NE(copy, r.GetObject(2).get());
}

// The header is accepted wherever "%PDF-" appears on the first line: after a PostScript header or
// after junk. A PostScript header alone, or a misspelt marker, gives no header status.
TEST(SmartReader, HeaderForms) {
  const struct {
    std::string header;
    std::uint8_t status;
    std::string version;
  } cases[] = {
      {"%PDF-1.7\n", TSmartPDFReader::kStatusOpened, "1.7"},
      {"%!PS-Adobe-3.0 PDF-1.3\n", TSmartPDFReader::kStatusOpened, "1.3"},
      {"junk before the header %PDF-1.5\n", TSmartPDFReader::kStatusOpened, "1.5"},
      {"%!PS-Adobe-3.0\n", TSmartPDFReader::kStatusNoHeader, ""},
      {"%PDX-1.4\n", TSmartPDFReader::kStatusNoHeader, ""},
  };
  for (const auto& c : cases) {
    PdfWriter w(c.header);
    w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Only objects 0 to 2 are listed, so the table is "0 3" with a trailer of size 3.
    const std::int64_t xref = w.AddTable("0 3\n" + w.Entries(0, 3), "<< /Size 3 /Root 1 0 R >>");
    w.AddStartXRef(xref);
    Opened opened(w.data);
    EXPECT_EQ(opened.reader.GetStatus(), c.status) << c.header;
    EXPECT_EQ(opened.reader.GetVersion(), c.version) << c.header;
  }
}

TEST(SmartReader, MissingCrossReferenceDataGivesStatus2) {
  // The header "%PDF-1.4\n" is 9 bytes long, so offset 9 lands on the first object in the third
  // case and on the xref keyword in the fourth.
  const std::string cases[] = {
      "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n",                                  // no startxref
      "%PDF-1.4\n1 0 obj\n<< >>\nendobj\nstartxref\n9999\n%%EOF\n",          // beyond the file
      "%PDF-1.4\n1 0 obj\n<< >>\nendobj\nstartxref\n9\n%%EOF\n",             // at an object
      "%PDF-1.4\nxref\n0 1\n0000000000 65535 f \nstartxref\n9\n%%EOF\n",   // table, no trailer
  };
  for (const auto& file : cases) {
    Opened opened(file);
    EXPECT_EQ(opened.reader.GetStatus(), TSmartPDFReader::kStatusNoXRef) << file;
    // When the cross-reference data fails, no trailer is kept at all.
    EXPECT_EQ(opened.reader.GetMainTrailer(), nullptr);
    EXPECT_EQ(opened.reader.GetTrailerDict("Root"), nullptr);
  }
}

TEST(SmartReader, NineteenByteEntriesAreReadAndTheTrailerFound) {
  PdfWriter w = BasicDocument();
  // The same document, with its table entries written in the 19-byte form.
  Opened file(Finish(w, true));
  ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
  for (int n = 1; n <= 4; ++n) {
    const TSmartPDFXRefEntry* entry = file.reader.GetEntry(n);
    ASSERT_NE(entry, nullptr) << n;
    // Each entry's offset must match the offset the writer recorded for the object.
    EXPECT_EQ(entry->Field2, w.rows[n].field2) << n;
    EXPECT_NE(file.reader.GetObject(n), nullptr) << n;
  }
  EXPECT_NE(file.reader.GetTrailerDict("Root"), nullptr);
}

TEST(SmartReader, TableNumberedFromOneIsShiftedDown) {
  PdfWriter w = BasicDocument();
  // The subsection claims to start at object 1, but its first entry is the free head.
  const std::int64_t xref = w.AddTable("1 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
  w.AddStartXRef(xref);
  Opened file(w.data);
  ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
  EXPECT_EQ(file.reader.GetObjectCount(), 4);
  for (int n = 1; n <= 4; ++n) {
    const TSmartPDFXRefEntry* entry = file.reader.GetEntry(n);
    ASSERT_NE(entry, nullptr) << n;
    EXPECT_EQ(entry->ObjNumber, n);
    EXPECT_EQ(entry->Field2, w.rows[n].field2) << n;
  }
  EXPECT_EQ(file.reader.GetTrailerDict("Root")->GetTypeName(), "Catalog");
}

TEST(SmartReader, IncrementalUpdateKeepsTheNewestDefinition) {
  PdfWriter w = BasicDocument();
  // The first table and its startxref come first. Object 2 is then redefined, and object 5 is
  // added for the update.
  const std::int64_t first = w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R /Info 2 0 R >>");
  w.AddStartXRef(first);
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Updated true >>");
  w.AddObject(5, "<< /Producer (update) >>");
  // The update's table has two one-row subsections, for objects 2 and 5, and its trailer points
  // back to the first table through /Prev.
  const std::int64_t second = w.AddTable("2 1\n" + w.Entries(2, 1) + "5 1\n" + w.Entries(5, 1),
                                         "<< /Size 6 /Root 1 0 R /Prev " + std::to_string(first) + " >>");
  w.AddStartXRef(second);
  Opened file(w.data);
  TSmartPDFReader& r = file.reader;
  ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened);
  // The startxref the reader uses is the last one in the file.
  EXPECT_EQ(r.GetStartXRef(), second);
  // The count is 5: the newest /Size, 6, minus object 0.
  EXPECT_EQ(r.GetObjectCount(), 5);
  EXPECT_EQ(r.GetTrailers().size(), 2u);
  // The main trailer is the newest one, which says /Size 6.
  EXPECT_EQ(r.GetMainTrailer()->GetInteger("Size", 0), 6);
  auto pages = PDFCast<TPDFDictionary>(r.GetObject(2));
  ASSERT_NE(pages, nullptr);
  EXPECT_NE(pages->GetValue("Updated", false), nullptr);
  // The new object 2 ends where the next known offset begins, not at the old table.
  EXPECT_EQ(r.ReadObjectText(2).find("xref"), std::string::npos);
  // A key found only in the older trailer.
  EXPECT_EQ(r.GetTrailerDict("Info"), pages.get());
  EXPECT_NE(r.GetObject(5), nullptr);
}

TEST(SmartReader, StreamLengthsAreMendedOrRefused) {
  PdfWriter w = BasicDocument();
  w.AddStream(5, "0123456", "", 4);                 // /Length three bytes short
  // /Length is a reference to object 7, which holds 6. Resolved, it gives exactly the six bytes
  // "abcdef".
  w.AddObject(6, "<< /Length 7 0 R >>\nstream\nabcdef\nendstream");
  w.AddObject(7, "6");
  w.AddObject(8, "<< /Length 8 0 R >>\nstream\nself\nendstream");  // /Length names itself
  w.AddObject(9, "<< /Length 5 >>\nstream\nnoend");              // no endstream
  w.AddObject(10, "<< /Length 3 >>\nstreamXabc\nendstream");       // no line end after keyword
  // "stream" inside a string in an array is not taken as the keyword.
  w.AddObject(11, "[(stream) 1 2]");
  const std::int64_t xref = w.AddTable("0 12\n" + w.Entries(0, 12), "<< /Size 12 /Root 1 0 R >>");
  w.AddStartXRef(xref);
  Opened file(w.data);
  TSmartPDFReader& r = file.reader;
  auto shortStream = PDFCast<TPDFStream>(r.GetObject(5));
  ASSERT_NE(shortStream, nullptr);
  EXPECT_EQ(shortStream->RawData, "0123456\n");  // four bytes longer: the LF stays
  auto indirectLength = PDFCast<TPDFStream>(r.GetObject(6));
  ASSERT_NE(indirectLength, nullptr);
  EXPECT_EQ(indirectLength->RawData, "abcdef");
  // A length that cannot be read runs to "endstream"; without one, the length is taken.
  auto selfLength = PDFCast<TPDFStream>(r.GetObject(8));
  ASSERT_NE(selfLength, nullptr);
  // The length names its own object and cannot be read, so the data runs up to "endstream": four
  // bytes.
  EXPECT_EQ(selfLength->RawData, "self");
  auto noEnd = PDFCast<TPDFStream>(r.GetObject(9));
  ASSERT_NE(noEnd, nullptr);
  // There is no endstream, so the stated /Length of 5 is taken: "noend".
  EXPECT_EQ(noEnd->RawData, "noend");
  EXPECT_EQ(r.GetObject(10)->KindChar, TPDFObject::kDictionary);
  EXPECT_EQ(Text(r.GetObject(11)), "[(stream) 1 2]");
}

TEST(SmartReader, ObjectTextWithoutObjKeywordIsMissing) {
  PdfWriter w = BasicDocument();
  const std::string rest = "garbage here\n";
  const std::int64_t bad = w.Size();
  w.Append(rest);
  // Rows are {type, field2, field3}. This in-use row points object 5 at text with no "N G obj"
  // header.
  w.rows[5] = {1, bad, 0};
  const std::int64_t xref = w.AddTable("0 6\n" + w.Entries(0, 6), "<< /Size 6 /Root 1 0 R >>");
  w.AddStartXRef(xref);
  Opened file(w.data);
  EXPECT_EQ(file.reader.ReadObjectText(5), "");
  EXPECT_EQ(file.reader.GetObject(5), nullptr);
}

TEST(SmartReader, PrevChainsThatLoopEnd) {
  // In the false variant, the tables a and b name each other through /Prev. In the true variant,
  // startxref points at a, whose /Prev names a itself.
  for (const bool selfLoop : {false, true}) {
    PdfWriter w = BasicDocument();
    // Two sections naming each other (or one naming itself) as /Prev.
    const std::string firstSection = "0 3\n" + w.Entries(0, 3);
    const std::string secondSection = "3 2\n" + w.Entries(3, 2);
    const std::int64_t a = w.Size();
    // The placeholder is ten digits wide, as is the %010lld patch below. "/Prev 0000000000" is 6 +
    // 10 = 16 bytes, so the replacement moves no offset.
    const std::string prevA = "0000000000";  // patched below once b is known
    w.AddTable(firstSection, "<< /Size 5 /Root 1 0 R /Prev " + prevA + " >>");
    const std::int64_t b = w.AddTable(secondSection, "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(a) + " >>");
    w.AddStartXRef(selfLoop ? a : b);
    char patched[11];
    std::snprintf(patched, sizeof patched, "%010lld", static_cast<long long>(selfLoop ? a : b));
    w.data.replace(w.data.find("/Prev 0000000000"), 16, "/Prev " + std::string(patched));
    const auto started = std::chrono::steady_clock::now();
    Opened file(w.data);
    // Opening must end within 5 seconds, showing that the loop is cut.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened) << selfLoop;
    // From a alone, only its section "0 3" is read, giving objects 1 and 2 and one trailer. From
    // b, both sections are read, giving objects 1 to 4 and two trailers.
    const int reachable = selfLoop ? 2 : 4;
    for (int n = 1; n <= reachable; ++n) EXPECT_NE(file.reader.GetObject(n), nullptr) << n << " " << selfLoop;
    EXPECT_EQ(file.reader.GetTrailers().size(), selfLoop ? 1u : 2u);
  }
}

TEST(SmartReader, APrevToNothingFailsTheWholeChain) {
  PdfWriter w = BasicDocument();
  // /Prev 3 points at an offset where no table starts. Even though the newest table is sound, the
  // whole open fails.
  const std::int64_t xref = w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R /Prev 3 >>");
  w.AddStartXRef(xref);
  Opened file(w.data);
  EXPECT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusNoXRef);
}

// The basic document with objects 5 and 6 in an object stream, listed by a cross-reference
// stream alone.
std::string XRefStreamFile() {
  PdfWriter w = BasicDocument();
  // Object stream 9 holds objects 5 and 6. Cross-reference stream 10 lists every row, the
  // compressed ones included, and there is no classic table at all.
  w.AddObjectStream(9, {{5, "<< /A 1 >>"}, {6, "[1 2 3]"}});
  const std::int64_t xref = w.AddXRefStream(10, w.rows, " /Root 1 0 R");
  w.AddStartXRef(xref);
  return w.data;
}

// The basic document with its first table under firstTrailer, then an update that gives
// object 2 again in a table of its own.
std::string IncrementalUpdate(const std::string& firstTrailer) {
  PdfWriter w = BasicDocument();
  // Callers vary the first trailer, with or without /Info; the update always redefines object 2
  // only.
  const std::int64_t first = w.AddTable("0 5\n" + w.Entries(0, 5), firstTrailer);
  w.AddStartXRef(first);
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Updated true >>");
  const std::int64_t second =
      w.AddTable("2 1\n" + w.Entries(2, 1), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(first) + " >>");
  w.AddStartXRef(second);
  return w.data;
}

// A hybrid file: objects 5 and 6 live in an object stream that only the hidden
// cross-reference stream lists; the classic table names that stream through /XRefStm.
std::string HybridFile(PdfWriter& w, bool loop) {
  // Object stream 7 holds 5 and 6. Object 4 is then written again, after the original, as a
  // string.
  w.AddObjectStream(7, {{5, "<< /Hidden 5 >>"}, {6, "(six)"}});
  w.AddObject(4, "(the table's object 4)");  // the table's definition must win over the stream's
  std::map<int, xreftest::Row> hidden;
  hidden[5] = w.rows[5];
  hidden[6] = w.rows[6];
  hidden[4] = {1, 9, 0};  // an older, wrong definition of 4
  hidden[7] = w.rows[7];
  // This offset lies past everything written so far. It only serves the loop variant, which
  // rewrites it to the table's real offset.
  const std::int64_t table = w.Size() + 1000;  // only used for the loop variant; patched below
  const std::int64_t stream = w.AddXRefStream(8, hidden, loop ? " /Prev " + std::to_string(table) : "");
  // Removing 5 and 6 leaves the classic table covering only 0 to 4, so only the hidden stream
  // lists them, while the trailer says /Size 9.
  w.rows.erase(5);
  w.rows.erase(6);
  const std::int64_t xref = w.AddTable("0 5\n" + w.Entries(0, 5),
                                       "<< /Size 9 /Root 1 0 R /XRefStm " + std::to_string(stream) + " >>");
  w.AddStartXRef(xref);
  if (loop) {
    // Point the stream's /Prev back at the table; the number keeps its width.
    std::string from = " /Prev " + std::to_string(table);
    std::string to = " /Prev " + std::to_string(xref);
    // The new number is padded with blanks to the old length, so no later byte moves.
    to.resize(from.size(), ' ');
    w.data.replace(w.data.find(from), from.size(), to);
  }
  return w.data;
}

TEST(SmartReader, HybridFileFollowsXRefStm) {
  for (const bool loop : {false, true}) {
    PdfWriter w = BasicDocument();
    Opened file(HybridFile(w, loop));
    TSmartPDFReader& r = file.reader;
    ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened) << loop;
    // Object 5 is found through the hidden stream as a compressed entry. Object 4 comes from the
    // table's row, not the hidden stream's older one.
    EXPECT_TRUE(r.IsCompressed(5));
    EXPECT_EQ(Text(r.GetObject(5)), "<< /Hidden 5 >>");
    EXPECT_EQ(Text(r.GetObject(6)), "(six)");
    EXPECT_EQ(Text(r.GetObject(4)), "(the table's object 4)");
    EXPECT_EQ(r.GetMainTrailer()->GetInteger("Size", 0), 9);
  }
}

TEST(SmartReader, CrossReferenceStreamsAndObjectStreams) {
  PdfWriter w = BasicDocument();
  // Object 7 is last in the object stream, so its text runs to the end of the stream data.
  w.AddObjectStream(9, {{5, "<< /A 1 >>"}, {6, "[1 2 3]"}, {7, "(last runs to the end)"}});
  std::map<int, xreftest::Row> rows = w.rows;
  // Row 0 is the free head, with generation 65535.
  rows[0] = {0, 0, 65535};
  const std::int64_t xref = w.AddXRefStream(10, rows, " /Root 1 0 R");
  w.AddStartXRef(xref);
  Opened file(w.data);
  TSmartPDFReader& r = file.reader;
  ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened);
  // With no classic trailer, the main trailer is the cross-reference stream's own dictionary.
  EXPECT_EQ(r.GetMainTrailer()->GetTypeName(), "XRef");
  // Rows cover 0 to 10, where 10 is the cross-reference stream itself, so the count is 10.
  EXPECT_EQ(r.GetObjectCount(), 10);
  EXPECT_EQ(Text(r.GetObject(6)), "[1 2 3]");
  // The newline after the last object belongs to its text, because nothing follows it in the
  // stream.
  EXPECT_EQ(r.ReadObjectText(7), "(last runs to the end)\n");
  EXPECT_TRUE(r.IsCompressed(7));
  EXPECT_FALSE(r.IsCompressed(4));
  // For a compressed entry, Field2 is the object stream's number, 9, and Field3 is the index
  // within it: 7 is third, so index 2.
  EXPECT_EQ(r.GetEntry(7)->Field2, 9);
  EXPECT_EQ(r.GetEntry(7)->Field3, 2);
  EXPECT_EQ(PDFCast<TPDFStream>(r.GetObject(4))->RawData, "BT (Hello) Tj ET");
  EXPECT_EQ(r.GetTrailerDict("Root")->GetTypeName(), "Catalog");
}

TEST(SmartReader, CrossReferenceStreamWithoutIndexAndWithoutTypeColumn) {
  // /W [0 4 1]: every row is in use; no /Index: rows cover 0 .. /Size - 1.
  PdfWriter w = BasicDocument();
  const std::int64_t xrefOffset = w.Size();
  std::string rows;
  // Each row is a 4-byte big-endian offset followed by a 1-byte generation. For example, offset
  // 500 (0x1F4) is written as 00 00 01 F4.
  auto put = [&](std::int64_t offset, int gen) {
    for (int b = 3; b >= 0; --b) rows += static_cast<char>((offset >> (8 * b)) & 0xFF);
    rows += static_cast<char>(gen);
  };
  put(0, 0);  // object 0 is never filled whatever the row says
  for (int n = 1; n <= 4; ++n) put(w.rows[n].field2, 0);
  // Row 5 is the cross-reference stream itself, which is written at xrefOffset by the AddStream
  // call below.
  put(xrefOffset, 0);
  w.AddStream(5, rows, " /Type /XRef /Size 6 /W [0 4 1] /Root 1 0 R");
  w.AddStartXRef(xrefOffset);
  Opened file(w.data);
  TSmartPDFReader& r = file.reader;
  ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened);
  // The count is 5: /Size 6 minus object 0. With no type column, every row is read as in use.
  EXPECT_EQ(r.GetObjectCount(), 5);
  EXPECT_EQ(r.GetEntry(0), nullptr);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(r.GetEntry(n)->Type, 'n');
  EXPECT_EQ(r.GetTrailerDict("Root")->GetTypeName(), "Catalog");
}

TEST(SmartReader, SizesFromTheFileAreCappedByItsLength) {
  const auto started = std::chrono::steady_clock::now();
  // Each case puts a count or start of two billion into a table header, a /Size or an /Index. The
  // reader must keep the object count within the file's length and finish in bounded time.
  const std::string huge = "2000000000";
  struct Case {
    std::string name;
    std::string file;
  };
  std::vector<Case> cases;
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.AddTable("0 " + huge + "\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
    w.AddStartXRef(xref);
    cases.push_back({"subsection count", w.data});
  }
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.AddTable("0 5\n" + w.Entries(0, 5) + huge + " 1\n" + PdfWriter::Entry(9, 0, 'n'),
                                         "<< /Size 5 /Root 1 0 R >>");
    w.AddStartXRef(xref);
    cases.push_back({"subsection start", w.data});
  }
  for (const std::string& extra : {" /Size " + huge, " /Index [0 " + huge + "]", " /Index [" + huge + " 5]"}) {
    PdfWriter w = BasicDocument();
    std::string rows;
    // 2000 rows of seven bytes each, matching the 1 + 4 + 2 widths of /W, deflated into the
    // stream.
    for (int i = 0; i < 2000; ++i) rows += std::string("\x01\x00\x00\x00\x09\x00\x00", 7);
    const std::int64_t xref = w.Size();
    w.AddStream(5, DeflateString(rows), " /Type /XRef /Size 6 /W [1 4 2] /Filter /FlateDecode /Root 1 0 R" + extra);
    w.AddStartXRef(xref);
    cases.push_back({"stream" + extra, w.data});
  }
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.Size();
    // The stream is empty and every width is 0, so no row has bytes from which to bound /Size.
    w.AddStream(5, "", " /Type /XRef /Size " + huge + " /W [0 0 0] /Root 1 0 R");
    w.AddStartXRef(xref);
    cases.push_back({"zero widths", w.data});
  }
  for (const auto& c : cases) {
    Opened file(c.file);
    // The object count must not exceed the file's length in bytes.
    EXPECT_LE(file.reader.GetObjectCount(), static_cast<std::int64_t>(c.file.size())) << c.name;
    // Fetches are made only to show that they finish; their results are not checked.
    for (int n = 1; n <= 4; ++n) file.reader.GetObject(n);
  }
  // All six cases together must open and fetch within 20 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(SmartReader, LargeDictionariesAreReadWhole) {
  // /Root sits after a 5000-byte string, so it is found only if the whole dictionary is read.
  const std::string junk = " /Junk (" + std::string(5000, 'j') + ")";
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5" + junk + " /Root 1 0 R >>");
    w.AddStartXRef(xref);
    Opened file(w.data);
    ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
    ASSERT_NE(file.reader.GetTrailerDict("Root"), nullptr);
  }
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.AddXRefStream(5, w.rows, junk + " /Root 1 0 R");
    w.AddStartXRef(xref);
    Opened file(w.data);
    ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
    EXPECT_EQ(file.reader.GetEntry(4)->Field2, w.rows[4].field2);
    ASSERT_NE(file.reader.GetTrailerDict("Root"), nullptr);
  }
}

// The rows send objects 5 to 7 into object streams that contain each other or themselves. Fetching
// them must end with null rather than recursing.
TEST(SmartReader, ObjectStreamsThatNameThemselvesDoNotRecurse) {
  PdfWriter w = BasicDocument();
  std::map<int, xreftest::Row> rows = w.rows;
  rows[5] = {2, 6, 0};  // 5 lives in 6
  rows[6] = {2, 5, 0};  // and 6 in 5
  rows[7] = {2, 7, 0};  // 7 lives in itself
  const std::int64_t xref = w.AddXRefStream(8, rows, " /Root 1 0 R");
  w.AddStartXRef(xref);
  Opened file(w.data);
  ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
  for (int n : {5, 6, 7}) EXPECT_EQ(file.reader.GetObject(n), nullptr) << n;
}

TEST(SmartReader, TheCacheDropsTheOldestOfItsHundredObjects) {
  PdfWriter w;
  for (int n = 1; n <= 120; ++n) w.AddObject(n, "[" + std::to_string(n) + "]");
  const std::int64_t xref = w.AddTable("0 121\n" + w.Entries(0, 121), "<< /Size 121 >>");
  w.AddStartXRef(xref);
  Opened file(w.data);
  TSmartPDFReader& r = file.reader;
  std::vector<std::shared_ptr<TPDFObject>> first;
  // Objects 1 to 100 fill the cache exactly.
  for (int n = 1; n <= 100; ++n) first.push_back(r.GetObject(n));
  EXPECT_EQ(r.GetObject(1), first[0]);  // still cached
  // Object 1 was just fetched again, yet it is the one dropped here. Eviction follows the order of
  // loading, not of last use, so the cache now holds objects 2 to 101.
  r.GetObject(101);                      // the 101st distinct object
  EXPECT_EQ(r.GetObject(2), first[1]);
  const auto again = r.GetObject(1);     // dropped: loaded anew
  EXPECT_NE(again, first[0]);
  EXPECT_EQ(Text(again), "[1]");
  // first[0] still shares ownership of the dropped object, so it remains usable.
  EXPECT_EQ(Text(first[0]), "[1]");      // the dropped object stays valid while held
}

// Objects fetched through the cache and let go are freed once they leave it; objects held by
// a handle, kept by ReadObject or reached through a reference stay valid.
TEST(SmartReader, ObjectsLetGoAreFreedAndHeldOnesStay) {
  PdfWriter w;
  for (int n = 1; n <= 250; ++n) w.AddObject(n, "[" + std::to_string(n) + "]");
  w.AddObject(251, "<< /Ref 1 0 R >>");
  const std::int64_t xref = w.AddTable("0 252\n" + w.Entries(0, 252), "<< /Size 252 >>");
  w.AddStartXRef(xref);
  std::shared_ptr<TPDFObject> survivor;
  {
    Opened file(w.data);
    TSmartPDFReader& r = file.reader;
    // Three kinds of hold: a shared handle (2), an object kept by ReadObject (3), and object 1
    // reached through 251's reference.
    const std::shared_ptr<TPDFObject> held = r.GetObject(2);
    TPDFObject* kept = r.ReadObject(3);
    auto withRef = PDFCast<TPDFDictionary>(r.GetObject(251));
    ASSERT_NE(withRef, nullptr);
    TPDFObject* resolved = withRef->GetValue("Ref", true);
    std::vector<std::weak_ptr<TPDFObject>> fetched;
    // Fetching 1 to 250 leaves 151 to 250 in the cache. Of the older objects, only 1, 2 and 3
    // survive, because they are held elsewhere: 100 + 3 = 103.
    for (int n = 1; n <= 250; ++n) fetched.push_back(r.GetObject(n));
    // The cache's 100 plus the held, the kept and the resolved object, all older than them.
    int alive = 0;
    for (const auto& object : fetched) alive += object.expired() ? 0 : 1;
    EXPECT_EQ(alive, 103);
    // Object 4 is neither cached nor held, so it is freed.
    EXPECT_TRUE(fetched[3].expired());
    EXPECT_EQ(Text(held), "[2]");
    EXPECT_EQ(Text(kept), "[3]");
    EXPECT_EQ(Text(resolved), "[1]");
    // GetObject hands back the very object ReadObject kept, and ReadObject(1) returns the one
    // reached through the reference.
    EXPECT_EQ(r.GetObject(3).get(), kept);
    EXPECT_EQ(r.ReadObject(1), resolved);
    survivor = withRef;
  }
  // A handle outlives the reader; its references no longer resolve.
  auto dict = PDFCast<TPDFDictionary>(survivor);
  EXPECT_EQ(Text(dict), "<< /Ref 1 0 R >>");
  // Once the reader is gone, resolving the reference gives null, while the object itself still
  // prints.
  EXPECT_EQ(dict->GetValue("Ref", true), nullptr);
}

// A stream that counts its calls, to show what one object fetch costs.
class CountingStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  std::size_t Read(void* buffer, std::size_t count) override {
    // Every override adds to calls, and ReadAt also counts as a positional read. This lets the
    // test see what a fetch costs.
    ++calls;
    return MemoryStream::Read(buffer, count);
  }
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
    ++calls;
    ++positionalReads;
    return MemoryStream::ReadAt(offset, buffer, count);
  }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    ++calls;
    return MemoryStream::Seek(offset, origin);
  }
  std::int64_t GetSize() override {
    ++calls;
    return MemoryStream::GetSize();
  }
  int calls = 0;
  int positionalReads = 0;
};

TEST(SmartReader, FetchingAnObjectIsOnePositionalRead) {
  PdfWriter w = BasicDocument();
  CountingStream stream(Finish(w));
  TSmartPDFReader r(stream);
  ASSERT_EQ(r.GetStatus(), TSmartPDFReader::kStatusOpened);
  for (int n : {1, 3, 4}) {
    // Counters are reset after opening, so only the fetch itself is counted.
    stream.calls = stream.positionalReads = 0;
    EXPECT_NE(r.GetObject(n), nullptr) << n;
    // A fetch must cost one call in all, and that call must be a ReadAt, with no Seek or GetSize
    // alongside it.
    EXPECT_EQ(stream.calls, 1) << n;
    EXPECT_EQ(stream.positionalReads, 1) << n;
  }
}

// Writes each structural variant to a file and compares every entry with qpdf's.
TEST(SmartReader, EntriesEqualQpdfForWrittenFiles) {
  // Without qpdf there is nothing to compare against, so the test is skipped.
  if (!xreftest::QpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  std::vector<std::pair<std::string, std::string>> files;
  {
    PdfWriter w = BasicDocument();
    files.emplace_back("classic", Finish(w));
  }
  {
    PdfWriter w = BasicDocument();
    files.emplace_back("19-byte entries", Finish(w, true));
  }
  {
    PdfWriter w = BasicDocument();
    std::string data = Finish(w);
    data.resize(data.size() - 2);  // ends in "%%EO"
    files.emplace_back("cut inside the marker", data);
  }
  files.emplace_back("incremental update", IncrementalUpdate("<< /Size 5 /Root 1 0 R >>"));
  {
    PdfWriter w = BasicDocument();
    files.emplace_back("hybrid", HybridFile(w, false));
  }
  {
    PdfWriter w = BasicDocument();
    files.emplace_back("hybrid whose stream loops back", HybridFile(w, true));
  }
  {
    PdfWriter w = BasicDocument();
    // A table whose /Prev names itself.
    const std::int64_t xref = w.Size();
    w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R /Prev " + std::to_string(xref) + " >>");
    w.AddStartXRef(xref);
    files.emplace_back("prev loop", w.data);
  }
  // The table numbered from 1 has no oracle: qpdf refuses that file ("unable to find /Root").
  files.emplace_back("cross-reference stream", XRefStreamFile());
  for (const auto& [name, data] : files) {
    xreftest::TempPdf temp(data);
    const auto expected = xreftest::QpdfXRef(temp.Path());
    ASSERT_FALSE(expected.empty()) << name;
    Opened file(data);
    ASSERT_EQ(file.reader.GetStatus(), TSmartPDFReader::kStatusOpened) << name;
    int inUse = 0;
    // Non-free entries from 1 to the count must equal qpdf's number of entries. Each of qpdf's
    // entries must then match in type and both fields, and must be fetchable.
    for (int n = 1; n <= file.reader.GetObjectCount(); ++n) {
      const TSmartPDFXRefEntry* entry = file.reader.GetEntry(n);
      if (entry && entry->Type != 'f') ++inUse;
    }
    EXPECT_EQ(inUse, static_cast<int>(expected.size())) << name;
    for (const auto& [num, value] : expected) {
      const TSmartPDFXRefEntry* entry = file.reader.GetEntry(num);
      ASSERT_NE(entry, nullptr) << name << " object " << num;
      EXPECT_EQ(entry->Type, value.first) << name << " object " << num;
      EXPECT_EQ(entry->Field2, value.second.first) << name << " object " << num;
      EXPECT_EQ(entry->Field3, value.second.second) << name << " object " << num;
      EXPECT_NE(file.reader.GetObject(num), nullptr) << name << " object " << num;
    }
  }
}

// A reader started from an earlier reader's table reads the same file as that reader did,
// without reading the cross-reference data again; a table of another size is not used.
TEST(SmartReader, AKnownTableReadsTheFileLikeTheReaderThatMadeIt) {
  std::vector<std::pair<std::string, std::string>> files;
  {
    PdfWriter w = BasicDocument();
    // The /Encrypt entry makes IsEncrypted true, so the comparison covers that flag set.
    files.emplace_back("classic", Finish(w, false, " /Encrypt << /Filter /Standard >>"));
  }
  {
    PdfWriter w = BasicDocument();
    const std::int64_t xref = w.AddTable("1 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
    w.AddStartXRef(xref);
    files.emplace_back("table numbered from 1", w.data);
  }
  files.emplace_back("incremental update", IncrementalUpdate("<< /Size 5 /Root 1 0 R /Info 2 0 R >>"));
  {
    PdfWriter w = BasicDocument();
    files.emplace_back("hybrid", HybridFile(w, false));
  }
  files.emplace_back("cross-reference stream", XRefStreamFile());
  for (const auto& [name, data] : files) {
    Opened first(data);
    const std::shared_ptr<const TSmartPDFXRefTable>& table = first.reader.Table();
    ASSERT_NE(table, nullptr) << name;
    MemoryStream stream(data);
    // The table from the first reader is handed to a second reader on the same bytes. Every result
    // must match, and the same table object must be reused.
    TSmartPDFReader again(stream, table);
    EXPECT_EQ(again.Table(), table) << name;
    EXPECT_EQ(again.GetStatus(), first.reader.GetStatus()) << name;
    EXPECT_EQ(again.GetVersion(), first.reader.GetVersion()) << name;
    EXPECT_EQ(again.GetStartXRef(), first.reader.GetStartXRef()) << name;
    EXPECT_EQ(again.IsEncrypted(), first.reader.IsEncrypted()) << name;
    ASSERT_EQ(again.GetTrailers().size(), first.reader.GetTrailers().size()) << name;
    for (std::size_t i = 0; i < again.GetTrailers().size(); ++i)
      EXPECT_EQ(Text(again.GetTrailers()[i]), Text(first.reader.GetTrailers()[i])) << name << " trailer " << i;
    EXPECT_EQ(Text(again.GetMainTrailer()), Text(first.reader.GetMainTrailer())) << name;
    ASSERT_EQ(again.GetObjectCount(), first.reader.GetObjectCount()) << name;
    for (int n = 1; n <= again.GetObjectCount(); ++n)
      EXPECT_EQ(Text(again.GetObject(n)), Text(first.reader.GetObject(n))) << name << " object " << n;
    EXPECT_EQ(again.GetTrailerDict("Root")->GetTypeName(), "Catalog") << name;

    // The same file grown by a byte is another file: its own data is read.
    MemoryStream longer(data + "\n");
    // One extra byte makes the file a different size, so the table is not used and is built anew,
    // with the same object count.
    TSmartPDFReader other(longer, table);
    EXPECT_NE(other.Table(), table) << name;
    EXPECT_EQ(other.GetObjectCount(), first.reader.GetObjectCount()) << name;
  }
}

}  // namespace
