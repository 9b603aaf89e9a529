// HtmlToText through a stand-in hidden browser and a manual clock: what it writes from a
// loaded page, and how it gives up on one that never finishes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/HtmlConverter.h"
#include "common/MessageTable.h"
#include "platform/browser/HiddenPage.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// Drives HtmlToText through FakePage, a HiddenPage whose answers come from its public fields,
// under a ManualClock that this fixture only moves from its pump handler. BrowserWayTest hands the
// page to UseHiddenBrowser and installs a pump handler that adds one second per pump, marks the
// page loaded once pumpsUntilLoaded runs out, and raises ConversionCancelled once cancelAtMs is
// reached. Convert runs the conversion on a small source file and reads the destination back, or
// gives nullopt when none was written. Each test therefore sets the page's fields first, then
// checks the text, the error and whether and when Stop was called.
class FakePage : public platform::HiddenPage {
 public:
  bool Navigate(const std::string& fileOrAddress) override {
    navigated = fileOrAddress;
    loaded = false;
    return navigationStarts;
  }
  bool Loaded() const override { return loaded; }
  void Stop() override { stoppedAtMs = platform::ClockMs(); }
  platform::PageContent Content(const std::function<bool()>& = {}) override { return content; }

  bool navigationStarts = true;
  int pumpsUntilLoaded = -1;  // never
  bool loaded = false;
  std::string navigated;
  std::optional<std::int64_t> stoppedAtMs;
  platform::PageContent content;
};

class BrowserWayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-browser-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ConversionCancelled = false;
    UseHiddenBrowser(&page);
    // Every pump is a second of the page's life.
    platform::SetPumpHandler([this] {
      clock.Advance(1000);
      // Post-decrement compares the old count: with 2, the first pump leaves 1 and the second
      // leaves 0, so the page is loaded on the third pump. With 0 it loads on the first pump, and
      // -1 never loads. Navigate clears loaded but does not reset this count.
      if (page.pumpsUntilLoaded >= 0 && page.pumpsUntilLoaded-- == 0) page.loaded = true;
      if (cancelAtMs && clock.Now() >= *cancelAtMs) ConversionCancelled = true;
    });
    std::ofstream(Source(), std::ios::binary) << "<title>Dal file</title><p>Testo del file</p>";
  }
  void TearDown() override {
    // The handler captures this, so it is removed before the fixture is destroyed. Otherwise a
    // later pump would reach a dead fixture.
    platform::SetPumpHandler(nullptr);
    UseHiddenBrowser(nullptr);
    ConversionCancelled = false;
    std::filesystem::remove_all(dir);
  }

  std::string Source() const { return (dir / "page.htm").string(); }
  std::string Destination() const { return (dir / "page.txt").string(); }

  std::optional<std::string> Convert(bool titleLine = true) {
    HtmlToText(Source(), Destination(), true, error, titleLine);
    std::ifstream in(Destination(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
  // Stop's time from platform::ClockMs() is compared with clock.Now(), so these tests expect that
  // call to read this clock.
  platform::ManualClock clock{100000};
  FakePage page;
  std::optional<std::int64_t> cancelAtMs;
  std::string error;
};

TEST_F(BrowserWayTest, TheBodyTextBecomesTheProgramsText) {
  page.pumpsUntilLoaded = 2;
  page.content = {true, "Perch\xC3\xA9", "Prima riga\n\nSeconda \xE2\x82\xAC riga", {}, {}};
  // Each "\n" of the page's text comes out as "\r\n", and the UTF-8 title and body come out in the
  // program's code page.
  EXPECT_EQ(Convert(), "Titolo: Perch\xE9.\r\n\r\nPrima riga\r\n\r\nSeconda \x80 riga");
  EXPECT_EQ(error, "");
  EXPECT_EQ(page.navigated, Source());
  EXPECT_EQ(HiddenBrowserTitle, "Perch\xE9");
  EXPECT_FALSE(page.stoppedAtMs);
}

TEST_F(BrowserWayTest, TwoOrMoreFramesGiveEachFrameFollowedByALineEnd) {
  page.pumpsUntilLoaded = 0;
  page.content = {true, "", "corpo", {"uno", "", "tre\nrighe"}, {}};
  // With three frames the body is ignored. Each frame, even the empty one, is followed by "\r\n",
  // and a line end inside a frame is widened too. The empty title gives no title line.
  EXPECT_EQ(Convert(), "uno\r\n\r\ntre\r\nrighe\r\n");
  page.pumpsUntilLoaded = 0;
  page.content = {true, "", "corpo", {"solo"}, {}};
  EXPECT_EQ(Convert(), "corpo");
}

TEST_F(BrowserWayTest, APageThatNeverFinishesIsStrippedAfterThirtySeconds) {
  const std::int64_t start = clock.Now();
  // pumpsUntilLoaded stays -1, so the page never loads and the source file goes through the tag
  // stripper instead.
  EXPECT_EQ(Convert(), "Titolo: Dal file.\r\n\r\nTesto del file");
  EXPECT_EQ(error, "");
  ASSERT_TRUE(page.stoppedAtMs);
  EXPECT_GT(*page.stoppedAtMs - start, kBrowserLoadLimitMs);
  // Each pump adds 1000 ms, so Stop must come after the limit and at most two pumps past it.
  EXPECT_LE(*page.stoppedAtMs - start, kBrowserLoadLimitMs + 2000);
}

TEST_F(BrowserWayTest, AFailedNavigationThatTimesOutKeepsTheStrippedTextWithoutError) {
  page.navigationStarts = false;
  EXPECT_EQ(Convert(false), "Dal file Testo del file");
  EXPECT_EQ(error, "");
}

TEST_F(BrowserWayTest, AFailedNavigationThatStillFinishesReportsTheErrorAndWritesNothing) {
  page.navigationStarts = false;
  page.pumpsUntilLoaded = 3;
  page.content = {true, "Pagina d'errore", "errore", {}, {}};
  // Navigation reported failure, but the page still loads on the fourth pump. Its content is then
  // treated as an error page: nothing is written and message 46 is reported.
  EXPECT_EQ(Convert(), std::nullopt);
  EXPECT_EQ(error, GetMessageText(46));
}

TEST_F(BrowserWayTest, CancelWhileWaitingStopsTheBrowserAndWritesNothing) {
  // Five pumps in, before the page could load, the handler raises ConversionCancelled.
  cancelAtMs = clock.Now() + 5000;
  EXPECT_EQ(Convert(), std::nullopt);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(page.stoppedAtMs);
}

TEST_F(BrowserWayTest, APageThatDoesNotAnswerIsStripped) {
  page.pumpsUntilLoaded = 0;
  // A content whose first field is false counts as no answer, so the text comes from the tag
  // stripper.
  page.content = {false, "", "", {}, {}};
  EXPECT_EQ(Convert(), "Titolo: Dal file.\r\n\r\nTesto del file");
  EXPECT_EQ(error, "");
}

TEST_F(BrowserWayTest, WithoutTheBrowserThePageIsNotLoaded) {
  // With useBrowser false the installed page is never navigated.
  HtmlToText(Source(), Destination(), false, error, true);
  EXPECT_EQ(page.navigated, "");
  // Without a GUI application no browser can be made: the tag stripper answers.
  UseHiddenBrowser(nullptr);
  ASSERT_EQ(HiddenBrowser(), nullptr);
  EXPECT_EQ(Convert(), "Titolo: Dal file.\r\n\r\nTesto del file");
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace orvane
