/*
 * Checks the page renderer and the command-line tool built beside the tests. The in-process cases
 * build a page dictionary in a TPDFStructure pool, hand it to a fresh TPDFRenderer with a
 * resolution, call RenderPage, then read the bitmap size, the base matrix or single pixels. The
 * tool cases write PDF files to the temp folder and run the tool as a child process. They compare
 * its PNG sizes and word files with pdftoppm, pdftotext, ghostscript and qpdf output, and skip
 * when pdftoppm, pdftotext or ghostscript cannot be run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>
#include <string>

#include "pdflib/canvas/Matrix.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/objects/PDFStructure.h"
#include "render_test_support.h"

using namespace orvane::pdf;

namespace {

// A page dictionary (with an optional parent) in pool.
TPDFDictionary* Page(TPDFStructure& pool, const std::string& entries, const std::string& parentEntries = "") {
  // The page is parsed from text on each call, so every case gets its own dictionary in the pool.
  // The parent is a direct /Pages dictionary set under /Parent, and the cases below show boxes and
  // /Rotate being inherited from it.
  auto* page = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Type /Page " + entries + " >>"));
  if (!parentEntries.empty())
    page->SetValue("Parent", pool.StrToObject("<< /Type /Pages " + parentEntries + " >>"));
  return page;
}

// The defaulted == compares w and h, so EXPECT_EQ can check a whole picture size in one step.
struct Size {
  int w, h;
  bool operator==(const Size&) const = default;
};

// Sets the two inputs that RenderPage reads here, renders, and answers the bitmap's size. Callers
// that need the matrices or pixels read them from r afterwards.
Size Render(TPDFRenderer& r, TPDFDictionary* page, double dpi) {
  r.PageDictionary = page;
  r.Resolution = dpi;
  r.RenderPage();
  return {r.Bitmap.Width(), r.Bitmap.Height()};
}

// The tool is built into the test program's own folder.
std::string ToolPath() {
  // Found through the /proc/self/exe link, so the path does not depend on the folder the tests
  // start in. This needs Linux's /proc.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvane-pdf-render").string();
}

}  // namespace

TEST(Renderer, PictureSizesFromBoxRotationAndResolution) {
  const struct {
    const char* page;
    const char* parent;
    double dpi;
    Size want;
  } cases[] = {
      {"/MediaBox [0 0 612 792]", "", 100, {850, 1100}},   // 612 × 100/72 = 850 exactly
      {"/MediaBox [0 0 612 792]", "", 96, {816, 1056}},
      {"/MediaBox [0 0 612 792]", "", 72, {612, 792}},
      {"/MediaBox [0 0 100.3 10]", "", 72, {101, 10}},    // 100.3 rounds short: one more pixel
      {"/MediaBox [0 0 612 792]", "", 0, {9, 11}},        // 0 dpi renders at 1
      {"/MediaBox [0 0 612 792]", "", -5, {9, 11}},
      {"/MediaBox [612 792 0 0]", "", 72, {612, 792}},
      {"/MediaBox [0 0 0 50]", "", 72, {1, 50}},          // zero width: one point
      {"/MediaBox [0 0 612 792] /Rotate 90", "", 72, {792, 612}},
      {"/MediaBox [0 0 612 792] /Rotate -90", "", 72, {792, 612}},
      {"/MediaBox [0 0 612 792] /Rotate 45", "", 72, {612, 792}},
      {"/MediaBox [0 0 612 792] /Rotate 450", "", 72, {792, 612}},
      {"/MediaBox [0 0 612 792] /CropBox [10 10 110 60]", "", 72, {100, 50}},
      {"/MediaBox [0 0 612 792]", "/CropBox [0 0 200 100] /Rotate 270", 72, {100, 200}},
      {"", "/MediaBox [0 0 300 400]", 72, {300, 400}},
      {"/MediaBox [0 0 300 /x 2]", "", 72, {612, 792}},   // unusable box: the default
      {"/MediaBox [0 0 300 400] /CropBox [1 2 3]", "", 72, {300, 400}},
      {"/MediaBox []", "/MediaBox [0 0 50 60]", 72, {50, 60}},  // empty: inherited
  };
  // A picture side is the box side × dpi / 72, rounded up: 792 × 96 / 72 = 1056, and 100.3 at 72
  // dpi gives 101. A dpi of 0 or less gives 612 / 72 = 8.5 → 9, and 11. A /Rotate of 90, -90, 270
  // or 450 swaps the sides, while 45 changes nothing. The parent's 200 × 100 CropBox under /Rotate
  // 270 gives 100 × 200.
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFRenderer r(nullptr);
    EXPECT_EQ(Render(r, Page(pool, c.page, c.parent), c.dpi), c.want) << c.page << " | " << c.parent << " @" << c.dpi;
    // Every case must leave the corner pixel white, even with no content stream, so the bitmap is
    // filled before anything is drawn.
    EXPECT_EQ(r.Bitmap.PixelColor(0, 0), 0xFFFFFFu);  // filled white
  }
}

TEST(Renderer, BaseMatrixMapsTheBoxOntoThePicture) {
  const struct {
    const char* page;
    double x, y;    // a point of the page box
    double px, py;  // its pixel
  } cases[] = {
      {"/MediaBox [0 0 612 792]", 0, 0, 0, 792},
      {"/MediaBox [0 0 612 792]", 612, 792, 612, 0},
      {"/MediaBox [100 200 712 992]", 100, 200, 0, 792},
      // Turned a quarter: the page's bottom edge is the picture's left edge.
      {"/MediaBox [0 0 612 792] /Rotate 90", 0, 0, 0, 0},
      {"/MediaBox [0 0 612 792] /Rotate 90", 612, 0, 0, 612},
      {"/MediaBox [0 0 612 792] /Rotate 180", 0, 0, 612, 0},
      {"/MediaBox [0 0 612 792] /Rotate 270", 0, 0, 792, 612},
      {"/MediaBox [0 0 612 792] /Rotate -90", 0, 0, 792, 612},
  };
  // At 72 dpi one point is one pixel, so the expected pixels are box coordinates with y flipped
  // (page y 0 lands on row 792). The box's lower-left corner, such as (100, 200), moves to the
  // origin.
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFRenderer r(nullptr);
    Render(r, Page(pool, c.page), 72);
    double px, py;
    TransformPoint(r.BaseMatrix, c.x, c.y, px, py);
    EXPECT_NEAR(px, c.px, 1e-9) << c.page << " (" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(py, c.py, 1e-9) << c.page << " (" << c.x << ", " << c.y << ")";
    // With no content drawn, the current matrix must still equal the base matrix after RenderPage.
    EXPECT_EQ(r.BaseMatrix, r.CTM);
  }
}

// A page whose height is not a whole number of pixels has its top edge on the picture's top
// edge, as other renderers place it; the spare part of a pixel is left at the bottom.
TEST(Renderer, PagesWithAPartPixelHeightHangFromTheTopEdge) {
  const struct {
    const char* page;
    double dpi;
    double x, y;    // a point of the page box
    double px, py;  // its pixel
  } cases[] = {
      // A4 at 100 dpi: 1169.4 pixels high on a picture of 1170.
      {"/MediaBox [0 0 595 842]", 100, 0, 842, 0, 0},
      {"/MediaBox [0 0 595 842]", 100, 0, 0, 0, 842 * 100 / 72.0},
      {"/MediaBox [0 0 595 842]", 96, 595, 842, 595 * 96 / 72.0, 0},
      {"/MediaBox [0 0 612 792]", 100, 0, 792, 0, 0},
      // Turned a quarter: the page's left edge is the picture's top edge.
      {"/MediaBox [0 0 100.3 50] /Rotate 90", 72, 0, 0, 0, 0},
      {"/MediaBox [0 0 100.3 50] /Rotate 90", 72, 100.3, 0, 0, 100.3},
  };
  // A4 at 100 dpi is 842 × 100 / 72 = 1169.44 pixels high and the picture gets 1170 rows. Page top
  // y = 842 maps to row 0 and the page bottom to 1169.44, so the spare 0.56 of a row lies below
  // the page.
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFRenderer r(nullptr);
    Render(r, Page(pool, c.page), c.dpi);
    double px, py;
    TransformPoint(r.BaseMatrix, c.x, c.y, px, py);
    EXPECT_NEAR(px, c.px, 1e-9) << c.page << " @" << c.dpi << " (" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(py, c.py, 1e-9) << c.page << " @" << c.dpi << " (" << c.x << ", " << c.y << ")";
  }
  // A band across the top inch of an A4 page fills the first 100 rows at 100 dpi exactly.
  TPDFStructure pool;
  TPDFRenderer r(nullptr);
  auto* page = Page(pool, "/MediaBox [0 0 595 842]");
  // The band runs from y = 770 to 842, which is 72 points, exactly 100 rows at 100 dpi: rows 0 to
  // 99 are black and row 100 is white.
  std::string content = "0 g 0 770 595 72 re f";
  auto* stream = pool.NewStreamFromDict(content, PDFCast<TPDFDictionary>(pool.StrToObject("<< >>")));
  page->SetValue("Contents", stream);
  Render(r, page, 100);
  // Checked first, so the pixel reads below index a picture of known height.
  ASSERT_EQ(r.Bitmap.Height(), 1170);
  for (int y : {0, 1, 50, 99}) EXPECT_EQ(r.Bitmap.PixelColor(300, y), 0u) << "row " << y;
  EXPECT_EQ(r.Bitmap.PixelColor(300, 100), 0xFFFFFFu);
}

// An Impress slide, 793.7 × 446.5 points, ends inside its picture's last column and row. A clip
// or a picture that reaches the page's edge, or stops a hair short of it, fills them; painting
// clipped well short of the edge leaves them white.
TEST(Renderer, ClipsAndPicturesReachingThePageEdgeFillItsLastPixels) {
  const struct {
    const char* content;
    bool filled;
  } cases[] = {
      {"q 0 0.028 793.672 446.428 re W* n 1 0 0 rg -10 -10 900 500 re f Q", true},
      {"q 0 0 793.7 446.5 re W n 1 0 0 rg -10 -10 900 500 re f Q", true},
      {"q 793.701 0 0 446.472 0 0.028 cm BI /W 1 /H 1 /BPC 8 /CS /RGB /F /AHx ID FF0000> EI Q", true},
      {"q 0 1 792 446.5 re W n 1 0 0 rg -10 -10 900 500 re f Q", false},
  };
  // Each content runs at four resolutions, because where the page edge falls inside the last
  // column and row changes with the dpi.
  for (const auto& c : cases) {
    for (const double dpi : {72.0, 96.0, 100.0, 150.0}) {
      TPDFStructure pool;
      TPDFRenderer r(nullptr);
      r.GDIPlusSettings.Enabled = 1;
      auto* page = Page(pool, "/MediaBox [0 0 793.7 446.5]");
      const std::string content = c.content;
      page->SetValue("Contents", pool.NewStreamFromDict(content, PDFCast<TPDFDictionary>(pool.StrToObject("<< >>"))));
      Render(r, page, dpi);
      const int w = r.Bitmap.Width(), h = r.Bitmap.Height();
      // At 96 dpi the width is 793.7 × 96 / 72 = 1058.27, rounded up to 1059 columns. The last
      // column is only partly covered by the page.
      ASSERT_EQ(w, static_cast<int>(std::ceil(793.7 * dpi / 72)));
      // Red (1 0 0 rg) reads back as 0x0000FF, with red in the low byte. The centre pixel must be
      // red in every case, so only the edge pixels tell the cases apart.
      const std::uint32_t want = c.filled ? 0x0000FFu : 0xFFFFFFu;
      EXPECT_EQ(r.Bitmap.PixelColor(w / 2, h / 2), 0x0000FFu) << c.content << " @" << dpi;
      // The fourth case's clip ends at x = 792 and starts at y = 1, so its last column and bottom
      // row stay white. The first three must paint them red.
      EXPECT_EQ(r.Bitmap.PixelColor(w - 1, h / 2), want) << c.content << " @" << dpi << ": last column";
      EXPECT_EQ(r.Bitmap.PixelColor(w / 2, h - 1), want) << c.content << " @" << dpi << ": last row";
    }
  }
}

TEST(Renderer, TooLargePagesAndRefusedKindsRaise) {
  TPDFStructure pool;
  const struct {
    const char* page;
    double dpi;
  } large[] = {{"/MediaBox [0 0 10000000 10000000]", 72},
               {"/MediaBox [0 0 32768 10]", 72},
               {"/MediaBox [0 0 20000 20000]", 72},  // each side fits, the area does not
               {"/MediaBox [0 0 612 792]", 1e300}};
  // Each box or resolution here must make RenderPage throw EPDFRenderError and leave no bitmap
  // behind.
  for (const auto& c : large) {
    TPDFRenderer r(nullptr);
    r.PageDictionary = Page(pool, c.page);
    r.Resolution = c.dpi;
    EXPECT_THROW(r.RenderPage(), EPDFRenderError) << c.page;
    EXPECT_TRUE(r.Bitmap.Empty());
  }
  // These OutputKind values must throw. The values in the next loop must render without error and
  // leave the bitmap empty.
  for (std::uint8_t kind : {4, 6, 8, 9}) {
    TPDFRenderer r(nullptr);
    r.PageDictionary = Page(pool, "/MediaBox [0 0 10 10]");
    r.OutputKind = kind;
    EXPECT_THROW(r.RenderPage(), EPDFRenderError) << int(kind);
  }
  for (std::uint8_t kind : {1, 2, 3, 7}) {
    TPDFRenderer r(nullptr);
    r.PageDictionary = Page(pool, "/MediaBox [0 0 10 10]");
    r.OutputKind = kind;
    r.RenderPage();
    EXPECT_TRUE(r.Bitmap.Empty()) << int(kind);
  }
}

TEST(Renderer, NonFiniteBoxNumbersMakeTheBoxUnusable) {
  TPDFStructure pool;
  // The boxes are built from numeric objects because NaN and infinities can't be written in PDF
  // syntax. A box holding any non-finite number is dropped, which leaves the letter default of 612
  // × 792.
  auto* page = Page(pool, "");
  page->SetValue("MediaBox", pool.NewArrayOf({pool.NewNumeric(0), pool.NewNumeric(0), pool.NewNumeric(NAN),
                                              pool.NewNumeric(100)}));
  page->SetValue("CropBox", pool.NewArrayOf({pool.NewNumeric(0), pool.NewNumeric(-INFINITY), pool.NewNumeric(10),
                                             pool.NewNumeric(100)}));
  TPDFRenderer r(nullptr);
  EXPECT_EQ(Render(r, page, 72), (Size{612, 792}));
}

TEST(Renderer, ParentChainsThatLoopEnd) {
  TPDFStructure pool;
  auto* page = Page(pool, "");
  // The parent names the page as its own parent. Walking up for inherited entries must still stop,
  // and with no box anywhere the default 612 × 792 results.
  auto* parent = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Type /Pages >>"));
  page->SetValue("Parent", parent);
  parent->SetValue("Parent", page);
  TPDFRenderer r(nullptr);
  EXPECT_EQ(Render(r, page, 72), (Size{612, 792}));
}

TEST(Renderer, TextModeKeepsPointsAndClearsTheCollector) {
  TPDFStructure pool;
  TPDFRenderer r(nullptr);
  // A leftover block is put into the renderer's own collector first, so the test can see
  // RenderPage empty it.
  r.TextFunnel().AddText({1, 0, 0, 1, 0, 0}, u"old", {}, 10, 10, 0, 0, 10, "F", "#000000");
  r.OutputKind = TPDFRenderer::kText;
  r.PageDictionary = Page(pool, "/MediaBox [0 0 612.4 791.6] /Rotate 90");
  r.Resolution = 300;
  // In text mode RenderPage replaces the requested 300 dpi with 72 and keeps both matrices at
  // identity, so text positions stay in points. It draws no bitmap.
  r.RenderPage();
  EXPECT_TRUE(r.TextFunnel().Blocks.empty());
  EXPECT_EQ(r.Resolution, 72);
  EXPECT_EQ(r.CTM, kIdentityMatrix);
  EXPECT_EQ(r.BaseMatrix, kIdentityMatrix);
  // The output size comes from the unrotated box: 612.4 gives 613 and 791.6 gives 793. /Rotate 90
  // does not swap them.
  EXPECT_EQ(r.OutputWidth, 613);
  EXPECT_EQ(r.OutputHeight, 793);
  EXPECT_TRUE(r.Bitmap.Empty());
  TPDFTextFunnel mine;
  // SetTextFunnel points the renderer at a caller's collector, and TextFunnel() then answers that
  // one.
  r.SetTextFunnel(&mine);
  EXPECT_EQ(&r.TextFunnel(), &mine);
}

// The command-line renderer against pdftoppm -cropbox: the same picture sizes.
TEST(Renderer, ToolPictureSizesMatchAReferenceRenderer) {
  const struct {
    const char* page;
    const char* pages;
    int dpi;
  } cases[] = {
      {"/MediaBox [0 0 612 792]", "", 300},
      {"/MediaBox [0 0 612 792]", "", 97},
      {"/MediaBox [0 0 595.3 841.9]", "", 150},
      {"/MediaBox [0 0 612 792] /CropBox [36 36 400.5 500.25]", "", 72},
      {"/MediaBox [0 0 612 792] /Rotate 90", "", 100},
      {"/MediaBox [0 0 612 792] /Rotate -90", "", 110},
      {"/MediaBox [0 0 612 792] /CropBox [10 20 300 400] /Rotate 180", "", 96},
      {"/CropBox [0 0 300 200]", "/MediaBox [0 0 612 792] /Rotate 270", 72},
  };
  int checked = 0;
  for (const auto& c : cases) {
    // Every case writes the same temp file, overwriting the previous one.
    const std::string pdf =
        rendertest::WriteTemp("renderer_size.pdf", rendertest::OnePagePdf(c.page, "", c.pages));
    const auto reference = rendertest::Pdftoppm(pdf, c.dpi, {"-cropbox"});
    // GTEST_SKIP leaves the whole test, so a missing pdftoppm stops it at the first case.
    if (reference.width == 0) GTEST_SKIP() << "pdftoppm is not available";
    const std::string png = pdf + ".png";
    // The tool takes the file, the page, the dpi and the output PNG, in that order.
    ASSERT_EQ(rendertest::Run({ToolPath(), pdf, "1", std::to_string(c.dpi), png}), 0) << c.page;
    const auto [w, h] = rendertest::PngSize(rendertest::ReadFile(png));
    EXPECT_EQ(w, reference.width) << c.page << " | " << c.pages << " @" << c.dpi;
    EXPECT_EQ(h, reference.height) << c.page << " | " << c.pages << " @" << c.dpi;
    ++checked;
  }
  // Proves that every case reached the comparison.
  EXPECT_EQ(checked, static_cast<int>(std::size(cases)));
}

TEST(Renderer, ToolFailsCleanly) {
  const std::string good = rendertest::WriteTemp("renderer_good.pdf", rendertest::OnePagePdf("/MediaBox [0 0 100 100]", ""));
  const std::string huge =
      rendertest::WriteTemp("renderer_huge.pdf", rendertest::OnePagePdf("/MediaBox [0 0 10000000 10000000]", ""));
  std::string damaged = rendertest::ReadFile(good);
  // Keeping only the first third of a good file gives a damaged file for the tool to refuse.
  damaged = damaged.substr(0, damaged.size() / 3);
  const std::string broken = rendertest::WriteTemp("renderer_broken.pdf", damaged);
  const std::string out = good + ".png";
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{good, "1", "72", out}, 0},
      {{good, "2", "72", out}, 1},         // no such page
      {{good, "0", "72", out}, 1},
      {{huge, "1", "72", out}, 1},         // page too large
      {{broken, "1", "72", out}, 1},       // damaged file
      {{good + ".missing", "1", "72", out}, 1},
      {{good, "1", "x", out}, 1},
      {{good, "1"}, 1},
      {{good, "1-1", "72", out}, 0},
      {{good, "1-2", "72", out}, 1},       // a range needs %d in the output name
      {{good, "2-1", "72", out + "%d"}, 1},
      {{"--words", good, "1", out}, 0},
      {{"--words", good, "x", out}, 1},
  };
  // A one-page range needs no %d in the output name and a longer range does. A backwards range
  // fails even with %d.
  for (const auto& c : cases) {
    std::vector<std::string> argv{ToolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(rendertest::Run(argv), c.status) << c.args[0] << ' ' << (c.args.size() > 1 ? c.args[1] : "");
  }
}

namespace {

// The word boxes of a --words file, or of pdftotext -bbox output: text with xMin.
std::vector<std::pair<std::string, double>> ToolWords(const std::string& text) {
  std::vector<std::pair<std::string, double>> words;
  std::istringstream in(text);
  double x0, y0, x1, y1;
  std::string word;
  while (in >> x0 >> y0 >> x1 >> y1 >> word) words.emplace_back(word, x0);
  return words;
}

std::vector<std::pair<std::string, double>> PdftotextWords(const std::string& xhtml) {
  std::vector<std::pair<std::string, double>> words;
  // 12 is the length of <word xMin=", so stod starts on the number and stops at its closing quote.
  // The word's text is what lies between the tag's first > and </word>.
  for (std::size_t at = xhtml.find("<word xMin=\""); at != std::string::npos; at = xhtml.find("<word xMin=\"", at + 1)) {
    const double x = std::stod(xhtml.substr(at + 12));
    const std::size_t open = xhtml.find('>', at), close = xhtml.find("</word>", at);
    // A truncated tag ends the scan, keeping the words found so far.
    if (open == std::string::npos || close == std::string::npos) break;
    words.emplace_back(xhtml.substr(open + 1, close - open - 1), x);
  }
  return words;
}

}  // namespace

// Two pages made by ghostscript: the tool draws a page range in one run, its word boxes agree
// with pdftotext's, and copies encrypted with an empty user password give the same results.
TEST(Renderer, ToolDrawsRangesWordBoxesAndEncryptedCopies) {
  // Ghostscript turns this PostScript into a two-page PDF, with text in three fonts and a blue
  // rectangle on page one.
  const std::string ps = rendertest::WriteTemp("tool_pages.ps",
      "%!PS\n/Helvetica findfont 14 scalefont setfont 72 700 moveto (Words on the first page) show\n"
      "/Times-Roman findfont 12 scalefont setfont 72 650 moveto (and a second line, set in Times) show\n"
      "0 0 1 setrgbcolor 300 300 100 50 rectfill showpage\n"
      "/Courier findfont 10 scalefont setfont 100 500 moveto (The second page holds other words) show showpage\n");
  const std::string pdf = ps + ".pdf";
  if (rendertest::Run({"gs", "-q", "-sDEVICE=pdfwrite", "-o", pdf, ps}) != 0) GTEST_SKIP() << "ghostscript is missing";

  std::vector<std::string> copies{pdf};
  // qpdf writes two copies with 128-bit keys, an empty user password and the owner password owner:
  // one without AES and one with it.
  for (const char* aes : {"--use-aes=n", "--use-aes=y"}) {
    copies.push_back(pdf + aes + ".pdf");
    ASSERT_EQ(rendertest::Run({"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", aes, "--", pdf,
                               copies.back()}), 0) << aes;
  }
  std::vector<std::string> pictures, words;
  for (const std::string& copy : copies) {
    // The %d in the output name takes the page number, giving copy-1.png and copy-2.png.
    ASSERT_EQ(rendertest::Run({ToolPath(), copy, "1-2", "36", copy + "-%d.png"}), 0) << copy;
    ASSERT_EQ(rendertest::Run({ToolPath(), "--words", copy, "1-2", copy + "-%d.txt"}), 0) << copy;
    pictures.push_back(rendertest::ReadFile(copy + "-1.png") + rendertest::ReadFile(copy + "-2.png"));
    // The | keeps the page boundary inside the compared text.
    words.push_back(rendertest::ReadFile(copy + "-1.txt") + "|" + rendertest::ReadFile(copy + "-2.txt"));
  }
  // The second page's PNG must have a readable header, which shows the range reached page 2.
  EXPECT_NE(rendertest::PngSize(rendertest::ReadFile(pdf + "-2.png")).first, 0);
  // Every encrypted copy must give byte-for-byte the same PNGs and word files as the plain PDF.
  for (std::size_t i = 1; i < copies.size(); ++i) {
    EXPECT_EQ(pictures[i], pictures[0]) << copies[i];
    EXPECT_EQ(words[i], words[0]) << copies[i];
  }

  for (int page : {1, 2}) {
    const std::string xhtml = pdf + std::to_string(page) + ".html";
    if (rendertest::Run({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf, xhtml}) != 0)
      GTEST_SKIP() << "pdftotext is missing";
    const auto expected = PdftotextWords(rendertest::ReadFile(xhtml));
    const auto found = ToolWords(rendertest::ReadFile(pdf + "-" + std::to_string(page) + ".txt"));
    // At least five words rule out a page where pdftotext found almost nothing.
    ASSERT_GE(expected.size(), 5u);
    std::size_t matched = 0;
    // Each pdftotext word must be found among the tool's words with the same text and an xMin
    // within 2 points. The break counts it once, and one tool word may match several.
    for (const auto& [text, x] : expected)
      for (const auto& [ours, ourX] : found)
        if (ours == text && std::fabs(ourX - x) <= 2) {
          ++matched;
          break;
        }
    EXPECT_EQ(matched, expected.size()) << "page " << page;
  }
}
