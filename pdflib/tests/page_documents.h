#pragma once
// Test documents whose pages tell themselves apart: page k shows "Page k" in Helvetica and a
// blue bar k * 40 points wide on a 300 x 200 page (the size inherited from /Pages).
#include <filesystem>
#include <string>

#include "xref_test_files.h"

namespace pagedocs {

inline std::string MakeNumberedPages(int pageCount, bool fontPerPage = false) {
  xreftest::PdfWriter w;
  std::string kids;
  for (int k = 1; k <= pageCount; ++k) kids += std::to_string(10 + 2 * k) + " 0 R ";
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) +
                     " /MediaBox [0 0 300 200] >>");
  w.AddObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int ownFonts = 12 + 2 * pageCount;  // page k's own font is object ownFonts + k
  for (int k = 1; k <= pageCount; ++k) {
    std::string content = "0 0 1 rg 10 10 " + std::to_string(40 * k) + " 30 re f BT /F1 20 Tf 50 120 Td (Page " +
                          std::to_string(k) + ") Tj ET";
    std::string fonts = "/F1 3 0 R";
    if (fontPerPage) {
      content += " BT /F2 20 Tf 50 60 Td (own) Tj ET";
      fonts += " /F2 " + std::to_string(ownFonts + k) + " 0 R";
      w.AddObject(ownFonts + k, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    }
    w.AddObject(10 + 2 * k, "<< /Type /Page /Parent 2 0 R /Resources << /Font << " + fonts + " >> >> /Contents " +
                                std::to_string(11 + 2 * k) + " 0 R >>");
    w.AddStream(11 + 2 * k, content);
  }
  const int size = fontPerPage ? ownFonts + pageCount + 1 : 12 + 2 * pageCount;
  const std::int64_t xref = w.AddTable("0 " + std::to_string(size) + "\n" + w.Entries(0, size),
                                       "<< /Size " + std::to_string(size) + " /Root 1 0 R >>");
  w.AddStartXRef(xref);
  return w.data;
}

// Two pages that show "aaa" in a Type 3 font whose one glyph is a square, page k at size
// 20 * k, and "Page k" in Times-Roman. With bitmapGlyph the font has a second glyph "b", a
// bitmap glyph as TeX writes them (its procedure only draws an inline stencil), and page 1
// shows "aa", page 2 "abab".
inline std::string MakeType3Pages(bool bitmapGlyph = false) {
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [10 0 R 12 0 R] /Count 2 /MediaBox [0 0 300 200] >>");
  w.AddObject(3, std::string("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] ") +
                     (bitmapGlyph ? "/CharProcs 7 0 R /Encoding << /Type /Encoding /Differences [97 /box /ring] >> "
                                    "/FirstChar 97 /LastChar 98 /Widths [1000 1000]"
                                  : "/CharProcs << /box 5 0 R >> /Encoding << /Type /Encoding /Differences [97 /box] >> "
                                    "/FirstChar 97 /LastChar 97 /Widths [1000]") +
                     " /Resources << >> >>");
  w.AddObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  w.AddStream(5, "1000 0 0 0 1000 1000 d1 100 100 800 800 re f");
  if (bitmapGlyph) {
    w.AddStream(6, "1000 0 0 0 1000 1000 d1 q 800 0 0 800 100 100 cm BI /W 8 /H 8 /IM true /BPC 1 /D [1 0] ID " +
                       std::string("\x3C\x42\x81\x99\x99\x81\x42\x3C") + " EI Q");
    w.AddObject(7, "<< /box 5 0 R /ring 6 0 R >>");
  }
  for (int k = 1; k <= 2; ++k) {
    const std::string shown = !bitmapGlyph ? "aaa" : k == 1 ? "aa" : "abab";
    w.AddObject(8 + 2 * k, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                           "/Contents " + std::to_string(9 + 2 * k) + " 0 R >>");
    w.AddStream(9 + 2 * k, "BT /F1 " + std::to_string(20 * k) + " Tf 20 20 Td (" + shown + ") Tj /F2 30 Tf 0 80 Td (Page " +
                               std::to_string(k) + ") Tj ET");
  }
  w.AddStartXRef(w.AddTable("0 14\n" + w.Entries(0, 14), "<< /Size 14 /Root 1 0 R >>"));
  return w.data;
}

// A numbered-pages document and its copies encrypted by qpdf: RC4 128-bit, AES 128-bit and
// AES 256-bit with user password "user" and owner password "owner", and AES 128-bit with the
// owner password only. The copies are removed with the object.
struct Documents {
  xreftest::TempPdf plain;
  std::string folder;
  std::string rc4, aes128, aes256, ownerOnly;
  bool encrypted = false;  // false when qpdf could not write the copies

  explicit Documents(int pageCount) : plain(MakeNumberedPages(pageCount)) {
    char name[] = "/tmp/orvane-pages-XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    rc4 = folder + "/rc4.pdf";
    aes128 = folder + "/aes128.pdf";
    aes256 = folder + "/aes256.pdf";
    ownerOnly = folder + "/owner-only.pdf";
    const std::string& in = plain.Path();
    using xreftest::RunProgram;
    encrypted =
        RunProgram({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--", in, rc4})
                .status == 0 &&
        RunProgram({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", in, aes128}).status == 0 &&
        RunProgram({"qpdf", "--encrypt", "user", "owner", "256", "--", in, aes256}).status == 0 &&
        RunProgram({"qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", in, ownerOnly}).status == 0;
  }
  ~Documents() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;
};

}  // namespace pagedocs
