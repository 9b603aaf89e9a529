// A 1 MB page through the tag stripper and through the real hidden browser (offscreen):
// both must give every paragraph; the times are printed and recorded for the notes.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/HtmlConverter.h"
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

}  // namespace
}  // namespace orvane
