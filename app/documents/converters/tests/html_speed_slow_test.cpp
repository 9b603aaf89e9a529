// A 1 MB page through the tag stripper and through the real hidden browser (offscreen):
// both must give every paragraph; the times are printed and recorded for the notes. And a
// page whose script takes memory without end, which takes many seconds to reach the
// hidden page's bound.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/HtmlConverter.h"
#include "platform/browser/tests/support/HelperMemoryWatch.h"
#include "platform/qtpump/QtPump.h"

namespace orvane {
namespace {

constexpr int kParagraphs = 4600;

std::string LargePage() {
  std::string page = "<html><head><title>Pagina grande</title><script>var x = '<p>non testo</p>';</script></head><body>\n";
  for (int i = 0; i < kParagraphs; ++i) {
    const std::string n = std::to_string(i);
    page += "<div class=\"blocco\"><!-- nota " + n + " --><p>Paragrafo " + n +
            " con un po' di testo, caff&egrave; &amp; altro, per arrivare a una riga di lunghezza "
            "normale.</p><table><tr><td>cella " + n + "</td><td>altra</td></tr></table><br></div>\n";
  }
  return page + "</body></html>\n";
}

std::size_t Count(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++count;
  return count;
}

class HtmlSpeedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "html_speed_slow_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    platform::InstallQtPump();
  }
  static void TearDownTestSuite() { delete app; }

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-speed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    source = (dir / "grande.html").string();
    std::ofstream(source, std::ios::binary) << LargePage();
    ASSERT_GE(std::filesystem::file_size(source), 1000000u);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Converts the page and answers the seconds it took and the text.
  double Convert(bool useBrowser, std::string& text) {
    const std::string destination = (dir / "grande.txt").string();
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    HtmlToText(source, destination, useBrowser, error, true);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, "");
    std::ifstream in(destination, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return took.count();
  }

  void Report(const char* way, double seconds) {
    RecordProperty(way, std::to_string(seconds));
    std::cout << way << ": " << seconds << " s\n";
  }

  static QApplication* app;
  std::filesystem::path dir;
  std::string source;
};
QApplication* HtmlSpeedTest::app = nullptr;

TEST_F(HtmlSpeedTest, TagStripper) {
  std::string text;
  const double seconds = Convert(false, text);
  std::cout << "page: " << std::filesystem::file_size(source) << " bytes\n";
  Report("tag_stripper_seconds", seconds);
  EXPECT_EQ(text.rfind("Titolo: Pagina grande.\r\n\r\nParagrafo 0 con", 0), 0u);
  EXPECT_EQ(Count(text, "Paragrafo "), static_cast<std::size_t>(kParagraphs));
  EXPECT_EQ(Count(text, "caff\xE8 & altro"), static_cast<std::size_t>(kParagraphs));
  EXPECT_EQ(Count(text, "nota"), 0u);
}

TEST_F(HtmlSpeedTest, Browser) {
  std::string text;
  // The browser's start is paid once per program; measure it apart from the page.
  std::ofstream((dir / "piccola.html").string()) << "<p>x</p>";
  std::string ignored;
  const auto start = std::chrono::steady_clock::now();
  HtmlToText((dir / "piccola.html").string(), (dir / "piccola.txt").string(), true, ignored, false);
  Report("browser_start_seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

  const double seconds = Convert(true, text);
  Report("browser_seconds", seconds);
  EXPECT_EQ(text.rfind("Titolo: Pagina grande.\r\n\r\nParagrafo 0 con", 0), 0u);
  EXPECT_EQ(Count(text, "Paragrafo "), static_cast<std::size_t>(kParagraphs));
  EXPECT_EQ(Count(text, "caff\xE8 & altro"), static_cast<std::size_t>(kParagraphs));
  EXPECT_EQ(Count(text, "non testo"), 0u);
}

// The page's renderer is ended well before it takes a gigabyte; the converter answers
// within its time limit with the text the page holds, and the next page is read by a fresh
// renderer.
TEST_F(HtmlSpeedTest, APageThatTakesMemoryWithoutEndIsBoundedAndItsTextKept) {
  const std::string page = (dir / "vorace.html").string();
  std::ofstream(page, std::ios::binary) << "<title>Vorace</title><p>Testo prima</p>"
                                           "<script>var a = []; for (;;) a.push(new Uint8Array(1 << 26).fill(7));"
                                           "</script><p>Testo dopo</p>";
  const std::string destination = (dir / "vorace.txt").string();
  std::string error = "stale";
  std::int64_t peak = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    browser_testing::HelperMemoryWatch watch;
    HtmlToText(page, destination, true, error, true);
    peak = watch.PeakBytes();
    EXPECT_GT(watch.Seen(), 0) << "no helper process was seen";
  }
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  Report("memory_bound_seconds", tookMs / 1000.0);
  std::cout << "peak renderer memory: " << peak / (1 << 20) << " MB\n";
  EXPECT_LT(peak, std::int64_t{1} << 30);
  // On a machine too slow to reach the bound in time the load limit ends the wait, with
  // the same text; either way the answer comes within the limit and the stripping after.
  EXPECT_LT(tookMs, kBrowserLoadLimitMs + 10000);
  EXPECT_EQ(error, "");
  std::ifstream in(destination, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Titolo: Vorace.\r\n\r\nTesto prima\r\n Testo dopo");

  std::ofstream((dir / "dopo.html").string()) << "<p>Dopo la vorace</p>";
  HtmlToText((dir / "dopo.html").string(), destination, true, error, false);
  std::ifstream after(destination, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "Dopo la vorace");
}

}  // namespace
}  // namespace orvane
