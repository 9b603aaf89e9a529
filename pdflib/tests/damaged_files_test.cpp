// Damaged files through the library's two roads, which must answer alike: the direct-access
// reader (the engine library and the page tools) and the whole-file loader (the PDF window).
// Streams whose /Length is wrong read up to their "endstream"; a cross-reference generation
// that is not the object's, and RC4 encryption with a negative key length, open as they do
// elsewhere; a page that cannot be read at all gets no picture instead of a blank one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/objects/PDFObject.h"
#include "xref_test_files.h"

using namespace orvane::pdf;
using xreftest::PdfWriter;
using xreftest::TempPdf;

namespace {

const std::string kDamagedLine = "Damaged but readable";
const std::string kDamagedContent = "BT /F1 24 Tf 72 700 Td (" + kDamagedLine + ") Tj ET";

// A page showing kDamagedLine: catalog 1, pages 2, page 3 (its /Contents given), the content
// stream object 4 (its body given) and the font 5. change may alter the table rows.
std::string DamagedPage(const std::string& contentObject, const std::string& contents = "4 0 R",
                    const std::function<void(PdfWriter&)>& change = {}) {
  PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
                 " /Contents " + contents + " >>");
  w.AddObject(4, contentObject);
  w.AddObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  if (change) change(w);
  const std::int64_t xref = w.AddTable("0 6\n" + w.Entries(0, 6), "<< /Size 6 /Root 1 0 R >>");
  w.AddStartXRef(xref);
  return w.data;
}

std::string DamagedLength(const std::string& length) {
  return "<< /Length " + length + " >>\nstream\n" + kDamagedContent + "\nendstream";
}

// What each road makes of page 1 of a file.
struct RoadResult {
  bool opened = false;
  std::string text;     // plain text
  bool picture = false;  // a PNG was written
};

RoadResult DirectRoad(const std::string& path) {
  RoadResult road;
  TOndara0726 api;
  TSmartPDFLink* link = api.OpenDirectFile(path, "");
  TPDFIndRef* page = link ? api.FindDirectPage(link, 1) : nullptr;
  road.opened = page != nullptr;
  if (!page) return road;
  api.GetDirectPageText(link, page, 0, road.text);
  MemoryStream out;
  api.RenderDirectPage(link, page, 5, 36, out);
  road.picture = !out.Data().empty();
  return road;
}

RoadResult LoadedRoad(const std::string& path) {
  RoadResult road;
  TOndara0726 api;
  road.opened = api.LoadDocumentFile(path) == 1 && api.SetCurrentPage(1) == 1;
  if (!road.opened) return road;
  api.ExtractPageText(0, road.text);
  MemoryStream out;
  api.RenderPageTo(36, 1, 5, out);
  road.picture = !out.Data().empty();
  return road;
}

// The raw data of object 4 as each road reads it; "(no stream)" when it is none.
std::pair<std::string, std::string> BothRoadsContentData(const std::string& data) {
  MemoryStream stream(data);
  TSmartPDFReader reader(stream);
  const auto* direct = PDFCast<TPDFStream>(reader.GetObject(4).get());
  TPDFDocument document;
  MemoryStream whole(data);
  const bool loaded = document.LoadFromFileStream(whole);
  const auto* inMemory = loaded ? PDFCast<TPDFStream>(document.LookupIndObj(4)) : nullptr;
  return {direct ? direct->RawData : "(no stream)", inMemory ? inMemory->RawData : "(no stream)"};
}

