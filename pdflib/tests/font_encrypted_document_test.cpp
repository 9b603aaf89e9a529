/*
 * Builds a one-page PDF whose font is an embedded TrueType program with a ToUnicode map, reads
 * that font's widths, glyph outlines and Unicode texts, then has qpdf encrypt copies with RC4 and
 * with AES and checks that each copy yields the same results. ReadFont resolves objects through
 * the reader and, only when the trailer has an Encrypt entry, gives the font collection decrypt
 * and restore callbacks that swap each stream's raw bytes around a decode. The callbacks share the
 * reader, the crypt object and a map of saved raw bytes, so all of these must outlive the call to
 * SelectFont.
 */
#include <gtest/gtest.h>

#include <map>

#include "pdflib/base/ByteStream.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "support/RecordingCanvas.h"
#include "support/TrueTypeBuilder.h"
#include "xref_test_files.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;
using namespace xreftest;

namespace {

// A one-page document whose font F1 embeds a small TrueType font and has a ToUnicode map.
std::string FontDocument() {
  TrueTypeBuilder b;
  // Glyph 0 is the notdef; glyphs 1 and 2 have distinct outlines so the recorded paths show which
  // glyph a code reached.
  b.Glyphs = {SimpleGlyph({{{0, 0}, {10, 0}, {0, 10}}}), SimpleGlyph({{{100, 0}, {500, 0}, {500, 700}}}),
              SimpleGlyph({{{0, 0}, {300, 0}, {300, 300}, {0, 300}}})};
  b.Advances = {500, 600, 700};
  b.PostNames = {".notdef", "A", "B"};
  // A single segment for codes 0x41 to 0x42 with delta 1 - 0x41, so 'A' gives 0x41 + 1 - 0x41 = 1
  // and 'B' gives 2, matching the post names.
  b.Cmaps = {{3, 1, CmapFormat4({{{0x41, 0x42}, 1 - 0x41}})}};
  const std::string font = b.Build();
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfrange <41> <42> <0041> endbfrange endcmap end end";
  PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >>"
                 " /Contents 7 0 R >>");
  // The widths 610 and 720 differ from the font's own advances of 600 and 700, so the test can
  // tell which source the collection used.
  w.AddObject(4, "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [610 720]"
                 " /FontDescriptor 5 0 R /ToUnicode 8 0 R >>");
  w.AddObject(5, "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 0 500 700] /ItalicAngle 0"
                 " /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>");
  // Length1 is the byte count of the unencoded font program.
  w.AddStream(6, font, " /Length1 " + std::to_string(font.size()));
  w.AddStream(7, "BT /F1 12 Tf 10 10 Td (AB) Tj ET");
  w.AddStream(8, toUnicode);
  // The subsection covers objects 0 through 8, matching /Size 9; qpdf needs an /ID to derive the
  // encryption key.
  const std::int64_t xref = w.AddTable("0 9\n" + w.Entries(0, 9),
                                       "<< /Size 9 /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF>"
                                       " <0123456789ABCDEF0123456789ABCDEF>] >>");
  w.AddStartXRef(xref);
  return w.data;
}

// Everything ReadFont records about F1; Decrypts counts calls to the decrypt callback and stays 0
// for an unencrypted file.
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
  // Only an encrypted file gets a crypt object, and the test opens it with the user password given
  // to qpdf.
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
  // Holds each stream's encrypted bytes so the restore callback can put them back once the decode
  // is done.
  std::map<TPDFStream*, std::string> saved;
  if (crypt) {
    fonts.OnDecryptStream = [&](TPDFStream* s, TPDFIndRef* ref) {
      ++seen.Decrypts;
      saved[s] = s->RawData;
      // The per-object key comes from the reference's object and generation numbers, so the
      // callback needs the reference as well as the stream.
      s->RawData = crypt->DecryptBytes(crypt->MakeObjectKey(ref->RefObjNumber, ref->RefGenNumber), s->RawData);
    };
    fonts.OnRestoreStream = [&](TPDFStream* s, TPDFIndRef*) { s->RawData = saved[s]; };
  }
  auto value = [&](TPDFObject* o, const char* key) {
    // A non-reference resolves to null, and the object itself is then used as the dictionary.
    auto* d = PDFCast<TPDFDictionary>(fonts.OnResolveObject(o) ? fonts.OnResolveObject(o) : o);
    return d ? d->GetValue(key, false) : nullptr;
  };
  TPDFObject* pages = value(reader.GetTrailerRef("Root"), "Pages");
  // Kids may be a direct array or a reference to one; the GNU ?: form falls back to the direct
  // value.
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
    // The post table names the glyphs "A" and "B", so these lookups reach glyphs 1 and 2.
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
  // 610 comes from the PDF's Widths array, not from the font's advance of 600.
  EXPECT_EQ(expected.Widths['A'], 610);
  EXPECT_EQ(expected.GlyphA, "M 100 0 L 500 0 L 500 700 Z");
  EXPECT_EQ(expected.GlyphB, "M 0 0 L 300 0 L 300 300 L 0 300 Z");
  EXPECT_EQ(expected.Texts['A'], u"A");

  ASSERT_TRUE(QpdfAvailable());
  const TempPdf input(clear);
  // "n" makes qpdf use RC4 at 128 bits; "y" makes it use AES.
  for (const char* aes : {"n", "y"}) {
    const TempPdf output("");
    const ProgramResult run = RunProgram({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128",
                                          std::string("--use-aes=") + aes, "--", input.Path(), output.Path()});
    ASSERT_EQ(run.status, 0) << aes;
    const FontSeen seen = ReadFont(ReadFile(output.Path()));
    // At least the font file and the ToUnicode stream must have been decrypted.
    EXPECT_GE(seen.Decrypts, 2) << aes;  // the font file and the ToUnicode map
    EXPECT_EQ(seen.Widths, expected.Widths) << aes;
    EXPECT_EQ(seen.GlyphA, expected.GlyphA) << aes;
    EXPECT_EQ(seen.GlyphB, expected.GlyphB) << aes;
    EXPECT_EQ(seen.Texts, expected.Texts) << aes;
  }
}

}  // namespace
