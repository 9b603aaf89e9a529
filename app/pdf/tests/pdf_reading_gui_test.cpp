// The PDF window reading a generated document aloud through the fake speech bridge: the
// spoken paragraphs, the word marks, the moves, the search and closing at any moment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PDFReader.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/tests/support/ScopedTempTextFolder.h"
#include "common/MessageTable.h"
#include "app/pdf/tests/support/reading_documents.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using readingdocs::FirstParagraph;
using readingdocs::MakeDocument;
using readingdocs::SecondParagraph;
using readingdocs::TestPage;

// Five rounds of processEvents, so that events posted while earlier ones are handled (a word
// event, then the repaint it asks for) also arrive. Unlike WaitFor, it leaves deferred deletions
// alone.
void Deliver() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Lets events run until done() holds or a generous bound passes.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  // The steady clock keeps the bound free of wall-clock changes. A condition that already holds
  // returns true without pumping, and a timeout returns false.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents();
    // Deletions requested with deleteLater are not carried out by processEvents outside an event
    // loop. Sending them here is what lets a closed window actually go, so a QPointer to it can
    // become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The short sleep keeps the loop from spinning while the document's worker draws pages.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs one window at a time, held in a QPointer so that a window deleted on closing reads as null
// rather than dangling.
class PdfReadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::orvane::platform::testing::EnsureApplication(); }

  void SetUp() override {
    // The process id keeps concurrent runs apart, and removing the folder first drops anything an
    // earlier run left.
    folder_ = fs::temp_directory_path() / ("pdf_reading_gui_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "registry");
    ::setenv("ORVANE_REGISTRY_DIR", (folder_ / "registry").c_str(), 1);
    texts_ = std::make_unique<::orvane::testing::ScopedTempTextFolder>(folder_ / "texts");
    // Every test speaks through bridge_, the fake bridge, so a speech engine that cannot be loaded
    // fails the setup at once.
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    // Code that waits inside the platform pump still gets Qt events delivered, with a
    // millisecond's pause per round.
    platform::SetPumpHandler([] {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // ReadingState is a global; resetting it here and in TearDown keeps a test that stopped midway
    // from leaking its state into the next.
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
  }

  void TearDown() override {
    // Deletes a window the test left open before the documents are waited for, so the folder
    // holding their files is removed only after they are closed.
    if (window_) delete window_.data();
    Deliver();
    TDocumentoPDF::WaitForClosedDocuments();
    platform::SetPumpHandler(nullptr);
    ReadingState = kReadingIdle;
    texts_.reset();
    fs::remove_all(folder_);
  }

  // A window showing a document of pages, at 72 dots per inch.
  TPDFReader& Open(const std::vector<TestPage>& pages) {
    // The counter gives every Open its own file name, so tests opening several documents never
    // overwrite one in use.
    const fs::path file = folder_ / ("doc" + std::to_string(++files_) + ".pdf");
    const std::string bytes = MakeDocument(pages);
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    auto* window = new TPDFReader();
    window_ = window;
    // At 72 dots per inch and 100 %, one point of the page is one pixel of its picture.
    window->screenDpiForTests = 72;
    window->screenSizeForTests = QSize(1280, 1024);
    window->resize(900, 700);
    window->show();
    Deliver();
    EXPECT_TRUE(window->OpenDocument(file.string()));
    // The document may still be drawing after OpenDocument returns; waiting until it is idle means
    // the pictures exist before the test looks at them.
    EXPECT_TRUE(WaitFor([&] { return !window->Document->IsBusy(); }));
    Deliver();
    return *window;
  }

  // Waits for the paragraph after the n spoken so far.
  bool WaitSpoken(std::size_t n) {
    // Stops waiting early if the reading goes idle. The answer is true only when a paragraph
    // beyond the first n was really spoken.
    return WaitFor([&] { return bridge_.spoken.size() > n || ReadingState == kReadingIdle; }) &&
           bridge_.spoken.size() > n;
  }

  // Ends every paragraph until the reading ends; answers what was spoken.
  std::vector<std::string> ReadToTheEnd() {
    // The guard of 50 rounds bounds the loop if the reading never ends. Each round ends the
    // current paragraph and waits for the next one or for idle.
    for (int guard = 0; guard < 50 && ReadingState != kReadingIdle; ++guard) {
      const std::size_t n = bridge_.spoken.size();
      bridge_.FireParagraphEnd();
      WaitFor([&] { return bridge_.spoken.size() > n || ReadingState == kReadingIdle; });
    }
    return bridge_.spoken;
  }

  testing::FakeSpeechBridge bridge_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
  QPointer<TPDFReader> window_;
  fs::path folder_;
  std::unique_ptr<::orvane::testing::ScopedTempTextFolder> texts_;
  int files_ = 0;
};

TEST_F(PdfReadingTest, ReadsOnThroughThePagesMarkingEachWordAndEndsAfterTheLast) {
  TPDFReader& window = Open({{}, {}, {}});
  window.TalButton1Click();
  ASSERT_TRUE(WaitSpoken(0));
  EXPECT_EQ(bridge_.spoken[0], FirstParagraph(1));

  // Each word event marks the word: an inverted copy of the picture's pixels over it.
  for (const int offset : {0, 7, 9}) {
    bridge_.FireWord(offset);
    Deliver();
    ASSERT_EQ(window.EvidenziaPBTag, 2) << offset;
    ASSERT_FALSE(window.EvidenziaPB->isHidden());
    // The lock lives to the end of the iteration, covering every read of the slot's picture.
    auto lock = window.Document->LockDocument();
    const int s = window.Document->FindPageSlot(1);
    ASSERT_GT(s, 0);
    const QImage& page = window.Document->Slot(s).Picture;
    const QImage& mark = window.HighlightBitmap;
    ASSERT_FALSE(mark.isNull());
    int dark = 0;
    for (int y = 0; y < mark.height(); ++y)
      for (int x = 0; x < mark.width(); ++x)
        if (qGray(mark.pixel(x, y)) > 160) ++dark;  // glyph pixels, inverted
    EXPECT_GT(dark, 0) << "the mark covers glyphs at offset " << offset;
    // The mark is the picture's own pixels, inverted.
    QLabel* picture = nullptr;
    // The picture tagged 1 and shown is the one drawing page 1, against which the mark's position
    // is measured.
    for (std::size_t i = 0; i < window.Pictures.size(); ++i)
      if (window.PictureTags[i] == 1 && !window.Pictures[i]->isHidden()) picture = window.Pictures[i];
    ASSERT_NE(picture, nullptr);
    const QPoint at = window.EvidenziaPB->pos() - picture->pos();
    // qRgb always sets alpha to 255, so the mark's pixel has its alpha forced opaque before the
    // two colours are compared.
    EXPECT_EQ(qRgb(255 - qRed(page.pixel(at)), 255 - qGreen(page.pixel(at)), 255 - qBlue(page.pixel(at))),
              (mark.pixel(0, 0) & 0xFFFFFFu) | 0xFF000000u);
  }
  // The paragraph's end takes the mark away.
  bridge_.FireWord(-1);
  Deliver();
  EXPECT_EQ(window.EvidenziaPBTag, 0);

  // The first paragraph was already spoken, so the full list holds two paragraphs per page, six in
  // all.
  const std::vector<std::string> spoken = ReadToTheEnd();
  const std::vector<std::string> expected{FirstParagraph(1), SecondParagraph(1), FirstParagraph(2),
                                          SecondParagraph(2), FirstParagraph(3), SecondParagraph(3)};
  EXPECT_EQ(spoken, expected);
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(window.CurrentPage(), 3) << "the view followed the reading";
  EXPECT_TRUE(window.TalButton1->isEnabled());
  EXPECT_TRUE(window.CercaBTN->isEnabled());
}

TEST_F(PdfReadingTest, PagesThatCannotBeRenderedAreSkipped) {
  // A page a billion points high cannot be drawn, which makes it the page the reading must pass
  // over.
  const TestPage unrenderable{"[0 0 400 1000000000]"};
  const struct {
    std::vector<TestPage> pages;
    std::vector<std::string> spoken;
  } cases[] = {
      {{{}, unrenderable, {}}, {FirstParagraph(1), SecondParagraph(1), FirstParagraph(3), SecondParagraph(3)}},
      // None after the first can be shown: the reading ends as after the last page.
      {{{}, unrenderable, unrenderable}, {FirstParagraph(1), SecondParagraph(1)}},
  };
  for (const auto& c : cases) {
    // bridge_ is shared by both cases, so the second case's list starts empty.
    bridge_.spoken.clear();
    // Each case opens its own window and deletes it at the end, so window_ always names the
    // current one.
    TPDFReader& window = Open(c.pages);
    window.TalButton1Click();
    ASSERT_TRUE(WaitSpoken(0));
    EXPECT_EQ(ReadToTheEnd(), c.spoken);
    EXPECT_EQ(ReadingState, kReadingIdle);
    delete window_.data();
    Deliver();
  }
}

TEST_F(PdfReadingTest, PreviousParagraphGoesBackAcrossPages) {
  TPDFReader& window = Open({{}, {}, {}});
  // The page is drawn anew after the move; the reading waits until that drawing is done, so it
  // begins at page 2.
  window.GoToPage(2);
  Deliver();
  ASSERT_TRUE(WaitFor([&] { return !window.Document->IsBusy(); }));
  window.TalButton1Click();
  ASSERT_TRUE(WaitSpoken(0));
  EXPECT_EQ(bridge_.spoken.back(), FirstParagraph(2));
  ASSERT_TRUE(window.TalButton4->isEnabled());
  // From the first paragraph of page 2, the previous-paragraph button goes back to the last
  // paragraph of page 1.
  window.TalButton4Click();
  ASSERT_TRUE(WaitSpoken(1));
  EXPECT_EQ(bridge_.spoken.back(), SecondParagraph(1)) << "the last paragraph of the page before";
  EXPECT_EQ(window.ReadingPage, 1);
  // Next page during the reading: page 2 from its first paragraph.
  window.UpdateButtons();
  window.TalButton7Click();
  ASSERT_TRUE(WaitSpoken(2));
  EXPECT_EQ(bridge_.spoken.back(), FirstParagraph(2));
  // Stopping sets the state to idle at once, with no event delivery needed.
  window.TalButton3Click();
  EXPECT_EQ(ReadingState, kReadingIdle);
}

TEST_F(PdfReadingTest, SearchWithoutCaseRestartsAfterTheEndAndReadsFromTheHit) {
  TPDFReader& window = Open({{}, {}, {}});
  window.CercaBTNClick();
  ASSERT_TRUE(dialogs_.FindIsOpen());
  platform::FindRequest request;
  // Capitals with case ignored must find the lower-case word, once on each page, at the same
  // paragraph and position.
  request.text = "SECONDO";
  request.matchCase = false;
  const std::string notFound = GetMessageText(238);
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(dialogs_.PressFindNext(request));
    Deliver();
    EXPECT_EQ(window.SearchPage, page);
    EXPECT_EQ(window.SearchParagraph, 1);
    EXPECT_EQ(window.SearchPos, 1);
    ASSERT_FALSE(window.BitBtn9->isHidden()) << "the read-here button on page " << page;
    EXPECT_EQ(dialogs_.MessagesContaining(notFound), 0);
  }
  // Past the last hit: message 238, and the next search begins again at page 1.
  ASSERT_TRUE(dialogs_.PressFindNext(request));
  Deliver();
  EXPECT_EQ(dialogs_.MessagesContaining(notFound), 1);
  ASSERT_TRUE(dialogs_.PressFindNext(request));
  Deliver();
  EXPECT_EQ(window.SearchPage, 1);
  ASSERT_FALSE(window.BitBtn9->isHidden());
  // The button stands left of the found word.
  QLabel* picture = nullptr;
  for (std::size_t i = 0; i < window.Pictures.size(); ++i)
    if (window.PictureTags[i] == 1 && !window.Pictures[i]->isHidden()) picture = window.Pictures[i];
  ASSERT_NE(picture, nullptr);
  WordRectangle r;
  {
    const int s = window.Document->FindPageSlot(1);
    // Paragraph 1, position 1, seven characters: the box of the hit "secondo" on page 1.
    ASSERT_TRUE(window.Document->FindWordBox(s, 1, 1, 7, r));
  }
  // The button's right edge plus a two-pixel gap meets the word's left edge inside the picture.
  EXPECT_EQ(window.BitBtn9->x() + window.BitBtn9->width() + 2, picture->x() + r.Left);
  // Match case on: the capitals are nowhere.
  request.text = "PAGINA";
  request.matchCase = true;
  ASSERT_TRUE(dialogs_.PressFindNext(request));
  Deliver();
  EXPECT_EQ(dialogs_.MessagesContaining(notFound), 2);

  // Read from the hit: the reading begins with the found paragraph.
  request.text = "secondo";
  request.matchCase = false;
  ASSERT_TRUE(dialogs_.PressFindNext(request));
  Deliver();
  ASSERT_FALSE(window.BitBtn9->isHidden());
  // Reading from the hit closes the find dialog and speaks the found paragraph first.
  window.BitBtn9->click();
  ASSERT_TRUE(WaitSpoken(0));
  EXPECT_EQ(bridge_.spoken[0], SecondParagraph(1));
  EXPECT_FALSE(dialogs_.FindIsOpen());
  EXPECT_FALSE(window.CercaBTN->isEnabled()) << "no search while reading";
  window.TalButton3Click();
}

TEST_F(PdfReadingTest, ClosingTheWindowAtAnyMomentIsSafe) {
  const struct {
    const char* state;
    std::function<void(TPDFReader&, testing::FakeSpeechBridge&, platform::ScriptedDialogs&)> act;
  } cases[] = {
      {"zooming", [](TPDFReader& w, auto&, auto&) { w.BitBtn2Click(); }},
      {"searching",
       [](TPDFReader& w, auto&, platform::ScriptedDialogs& d) {
         w.CercaBTNClick();
         platform::FindRequest r;
         r.text = "assente";
         d.PressFindNext(r);
       }},
      {"reading",
       [](TPDFReader& w, testing::FakeSpeechBridge& b, auto&) {
         w.TalButton1Click();
         // The word event is fired only if the paragraph was handed over with word events asked
         // for.
         if (b.LastParagraph().word) b.FireWord(0);
         Deliver();
       }},
      {"waiting for a page",
       [](TPDFReader& w, testing::FakeSpeechBridge& b, auto&) {
         w.TalButton1Click();
         // The second paragraph's end asks for page 2, which never comes.
         for (int i = 0; i < 2 && b.LastParagraph().paragraphEnd; ++i) {
           b.FireParagraphEnd();
           Deliver();
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Page 2 cannot be drawn, so a reading that needs it waits for good.
    TPDFReader& window = Open({{}, {"[0 0 400 1000000000]"}, {}});
    // The close is posted with a timer, so it runs from inside whatever event pump the action
    // below is waiting in.
    QTimer::singleShot(1, &window, [&window] { window.close(); });
    c.act(window, bridge_, dialogs_);
    // The window deletes itself on closing, so the QPointer turning null shows that the close
    // completed.
    ASSERT_TRUE(WaitFor([&] { return window_.isNull(); }, 30000));
    EXPECT_EQ(ReadingState, kReadingIdle);
  }
}

}  // namespace
}  // namespace orvane
