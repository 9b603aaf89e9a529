#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdflib/base/ByteStream.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "support/RecordingCanvas.h"
#include "support/TrueTypeBuilder.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

// A one-page document whose font F1 embeds a small TrueType font and has a ToUnicode map.
std::string FontDocument() {
  TrueTypeBuilder b;
  b.Glyphs = {SimpleGlyph({{{0, 0}, {10, 0}, {0, 10}}}), SimpleGlyph({{{100, 0}, {500, 0}, {500, 700}}}),
              SimpleGlyph({{{0, 0}, {300, 0}, {300, 300}, {0, 300}}})};
  b.Advances = {500, 600, 700};
  b.PostNames = {".notdef", "A", "B"};
  b.Cmaps = {{3, 1, CmapFormat4({{{0x41, 0x42}, 1 - 0x41}})}};
  const std::string font = b.Build();
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfrange <41> <42> <0041> endbfrange endcmap end end";
  const std::string content = "BT /F1 12 Tf 10 10 Td (AB) Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> /Contents 7 0 R >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [610 720]"
      " /FontDescriptor 5 0 R /ToUnicode 8 0 R >>",
      "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 0 500 700] /ItalicAngle 0 /Ascent 800"
      " /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
      "<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) + " >>\nstream\n" +
          font + "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>\n"
         "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct FontSeen {
  std::array<double, 256> Widths{};
  std::string GlyphA, GlyphB;
  TPDFCharsetWide Texts;
  int Decrypts = 0;
};

// Opens the document the way the document layer does: objects from the reader, streams of an
// encrypted file decrypted around every decode; then selects the page's font F1.
FontSeen ReadFont(const std::string& pdf) {
  FontSeen seen;
  MemoryStream stream(pdf);
  TSmartPDFReader reader(stream);
  EXPECT_EQ(reader.GetStatus(), TSmartPDFReader::kStatusOpened);
  std::unique_ptr<TSmartPDFCrypt> crypt;
  if (TPDFDictionary* encrypt = reader.GetTrailerDict("Encrypt")) {
    crypt = std::make_unique<TSmartPDFCrypt>(ReadStandardEncryption(encrypt), FirstDocumentID(reader.GetMainTrailer()), 1);
    crypt->SetPassword("user");
    EXPECT_TRUE(crypt->PasswordAccepted());
  }
  TPDFFontCollection fonts;
  fonts.CreateRasterizers = true;
  fonts.OnResolveObject = [&](TPDFObject* r) -> TPDFObject* {
    auto* ref = PDFCast<TPDFIndRef>(r);
    return ref ? reader.ReadObject(ref->RefObjNumber) : nullptr;
  };
  std::map<TPDFStream*, std::string> saved;
  if (crypt) {
    fonts.OnDecryptStream = [&](TPDFStream* s, TPDFIndRef* ref) {
      ++seen.Decrypts;
      saved[s] = s->RawData;
      s->RawData = crypt->DecryptBytes(crypt->MakeObjectKey(ref->RefObjNumber, ref->RefGenNumber), s->RawData);
    };
    fonts.OnRestoreStream = [&](TPDFStream* s, TPDFIndRef*) { s->RawData = saved[s]; };
  }
  auto value = [&](TPDFObject* o, const char* key) {
    auto* d = PDFCast<TPDFDictionary>(fonts.OnResolveObject(o) ? fonts.OnResolveObject(o) : o);
    return d ? d->GetValue(key, false) : nullptr;
  };
  TPDFObject* pages = value(reader.GetTrailerRef("Root"), "Pages");
  auto* kids = PDFCast<TPDFArray>(fonts.OnResolveObject(value(pages, "Kids")) ?: value(pages, "Kids"));
  if (!kids) {
    ADD_FAILURE() << "no page";
    return seen;
  }
  TPDFObject* resources = value(kids->GetItem(0), "Resources");
  auto* fontRef = PDFCast<TPDFIndRef>(value(value(resources, "Font"), "F1"));
  if (!fontRef) {
    ADD_FAILURE() << "no font reference";
    return seen;
  }
  fonts.SelectFont(fontRef);
  const TPDFFontCollectionData& f = *fonts.CurrentFont;
  seen.Widths = f.Widths;
  seen.Texts = f.UnicodeTexts;
  RecordingCanvas a, b;
  if (f.Rasterizer) {
    f.Rasterizer->DrawGlyph(a, kIdentityMatrix, f.GlyphNames['A'], 0, 0);
    f.Rasterizer->DrawGlyph(b, kIdentityMatrix, f.GlyphNames['B'], 0, 0);
  }
  seen.GlyphA = a.Text();
  seen.GlyphB = b.Text();
  return seen;
}

TEST(FontEncryptedDocument, EncryptedCopiesGiveTheSameFont) {
  const std::string clear = FontDocument();
  const FontSeen expected = ReadFont(clear);
  EXPECT_EQ(expected.Widths['A'], 610);
  EXPECT_EQ(expected.GlyphA, "M 100 0 L 500 0 L 500 700 Z");
  EXPECT_EQ(expected.GlyphB, "M 0 0 L 300 0 L 300 300 L 0 300 Z");
  EXPECT_EQ(expected.Texts['A'], u"A");

  const auto dir = std::filesystem::temp_directory_path() / ("orvane_font_crypt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Removed also when an assertion ends the test early.
  struct Cleanup {
    std::filesystem::path Dir;
    ~Cleanup() { std::filesystem::remove_all(Dir); }
  } cleanup{dir};
  std::ofstream(dir / "clear.pdf", std::ios::binary) << clear;
  for (const char* aes : {"n", "y"}) {
    const auto out = dir / (std::string("crypt-") + aes + ".pdf");
    const std::string command = "qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=" + std::string(aes) + " -- " +
                                (dir / "clear.pdf").string() + " " + out.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const FontSeen seen = ReadFont(ReadFile(out));
    EXPECT_GE(seen.Decrypts, 2) << aes;  // the font file and the ToUnicode map
    EXPECT_EQ(seen.Widths, expected.Widths) << aes;
    EXPECT_EQ(seen.GlyphA, expected.GlyphA) << aes;
    EXPECT_EQ(seen.GlyphB, expected.GlyphB) << aes;
    EXPECT_EQ(seen.Texts, expected.Texts) << aes;
  }
}

}  // namespace