TEST(DamagedFiles, WrongStreamLengthsReadUpToEndstreamOnBothRoads) {
  const struct {
    const char* name;
    std::string object;
    std::string data;  // the stream data both roads must read
  } cases[] = {
      {"negative", DamagedLength("-5"), kDamagedContent},
      {"beyond the file", DamagedLength("99999999"), kDamagedContent},
      {"beyond any integer", DamagedLength("99999999999999999999999"), kDamagedContent},
      {"a reference to itself", DamagedLength("4 0 R"), kDamagedContent},
      {"missing", "<< >>\nstream\n" + kDamagedContent + "\nendstream", kDamagedContent},
      {"past endstream inside the object", DamagedLength(std::to_string(kDamagedContent.size() + 12)), kDamagedContent},
      {"ending with CR LF", "<< /Length -1 >>\nstream\r\n" + kDamagedContent + "\r\nendstream", kDamagedContent},
      // Without "endstream" the stated length is all there is to go by.
      {"no endstream", "<< /Length " + std::to_string(kDamagedContent.size()) + " >>\nstream\n" + kDamagedContent + "\n",
       kDamagedContent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = DamagedPage(c.object);
    const auto [direct, loaded] = BothRoadsContentData(file);
    EXPECT_EQ(direct, c.data);
    EXPECT_EQ(loaded, c.data);
    const TempPdf temp(file);
    for (const RoadResult& road : {DirectRoad(temp.Path()), LoadedRoad(temp.Path())}) {
      EXPECT_TRUE(road.opened);
      EXPECT_NE(road.text.find(kDamagedLine), std::string::npos) << road.text;
      EXPECT_TRUE(road.picture);
    }
  }
}

TEST(DamagedFiles, StreamsWithoutEndstreamOrLengthAreNoStreams) {
  const struct {
    const char* name;
    std::string object;
  } cases[] = {
      {"no endstream, negative length", "<< /Length -1 >>\nstream\n" + kDamagedContent + "\n"},
      {"no endstream, length beyond the object", "<< /Length 5000 >>\nstream\n" + kDamagedContent + "\n"},
      {"no line end after the keyword", "<< /Length 3 >>\nstreamXabc\nendstream"},
      // The object's text runs on into what the table does not list; a stream there is not its own.
      {"another object's stream after the dictionary",
       "<< /Length -1 >>\nendobj\n9 0 obj\n<< >>\nstream\n" + kDamagedContent + "\nendstream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [direct, loaded] = BothRoadsContentData(DamagedPage(c.object));
    EXPECT_EQ(direct, "(no stream)");
    EXPECT_EQ(loaded, "(no stream)");
  }
}

TEST(DamagedFiles, BothRoadsOpenTheSameDamagedFiles) {
  // A table entry whose generation is not the one the object and its references carry.
  const std::string readable = DamagedLength(std::to_string(kDamagedContent.size()));
  const std::string generation = DamagedPage(readable, "4 0 R", [](PdfWriter& w) {
    w.rows[3].field3 = 99999;
    w.rows[4].field3 = 7;
  });
  // RC4 with a 128-bit key under the empty user password, whose /Length reads -128: taken as
  // the longest key, as poppler takes it, it opens without a password.
  std::string rc4 = xreftest::ReadFile(xreftest::FixtureFolder() / "owner_only.pdf");
  const std::string length = "/Length 128 /O";
  ASSERT_NE(rc4.find(length), std::string::npos);
  rc4.replace(rc4.find(length), length.size(), "/Length -128/O");
  for (const auto& [name, file] : {std::pair{"generation", generation}, std::pair{"rc4", rc4}}) {
    SCOPED_TRACE(name);
    const TempPdf temp(file);
    const RoadResult direct = DirectRoad(temp.Path());
    const RoadResult loaded = LoadedRoad(temp.Path());
    EXPECT_TRUE(direct.opened);
    EXPECT_TRUE(loaded.opened);
    EXPECT_EQ(direct.text, loaded.text);
    EXPECT_FALSE(direct.text.empty());
    EXPECT_TRUE(direct.picture);
    EXPECT_TRUE(loaded.picture);
  }
}

TEST(DamagedFiles, PagesThatCannotBeReadGetNoPicture) {
  const std::string deepArrays = std::string(100000, '[') + "4 0 R" + std::string(100000, ']');
  std::string deepDictionaries;
  for (int i = 0; i < 100000; ++i) deepDictionaries += "<< /A ";
  deepDictionaries += "1";
  for (int i = 0; i < 100000; ++i) deepDictionaries += " >>";
  const std::string readable = DamagedLength(std::to_string(kDamagedContent.size()));
  const struct {
    const char* name;
    std::string file;
    bool picture;
  } cases[] = {
      {"content reference nested 100,000 deep", DamagedPage(readable, deepArrays), false},
      {"content parameters nested 100,000 deep",
       DamagedPage("<< /Length 10 /DecodeParms " + deepDictionaries + " >>\nstream\n" + kDamagedContent +
                   "\nendstream"),
       false},
      {"content that is no stream", DamagedPage("<< /Length 10 >>"), false},
      {"content missing", DamagedPage(readable, "9 0 R"), false},
      {"no stream in the content array", DamagedPage(readable, "[9 0 R 5 0 R]"), false},
      // Pages that are empty on purpose still draw.
      {"no content", DamagedPage(readable, "null"), true},
      {"an empty content array", DamagedPage(readable, "[]"), true},
      {"one readable stream of two", DamagedPage(readable, "[9 0 R 4 0 R]"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempPdf temp(c.file);
    const RoadResult direct = DirectRoad(temp.Path());
    const RoadResult loaded = LoadedRoad(temp.Path());
    EXPECT_EQ(direct.picture, c.picture);
    EXPECT_EQ(loaded.picture, c.picture);
  }
}

}  // namespace
