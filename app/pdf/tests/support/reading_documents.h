#pragma once
// PDF documents for the reading tests: page k holds two paragraphs, "Pagina <k> primo
// paragrafo." and "Secondo paragrafo della pagina <k>.", in 16-point Helvetica on a page
// of 400 x 300 points unless the page's media box says otherwise.
#include <string>
#include <vector>

#include "pdflib/tests/xref_test_files.h"

namespace readingdocs {

struct TestPage {
  std::string mediaBox = "[0 0 400 300]";  // a page too tall to draw: "[0 0 400 1000000000]"
};

inline std::string FirstParagraph(int k) { return "Pagina " + std::to_string(k) + " primo paragrafo."; }
inline std::string SecondParagraph(int k) { return "Secondo paragrafo della pagina " + std::to_string(k) + "."; }

inline std::string MakeDocument(const std::vector<TestPage>& pages) {
  xreftest::PdfWriter w;
  std::string kids;
  const int count = static_cast<int>(pages.size());
  for (int k = 1; k <= count; ++k) kids += std::to_string(10 + 2 * k) + " 0 R ";
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  w.AddObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int k = 1; k <= count; ++k) {
    const std::string content =
        "BT /F1 16 Tf 30 240 Td (" + FirstParagraph(k) + ") Tj 0 -60 Td (" + SecondParagraph(k) + ") Tj ET";
    w.AddObject(10 + 2 * k, "<< /Type /Page /Parent 2 0 R /MediaBox " + pages[static_cast<std::size_t>(k - 1)].mediaBox +
                                " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(11 + 2 * k) +
                                " 0 R >>");
    w.AddStream(11 + 2 * k, content);
  }
  const int size = 12 + 2 * count;
  const std::int64_t xref = w.AddTable("0 " + std::to_string(size) + "\n" + w.Entries(0, size),
                                       "<< /Size " + std::to_string(size) + " /Root 1 0 R >>");
  w.AddStartXRef(xref);
  return w.data;
}

}  // namespace readingdocs
