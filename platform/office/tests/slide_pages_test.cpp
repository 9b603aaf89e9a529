/*
 * Tests the splitting of a LibreOffice presentation page into slide fragments, the wrapping of one
 * fragment into a page of its own, and the naming of slide pages and their folder. The split tests
 * build pages with LibreOfficePage. They check fixed cases first, then a randomized property: the
 * slides joined in order must equal the text between the body's opening tag and its last closing
 * tag.
 */
#include "platform/office/SlidePages.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/office/Office.h"

namespace orvane::platform {
namespace {

// The shape LibreOffice gives a presentation's web page: a head with a title, then the
// slides, every one after the first beginning with a page-break heading.
std::string LibreOfficePage(const std::string& body) {
  // The head carries a title so that tests can check none of it leaks into a slide; the body
  // follows "<body>\n", which is why every expected first slide starts with "\n".
  return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
         "  <meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
         "  <title>Titolo della presentazione</title>\n</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

// The exact opening tag a slide break begins with; each later slide starts at its '<'.
const std::string kBreak = "<h1 style=\"page-break-before:always; \">";

// One table row: a label printed on failure, the body to wrap, and the slides expected in order.
struct SplitCase {
  const char* name;
  std::string body;
  std::vector<std::string> slides;
};

// The cases pin the rule: only an h1 whose style holds page-break-before, in any letter case,
// starts a slide, and the break heading stays at the head of its slide. Escaped text, other
// heading levels, an h1 with only a class, or a tag cut off at the end split nothing, and a break
// after nothing but blanks opens no empty first slide.
TEST(SplitPresentationPageTest, CutsAtEveryPageBreakHeadingOnly) {
  const SplitCase cases[] = {
      {"one slide", "<h1>Uno</h1>\n<p>testo</p>\n", {"\n<h1>Uno</h1>\n<p>testo</p>\n"}},
      {"three slides",
       "<h1></h1>\n<ul><li>Uno</li></ul>\n" + kBreak + "Due</h1>\n" + kBreak + "</h1>\n<p>Tre</p>\n",
       {"\n<h1></h1>\n<ul><li>Uno</li></ul>\n", kBreak + "Due</h1>\n", kBreak + "</h1>\n<p>Tre</p>\n"}},
      {"an empty slide between two",
       "<p>Uno</p>\n" + kBreak + "</h1>\n" + kBreak + "</h1><p>Tre</p>",
       {"\n<p>Uno</p>\n", kBreak + "</h1>\n", kBreak + "</h1><p>Tre</p>"}},
      {"escaped text that looks like a break",
       "<p>&lt;h1 style=&quot;page-break-before:always; &quot;&gt;</p>",
       {"\n<p>&lt;h1 style=&quot;page-break-before:always; &quot;&gt;</p>"}},
      {"capitals", "<p>a</p><H1 STYLE=\"PAGE-BREAK-BEFORE:ALWAYS\">B</H1>",
       {"\n<p>a</p>", "<H1 STYLE=\"PAGE-BREAK-BEFORE:ALWAYS\">B</H1>"}},
      {"other headings with a break",
       "<p>a</p><h2 style=\"page-break-before:always\">b</h2><h10 style=\"page-break-before:always\">c",
       {"\n<p>a</p><h2 style=\"page-break-before:always\">b</h2><h10 style=\"page-break-before:always\">c"}},
      {"a heading without a break", "<p>a</p><h1 class=\"x\">b</h1>", {"\n<p>a</p><h1 class=\"x\">b</h1>"}},
      {"a break first, after blanks only", "\n  " + kBreak + "Uno</h1>" + kBreak + "Due</h1>",
       {"\n\n  " + kBreak + "Uno</h1>", kBreak + "Due</h1>"}},
      {"an unclosed heading at the end", "<p>a</p><h1 style=\"page-break-before", {"\n<p>a</p><h1 style=\"page-break-before"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitPresentationPage(LibreOfficePage(c.body)), c.slides) << c.name;
  }
}

TEST(SplitPresentationPageTest, TheHeadIsNoPartOfAnySlide) {
  // One break gives two slides, and neither may hold the head's title or the closing body tag.
  const std::vector<std::string> slides = SplitPresentationPage(LibreOfficePage("<p>x</p>" + kBreak + "y</h1>"));
  ASSERT_EQ(slides.size(), 2u);
  for (const std::string& s : slides) {
    EXPECT_EQ(s.find("Titolo"), std::string::npos);
    EXPECT_EQ(s.find("</body>"), std::string::npos);
  }
}

TEST(SplitPresentationPageTest, APageWithoutBodyIsOneSlide) {
  // Without any body tag the whole input is the one slide. Empty input gives one empty slide, and
  // an opening tag never closed by '>' also gives one empty slide.
  EXPECT_EQ(SplitPresentationPage("<p>solo</p>"), std::vector<std::string>{"<p>solo</p>"});
  EXPECT_EQ(SplitPresentationPage(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitPresentationPage("<body"), std::vector<std::string>{""});
}

// Whatever the page holds, the slides joined give back the body, without loss or overlap.
TEST(SplitPresentationPageTest, SlidesJoinedAreTheBodyForGarbage) {
  // A fixed seed makes every run draw the same 2000 pages, so a failure repeats.
  std::mt19937 random(1234);
  // The pieces mix break-like headings, stray brackets, body tags and multi-byte text; "\0" builds
  // an empty string, since a std::string made from a C string stops at its first NUL.
  const std::string pieces[] = {"<h1", " style=\"page-break-before\"", ">", "<", "body>", "</body>",
                                "x", "\xc3\xa0", "\n", "<H1 ", "\0", "&lt;"};
  for (int round = 0; round < 2000; ++round) {
    std::string body;
    // Zero to 39 pieces, so empty bodies are tried too.
    const int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) body += pieces[random() % std::size(pieces)];
    const std::string page = "<html><body>" + body + "</body></html>";
    const std::vector<std::string> slides = SplitPresentationPage(page);
    ASSERT_FALSE(slides.empty());
    std::string joined;
    for (const std::string& s : slides) joined += s;
    // The body runs from the first "<body" tag's end to the last "</body".
    const std::size_t begin = page.find('>', page.find("<body")) + 1;
    const std::size_t end = page.rfind("</body");
    // The joined slides must match the body exactly; the drawn body is printed to show which input
    // broke it.
    ASSERT_EQ(joined, page.substr(begin, end - begin)) << body;
  }
}

TEST(SlidePageHtmlTest, HoldsTheSlideInCodePage1252AndSaysSo) {
  // The UTF-8 input must come out in the single-byte code page the meta tag names, with a
  // character that code page lacks written as '?', and placed inside the body.
  const std::string page = SlidePageHtml("<p>citt\xc3\xa0 \xe2\x80\x9c" "5 \xe2\x82\xac\xe2\x80\x9d \xce\xa9</p>");
  EXPECT_NE(page.find("charset=windows-1252"), std::string::npos);
  EXPECT_NE(page.find("<p>citt\xe0 \x93" "5 \x80\x94 ?</p>"), std::string::npos);
  EXPECT_LT(page.find("<body>"), page.find("<p>"));
  EXPECT_LT(page.find("</p>"), page.find("</body>"));
}

TEST(SlidePageNameTest, AtLeastFourDigits) {
  // Numbers pad to four digits; longer ones are written whole, not cut.
  EXPECT_EQ(SlidePageName(1), "slide0001.htm");
  EXPECT_EQ(SlidePageName(12), "slide0012.htm");
  EXPECT_EQ(SlidePageName(9999), "slide9999.htm");
  EXPECT_EQ(SlidePageName(12345), "slide12345.htm");
}

TEST(SlideFolderOfTest, ReplacesTheNamesExtension) {
  // Only the final extension of the last name gives way to "_file/"; dots in folder names stay,
  // and a name without an extension just gains the suffix.
  EXPECT_EQ(SlideFolderOf("/tmp/orvanedr/3.htm"), "/tmp/orvanedr/3_file/");
  EXPECT_EQ(SlideFolderOf("/tmp/a.b/pagina"), "/tmp/a.b/pagina_file/");
  EXPECT_EQ(SlideFolderOf("/tmp/a b/x.y.htm"), "/tmp/a b/x.y_file/");
}

}  // namespace
}  // namespace orvane::platform
