// HtmlToText without the browser: the tag stripper, its title line and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/HtmlConverter.h"
#include "common/MessageTable.h"
#include "common/TextRoutines.h"
#include "platform/pump/Pump.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// Checks HtmlToText with useBrowser false, so every page goes through the tag stripper. Convert
// writes the given HTML to page.htm, converts it to page.txt and reads the bytes back, giving
// nullopt when no destination exists. A table of small cases pins each stripping rule, the title
// line and code-page handling. StripStepByStep restates the rules as single replacements over the
// whole text, and a seeded random test demands that the converter gives the same bytes on mixed
// markup. Missing sources and cancellation, driven through the pump handler, are checked
// separately.
class TagStripperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-strip-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // ConversionCancelled is shared program state; it is cleared so a cancel left by another test
    // does not stop this one.
    ConversionCancelled = false;
  }
  void TearDown() override {
    // CancelledWritesNothingAndReportsNothing installs a cancelling handler. Clearing it here
    // keeps it from cancelling the next test's conversion.
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
    std::filesystem::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Converts html through the tag stripper; the destination's bytes, or nullopt when no
  // destination was written.
  std::optional<std::string> Convert(const std::string& html, bool titleLine = false) {
    // Written in binary, so line ends and high bytes reach the file exactly as given.
    std::ofstream(Path("page.htm"), std::ios::binary) << html;
    HtmlToText(Path("page.htm"), Path("page.txt"), false, error, titleLine);
    std::ifstream in(Path("page.txt"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
  std::string error;
};

struct StripCase {
  const char* name;
  std::string html;
  std::string text;
};

TEST_F(TagStripperTest, Table) {
  // A stray "-->" before any "<!--" loses only its first byte. For "x-->y<!--z-->w" the first pass
  // gives "x ->y<!--z-->w", then the span "<!--z-->" becomes one blank, and trimming yields "x ->y
  // w". "<br>" gives a blank while block ends give "\r\n", and blank runs shrink to one.
  const std::vector<StripCase> cases = {
      {"comment between two letters", "a<!-- nota -->b", "a b"},
      {"comment end before any comment start", "x-->y<!--z-->w", "x ->y w"},
      {"comment end with no comment start is kept", "a --> b", "a --> b"},
      {"comments at both ends of a tag", "<!-- a --><p>Testo</p><!-- b -->", "Testo"},
      {"script in any case", "prima<SCRIPT type=\"x\">if (a<b) c();</Script>dopo", "prima dopo"},
      {"script end before any script start", "a</script>b<script>c</script>d", "a /script>b d"},
      {"br in capitals", "uno<BR>due", "uno due"},
      {"paragraph end in capitals", "uno</P>due", "uno\r\ndue"},
      {"row and division ends", "a</tr>b</DIV>c", "a\r\nb\r\nc"},
      {"heading and list entry ends", "<h1>Forl\xEC</h1><ul><li>La citt\xE0</LI><li>Il caff\xE8</li></ul><H6>Fine</H6>x",
       "Forl\xEC\r\n La citt\xE0\r\n Il caff\xE8\r\n Fine\r\nx"},
      {"tags", "<p class=\"x\">un <b>grassetto</b></p>", "un grassetto"},
      {"a > before any <", "1 > 0 <i>sempre</i>", "1 0 sempre"},
      {"an unclosed tag stays", "a <b c", "a <b c"},
      {"an unclosed comment stays", "a <!-- b", "a <!-- b"},
      {"entities", "caff&egrave; &amp;lt; &nbsp;fine", "caff\xE8 &lt; fine"},
      {"lines are joined with a blank", "uno\r\ndue\ntre\rquattro", "uno due tre quattro"},
      {"tabs go, blanks shrink", "a\t\tb    c", "ab c"},
      {"empty lines shrink to one", "a</p></p></p></p>b", "a\r\n\r\nb"},
      {"blank empty lines shrink to one", "a</p> </p> </p> </p> b", "a\r\n \r\n b"},
      {"nothing but markup", "<html><body></body></html>", ""},
      {"empty file", "", ""},
  };
  // The fixture's error is reused across cases, so each case checks it again.
  for (const StripCase& c : cases) {
    EXPECT_EQ(Convert(c.html), c.text) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST_F(TagStripperTest, TitleLine) {
  const std::string titled = "<HTML><HEAD><TITLE> Il titolo </TITLE></HEAD><BODY>Testo</BODY></HTML>";
  // The title is trimmed, gets a final "." and is removed from the body; HiddenBrowserTitle
  // receives it even without a browser.
  EXPECT_EQ(Convert(titled, true), "Titolo: Il titolo.\r\n\r\nTesto");
  EXPECT_EQ(HiddenBrowserTitle, "Il titolo");
  // Without the title line the title element's text stays with the page's.
  EXPECT_EQ(Convert(titled, false), "Il titolo Testo");
  // A title already ending in "." gets no second one.
  EXPECT_EQ(Convert("<title>Fine.</title>Testo", true), "Titolo: Fine.\r\n\r\nTesto");
  EXPECT_EQ(Convert("<title>Tom &amp; Jerry</title>Testo", true), "Titolo: Tom & Jerry.\r\n\r\nTesto");
  // An empty title gives no title line, not "Titolo: .".
  EXPECT_EQ(Convert("<title></title>Testo", true), "Testo");
}

TEST_F(TagStripperTest, AUtf8PageIsReadInTheProgramsCodePage) {
  const std::vector<StripCase> cases = {
      {"UTF-8", "<title>Citt\xC3\xA0</title><p>Perch\xC3\xA9 s\xC3\xAC, caff&egrave; \xE2\x80\x94 f\xC3\xA8</p>",
       "Titolo: Citt\xE0.\r\n\r\nPerch\xE9 s\xEC, caff\xE8 \x97 f\xE8"},
      {"byte-order mark", "\xEF\xBB\xBF<title>Pagina</title><p>Luned\xC3\xAC</p>", "Titolo: Pagina.\r\n\r\nLuned\xEC"},
      {"code page 1252", "<title>Citt\xE0</title><p>Perch\xE9 s\xEC</p>", "Titolo: Citt\xE0.\r\n\r\nPerch\xE9 s\xEC"},
      {"invalid UTF-8", "<title>Citt\xC3\xA0</title><p>s\xEC</p>", "Titolo: Citt\xC3\xA0.\r\n\r\ns\xEC"},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(Convert(c.html, true), c.text) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST_F(TagStripperTest, APageWithoutTitleAfterOneWithATitleHasNoTitleLine) {
  ASSERT_EQ(Convert("<title>Primo</title>Uno", true), "Titolo: Primo.\r\n\r\nUno");
  EXPECT_EQ(Convert("<p>Due</p>", true), "Due");
  // The title from the earlier page must not stay in HiddenBrowserTitle.
  EXPECT_EQ(HiddenBrowserTitle, "");
}

TEST_F(TagStripperTest, AMissingSourceIsAnErrorAndTheOldDestinationIsGone) {
  std::ofstream(Path("old.txt")) << "vecchio";
  HtmlToText(Path("absent.htm"), Path("old.txt"), false, error, true);
  // Messages 62 and 63 each end with "\r". The destination that was already there is deleted, not
  // left stale.
  EXPECT_EQ(error, GetMessageText(62) + "\r" + GetMessageText(63) + "\r");
  EXPECT_FALSE(std::filesystem::exists(Path("old.txt")));
}

TEST_F(TagStripperTest, CancelledWritesNothingAndReportsNothing) {
  // Every pump cancels. The page is long enough that the test expects the conversion to pump
  // before it finishes.
  platform::SetPumpHandler([] { ConversionCancelled = true; });
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<p>parola " + std::to_string(i) + "</p>";
  EXPECT_EQ(Convert(page, true), std::nullopt);
  EXPECT_EQ(error, "");
}

// The stripper as the rules read: every step rescans the text from its start and makes
// one replacement at a time. Slow, and so plain that it can be checked by eye; the
// converter must give the same bytes.
std::string StripStepByStep(const std::string& bytes, bool titleLine) {
  std::string text;
  std::size_t i = 0;
  // Each line gets a leading blank, and "\r\n", "\r" or "\n" each end one line. So
  // "uno\r\ndue\ntre" becomes " uno due tre", and empty input stays empty.
  while (i < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string::npos) end = bytes.size();
    text += ' ' + bytes.substr(i, end - i);
    i = end;
    // "\r\n" is consumed as a pair so it does not also count as an empty line.
    if (i < bytes.size()) i += bytes.compare(i, 2, "\r\n") == 0 ? 2 : 1;
  }
  std::string title;
  std::size_t open = LowerCase(text).find("<title>");
  // The end tag is searched only after the start tag, and both are matched without regard to case.
  std::size_t close = open == std::string::npos ? open : LowerCase(text).find("</title>", open);
  if (close != std::string::npos) {
    // 7 is the length of "<title>" and 8 that of "</title>". The title is always decoded, but it
    // is cut from the text only with a title line, so without one its text stays.
    title = Trim(text.substr(open + 7, close - open - 7));
    DecodeHtmlEntities(title);
    if (titleLine) text.erase(open, close + 8 - open);
  }
  // Blanks from an opening mark to the first closing mark. A closing mark that comes first loses
  // only its first byte, so the loop moves on. The loop stops once either mark is missing, leaving
  // an unclosed opener as it is.
  auto blankSpans = [&text](const std::string& openMark, const std::string& closeMark) {
    for (;;) {
      const std::string lower = LowerCase(text);
      std::size_t a = lower.find(openMark), b = lower.find(closeMark);
      if (a == std::string::npos || b == std::string::npos) return;
      if (b > a)
        text.replace(a, b + closeMark.size() - a, " ");
      else
        text[b] = ' ';
    }
  };
  // Comments go before scripts, and scripts before the tag rule, so a "<" inside a comment or
  // script (such as "a<b") goes with its span and is never read as a tag.
  blankSpans("<!--", "-->");
  blankSpans("<script", "</script>");
  // Line breaks and blanks are set before the tag rule, which would otherwise erase these tags
  // without a trace.
  for (auto [mark, replacement] : {std::pair<std::string, std::string>{"<br>", " "},
                                   {"</p>", "\r\n"}, {"</tr>", "\r\n"}, {"</div>", "\r\n"}, {"</li>", "\r\n"},
                                   {"</h1>", "\r\n"}, {"</h2>", "\r\n"}, {"</h3>", "\r\n"}, {"</h4>", "\r\n"},
                                   {"</h5>", "\r\n"}, {"</h6>", "\r\n"}}) {
    for (std::size_t p; (p = LowerCase(text).find(mark)) != std::string::npos;) text.replace(p, mark.size(), replacement);
  }
  // Any "<...>" left becomes one blank. A ">" before any "<", as in "1 > 0", becomes a blank too.
  blankSpans("<", ">");
  // Entities are decoded after the tags are gone, in a single pass: "&amp;lt;" ends as "&lt;", not
  // "<".
  DecodeHtmlEntities(text);
  // Tabs are deleted, not blanked: "a\t\tb" gives "ab".
  for (std::size_t p; (p = text.find('\t')) != std::string::npos;) text.erase(p, 1);
  for (std::size_t p; (p = text.find("  ")) != std::string::npos;) text.erase(p, 1);
  // Three line ends in a row lose one, so at most one empty line remains between text lines.
  for (std::size_t p; (p = text.find("\r\n\r\n\r\n")) != std::string::npos;) text.erase(p, 2);
  // The same shrinking for line ends each followed by a blank, as "a</p> </p> </p> </p> b"
  // produces.
  for (std::size_t p; (p = text.find("\r\n \r\n \r\n ")) != std::string::npos;) text.erase(p, 3);
  text = Trim(text);
  if (titleLine && !title.empty()) text = "Titolo: " + title + (EndsWith(title, ".") ? "" : ".") + "\r\n\r\n" + text;
  return text;
}

TEST_F(TagStripperTest, GivesWhatTheStepByStepRulesGiveOnMixedMarkup) {
  const std::vector<std::string> pieces = {
      "<", ">", "<!--", "-->", "--", "<script", "</script>", "<SCRIPT>", "</Script>", "<br>", "<BR>",
      "</p>", "</P>", "</tr>", "</div>", "</li>", "</LI>", "</h1>", "</H3>", "</h6>", "</h7>", "&amp;", "&lt;", "&egrave;", "&", " ", "  ", "\t", "\r\n", "\n",
      "\r", "a", "b", ".", "-", "!", "<title>", "</TITLE>", "<!-->", "</", std::string(1, '\0'), "\xFF", "\x1A"};
  // A fixed seed gives the same 1500 inputs on every run. The pieces include NUL, high bytes,
  // stray marks and half tags.
  std::mt19937 random(7);
  for (int round = 0; round < 1500; ++round) {
    std::string html;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) html += pieces[random() % pieces.size()];
    const bool titleLine = round % 2 == 0;
    EXPECT_EQ(Convert(html, titleLine), StripStepByStep(html, titleLine)) << "html: " << ::testing::PrintToString(html);
  }
}

}  // namespace
}  // namespace orvane
