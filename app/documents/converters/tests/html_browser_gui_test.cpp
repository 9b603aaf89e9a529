// HtmlToText through the real hidden browser (Qt WebEngine, offscreen) on pages written
// here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/HtmlConverter.h"
#include "platform/browser/HiddenPage.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"
#include "platform/qtpump/QtPump.h"

namespace orvane {
namespace {

// One application object for the program, deleted at the end so that the hidden page
// and WebEngine shut down in order.
class BrowserApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "html_browser_gui_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    platform::SetClock(nullptr);
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new BrowserApplication);

class HtmlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-html-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ConversionCancelled = false;
    platform::InstallQtPump();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& html) {
    std::ofstream(dir / name, std::ios::binary) << html;
    return (dir / name).string();
  }

  std::optional<std::string> Convert(const std::string& source, bool titleLine = true) {
    const std::string destination = source + ".txt";
    HtmlToText(source, destination, true, error, titleLine);
    std::ifstream in(destination, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
  std::string error;
};

TEST_F(HtmlBrowserTest, ThreeFramesGiveThreeTextsInOrder) {
  for (const char* letter : {"a", "b", "c"})
    Write(std::string(letter) + ".html", std::string("<title>") + letter + "</title><p>Testo " + letter + "</p>");
  const std::string page = Write("frames.html",
                                 "<html><head><title>Tre cornici</title></head><frameset rows=\"*,*,*\">"
                                 "<frame src=\"c.html\"><frame src=\"a.html\"><frame src=\"b.html\"></frameset></html>");
  EXPECT_EQ(Convert(page), "Titolo: Tre cornici.\r\n\r\nTesto c\r\nTesto a\r\nTesto b\r\n");
  EXPECT_EQ(error, "");
}

TEST_F(HtmlBrowserTest, TheTitleIsTheDocumentsAndAPageWithoutOneHasNoTitleLine) {
  const std::string titled = Write("titled.html",
                                   "<meta charset=\"utf-8\"><title>Citt\xC3\xA0 &amp; mare</title>"
                                   "<p>Uno</p><p>Due<br>tre</p>");
  EXPECT_EQ(Convert(titled), "Titolo: Citt\xE0 & mare.\r\n\r\nUno\r\n\r\nDue\r\ntre");
  EXPECT_EQ(Convert(Write("untitled.html", "<p>Senza titolo</p>")), "Senza titolo");
  EXPECT_EQ(HiddenBrowserTitle, "");
}

// A weather page's minus sign and arrow, which code page 1252 lacks, are read with their
// meaning ("-5 °C", "->"), in the text and in the title alike, written as signs or as entities.
TEST_F(HtmlBrowserTest, SignsTheCodePageLacksAreReadWithTheirMeaning) {
  const std::string page = Write("meteo.html",
                                 "<meta charset=\"utf-8\"><title>Meteo \xE2\x86\x92 domani</title>"
                                 "<p>Stanotte \xE2\x88\x92" "5 \xC2\xB0" "C, domani &minus;2 &deg;C.</p>"
                                 "<p>Vento da nord &rarr; sud, x &le; 3.</p>");
  EXPECT_EQ(Convert(page), "Titolo: Meteo -> domani.\r\n\r\nStanotte -5 \xB0" "C, domani -2 \xB0" "C.\r\n\r\n"
                           "Vento da nord -> sud, x <= 3.");
  EXPECT_EQ(error, "");
}

TEST_F(HtmlBrowserTest, ScriptsThatOpenWindowsLeaveThePageAsItIs) {
  Write("other.html", "<title>Altra</title><p>Altra pagina</p>");
  const std::string page = Write("popup.html",
                                 "<title>Mia</title><p>Mia pagina</p>"
                                 "<script>window.open('other.html'); window.open('other.html', 'x', 'width=200');"
                                 "onload = function () { window.open('other.html', '_blank'); };</script>");
  EXPECT_EQ(Convert(page), "Titolo: Mia.\r\n\r\nMia pagina");
  EXPECT_EQ(error, "");
}

// The page's own script holds up its loading for a few seconds; on the converter's clock
// each pump is a second, so its thirty seconds run out first.
TEST_F(HtmlBrowserTest, APageStillLoadingAfterTheLimitIsStripped) {
  const std::string page = Write("slow.html",
                                 "<title>Lenta</title><p>Prima</p>"
                                 "<script>var end = Date.now() + 3000; while (Date.now() < end) {}</script>"
                                 "<p>Dopo</p>");
  {
    platform::ManualClock clock;
    platform::SetPumpHandler([&clock] {
      QCoreApplication::processEvents();
      clock.Advance(1000);
    });
    EXPECT_EQ(Convert(page), "Titolo: Lenta.\r\n\r\nPrima\r\n Dopo");
    EXPECT_EQ(error, "");
  }
  // The browser is usable again for the next page.
  platform::InstallQtPump();
  EXPECT_EQ(Convert(Write("next.html", "<p>Dopo la lenta</p>")), "Dopo la lenta");
}

// A script that never yields once the page has loaded keeps the page from answering: the
// stripped text stands in, and the page is replaced, so that the next conversion is not
// held up by the busy renderer (it would wait out the whole answer limit for nothing).
TEST_F(HtmlBrowserTest, APageThatNeverAnswersIsStrippedAndTheNextOneIsReadByAFreshPage) {
  const std::string stuck = Write("ferma.html",
                                  "<title>Ferma</title><p>Testo fermo</p><script>window.onload = function () {"
                                  " setTimeout(function () { for (;;) {} }, 0); };</script>");
  EXPECT_EQ(Convert(stuck), "Titolo: Ferma.\r\n\r\nTesto fermo");
  EXPECT_EQ(error, "");
  // The next page's text is written by its script: only a page that answers gives it,
  // where the busy renderer would leave the stripped text ("Prima") after its limit.
  EXPECT_EQ(Convert(Write("dopo.html", "<p id=\"t\">Prima</p>"
                                       "<script>document.getElementById('t').textContent = 'Dopo la ferma';</script>")),
            "Dopo la ferma");
}

// Annulla, or a quit, while a page whose script never yields is being read: the wait for
// the page's answer ends with the call-off, not at its 10 s limit, and nothing is written.
TEST_F(HtmlBrowserTest, ACallOffEndsTheWaitForAPageThatNeverAnswers) {
  const std::string stuck = Write("ferma.html",
                                  "<title>Ferma</title><p>Testo fermo</p><script>window.onload = function () {"
                                  " setTimeout(function () { for (;;) {} }, 0); };</script>");
  platform::HiddenPage* page = HiddenBrowser();
  ASSERT_NE(page, nullptr);
  // Once the page has loaded the converter waits for its answer, which never comes.
  QElapsedTimer sinceCallOff;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!page->Loaded()) return;
    watch.stop();
    QTimer::singleShot(300, [&] {
      ConversionCancelled = true;
      sinceCallOff.start();
    });
  });
  watch.start(10);
  EXPECT_EQ(Convert(stuck), std::nullopt);
  ASSERT_TRUE(sinceCallOff.isValid()) << "the page never loaded";
  EXPECT_LT(sinceCallOff.elapsed(), 3000) << "the wait ran on after the call-off";
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace orvane
