// The converted-document reader window in a real main window, offscreen, with the fake
// speech bridge, the manual clock and scripted dialogs: reading paragraph by paragraph from
// the file, the moves, following the spoken word across pages, the search, and what a
// window handed its file by a plug-in deletes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTextCursor>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/services/LifetimeServices.h"
#include "app/main/Pri.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/settings/Settings.h"
#include "app/reading/TxtReader.h"
#include "app/controls/TAutoMemo.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/tests/support/ScopedTempTextFolder.h"
#include "common/CommandLine.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using testing::FakeSpeechBridge;

void DeliverToReader() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Closed windows are freed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lines "riga NNN" followed by words, about 60 bytes each, CR LF ended.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "riga %03d", i);
    text += head;
    text += " alfa beta gamma delta epsilon zeta eta theta iota kappa.\r\n";
  }
  return text;
}

class TxtReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::orvane::platform::testing::EnsureApplication();
  }

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("txt_reader_gui_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "docs");
    texts_ = std::make_unique<::orvane::testing::ScopedTempTextFolder>(folder_ / "texts");
    // Hand-over files live in the system's temporary folder.
    oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    SetCommandLine(std::vector<std::string>{"orvane"});
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    platform::SetPumpHandler([this] {
      QCoreApplication::processEvents();
      clock_.Advance(10);
    });
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    RegistrazioneAvvioAutomatico = RegistrazionePausaAutomatica = RegistrazioneStopAutomatico = false;
    ChiudiDopoLetturaDaOutlook = ChiudiDopoLetturaDaIE = false;
    pri_ = std::make_unique<TPri>(services_);
    pri_->setWindowState(Qt::WindowNoState);
    pri_->setGeometry(0, 0, 900, 700);
    pri_->show();
    // The start-up work armed by the first showing is not under test here: on a loaded
    // machine it would come in the middle of a test and open the document named on the
    // command line the test has set.
    pri_->CheckVoices->stop();
    DeliverToReader();
  }

  void TearDown() override {
    pri_.reset();
    DeliverToReader();
    platform::SetPumpHandler(nullptr);
    ReadingState = kReadingIdle;
    texts_.reset();
    if (oldTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    fs::remove_all(folder_);
  }

  fs::path Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  // A reader on text; its book area is small enough for one sheet unless tall.
  TTxtReader* Open(const std::string& text, bool tall = false, const std::string& document = "",
                   bool external = false) {
    const fs::path textFile = Write(folder_ / "tmp" / ("0" + std::to_string(files_++) + ".vtm"), text);
    auto* reader = new TTxtReader;
    pri_->MdiArea()->addSubWindow(reader);
    reader->FileName = document.empty() ? (folder_ / "docs" / "doc.txt").string() : document;
    reader->TextFileName = textFile.string();
    reader->External = external;
    reader->setGeometry(0, 0, 800, tall ? 3000 : 260);
    reader->show();
    DeliverToReader();
    reader->LoadDocument();
    DeliverToReader();
    return reader;
  }

  void ParagraphEnd() {
    bridge_.FireParagraphEnd();
    DeliverToReader();
  }
  void Word(std::int32_t offset) {
    bridge_.FireWord(offset);
    DeliverToReader();
  }
  // Reads on until the reading ends (at most limit paragraphs).
  void ReadToTheEnd(int limit = 1000) {
    for (int i = 0; i < limit && ReadingState != kReadingIdle; ++i) ParagraphEnd();
  }

  // The page of the one sheet with a selection and the selected text, code page 1252.
  struct Selection {
    std::int64_t page = -1;
    std::string text;
    int selections = 0;
  };
  static Selection SelectionOf(TTxtReader& reader) {
    Selection s;
    for (auto& sheet : reader.Sheets) {
      const QTextCursor cursor = sheet.memo->textCursor();
      if (!cursor.hasSelection()) continue;
      ++s.selections;
      s.page = sheet.page;
      s.text = Utf16ToCp1252(cursor.selectedText().toStdU16String());
      EXPECT_TRUE(sheet.memo->isVisible()) << "a selection on a hidden sheet";
    }
    return s;
  }

  fs::path folder_;
  std::unique_ptr<::orvane::testing::ScopedTempTextFolder> texts_;
  std::string oldTmp_;
  int files_ = 0;
  FakeSpeechBridge bridge_;
  platform::ManualClock clock_{100000};
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride dialogsOverride_{dialogs_};
  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
};

TEST_F(TxtReaderTest, PagesAndTheBarsFollowTheFileSize) {
  const struct {
    std::size_t size;
    int pages;
  } cases[] = {{0, 0}, {3584, 1}, {3585, 2}, {20000, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TTxtReader* reader = Open(std::string(c.size, 'a'));
    EXPECT_EQ(reader->Paging().PageCount(), c.pages);
    EXPECT_EQ(reader->sbver->maximum(), std::max(0, c.pages * 1000 - 27));
    EXPECT_EQ(reader->TrackBar1->maximum(), std::max(1, c.pages));
    EXPECT_EQ(reader->TalButton1->isEnabled(), c.size != 0) << "nothing to read in an empty text";
    int shown = 0;
    for (auto& sheet : reader->Sheets) shown += sheet.memo->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, c.pages == 0 ? 0 : 1);
    reader->close();
    DeliverToReader();
  }
}

TEST_F(TxtReaderTest, ReadingSpeaksEveryLineOfTheFileAndStopsAtItsRealEnd) {
  // The last line has no line break and the last block is short: nothing of the zero
  // padding beyond the file's end may be spoken or selected.
  const std::string text = Lines(70) + "\r\n   \r\nultima riga senza a capo";
  TTxtReader* reader = Open(text);
  ASSERT_GT(reader->Paging().PageCount(), 1);
  reader->TalButton1Click();
  ASSERT_EQ(ReadingState, kReadingSpeaking);
  for (int i = 0; i < 200 && ReadingState != kReadingIdle; ++i) {
    Word(0);
    Word(-1);  // the paragraph's end: the caret goes to the line break
    ParagraphEnd();
  }
  EXPECT_EQ(ReadingState, kReadingIdle);
  ASSERT_EQ(bridge_.spoken.size(), 71u);
  std::string joined;
  for (const std::string& p : bridge_.spoken) {
    EXPECT_EQ(p.find('\0'), std::string::npos);
    joined += p;
  }
  EXPECT_EQ(bridge_.spoken.back(), "\nultima riga senza a capo");
  EXPECT_EQ(joined, Lines(70).substr(0, Lines(70).size() - 1) + "\nultima riga senza a capo");
  EXPECT_EQ(SelectionOf(*reader).selections, 0) << "the end of a reading clears the selection";
  EXPECT_TRUE(reader->TalButton1->isEnabled());
  EXPECT_TRUE(reader->TrackBar1->isEnabled());
}

TEST_F(TxtReaderTest, GarbageIsShownAndReadToItsEndWithoutHarm) {
  std::mt19937 random(6);
  std::string garbage(20000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  TTxtReader* reader = Open(garbage);
  reader->TalButton1Click();
  for (int i = 0; i < 5000 && ReadingState != kReadingIdle; ++i) {
    const std::int32_t size = static_cast<std::int32_t>(bridge_.spoken.back().size());
    Word(static_cast<std::int32_t>(random() % (size + 40)) - 20);
    if (random() % 3 == 0) reader->sbver->setValue(static_cast<int>(random() % (reader->sbver->maximum() + 1)));
    ParagraphEnd();
  }
  EXPECT_EQ(ReadingState, kReadingIdle) << "the reading reached the end";
  std::size_t spoken = 0;
  for (const std::string& p : bridge_.spoken) spoken += p.size();
  EXPECT_LE(spoken, garbage.size());
}

TEST_F(TxtReaderTest, AFileOfBlankLinesEndsTheReadingAtOnce) {
  TTxtReader* reader = Open("\r\n   \r\n\r\n\t\r\n");
  reader->TalButton1Click();
  EXPECT_TRUE(bridge_.spoken.empty());
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(reader->Reader().ReadingNumber, 0);
}

TEST_F(TxtReaderTest, ReadBeginsOnThePageOfTheTrackBar) {
  const std::string text = Lines(200);
  TTxtReader* reader = Open(text);
  reader->TrackBar1->setValue(3);
  DeliverToReader();
  reader->TalButton1Click();
  ASSERT_EQ(bridge_.spoken.size(), 1u);
  std::int64_t start = 0, end = reader->Paging().PageFirst(2) - 1;
  std::string expected;
  ASSERT_TRUE(reader->Paging().NextParagraph(start, end, expected));
  EXPECT_EQ(bridge_.spoken[0], expected);
  EXPECT_FALSE(reader->TrackBar1->isEnabled());
}

TEST_F(TxtReaderTest, ParagraphAndPageMovesRestartTheReadingAtTheirPlace) {
  const std::string text = Lines(200);
  TTxtReader* reader = Open(text);
  txt::TxtPaging& paging = reader->Paging();
  const std::int64_t pages = paging.PageCount();
  // The paragraph a reading starting at offset speaks first.
  auto paragraphAt = [&](std::int64_t offset) {
    std::int64_t start = 0, end = offset - 1;
    std::string p;
    EXPECT_TRUE(paging.NextParagraph(start, end, p));
    return p;
  };
  const std::size_t size = Lines(1).size();
  // Line n without its LF, as the first paragraph of a reading speaks it.
  auto line = [&](int n) { return text.substr(static_cast<std::size_t>(n) * size, size - 1); };
  ASSERT_EQ(line(1).substr(0, 8), "riga 001");

  reader->TalButton1Click();
  EXPECT_EQ(bridge_.spoken.back(), line(0));
  for (int i = 0; i < 5; ++i) ParagraphEnd();
  EXPECT_EQ(bridge_.spoken.back(), "\n" + line(5));

  const struct {
    const char* name;
    QToolButton* button;
    std::string expected;
  } moves[] = {
      {"next paragraph", reader->TalButton5, "\n" + line(6)},
      {"previous paragraph", reader->TalButton4, line(5)},
      {"previous paragraph again", reader->TalButton4, line(4)},
      {"next page", reader->TalButton7, paragraphAt(paging.PageFirst(1))},
      {"next page again", reader->TalButton7, paragraphAt(paging.PageFirst(2))},
      {"previous page", reader->TalButton6, paragraphAt(paging.PageFirst(1))},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(m.button->isEnabled());
    m.button->click();
    EXPECT_EQ(ReadingState, kReadingSpeaking);
    EXPECT_EQ(bridge_.spoken.back(), m.expected);
  }

  // Next page on the last page stays there; previous page on the first stays there.
  for (int i = 0; i < pages + 2; ++i) reader->TalButton7->click();
  EXPECT_EQ(bridge_.spoken.back(), paragraphAt(paging.PageFirst(pages - 1)));
  reader->TalButton7->click();
  EXPECT_EQ(bridge_.spoken.back(), paragraphAt(paging.PageFirst(pages - 1)));
  for (int i = 0; i < pages + 2; ++i) reader->TalButton6->click();
  EXPECT_EQ(bridge_.spoken.back(), line(0));
  // Previous paragraph from the file's first line starts it again.
  reader->TalButton4->click();
  EXPECT_EQ(bridge_.spoken.back(), line(0));
}

TEST_F(TxtReaderTest, TheSpokenWordIsSelectedOnItsPageWhichIsScrolledIntoTheBook) {
  const std::string text = Lines(200);
  TTxtReader* reader = Open(text);
  reader->TalButton1Click();
  // On to the paragraph of line 130, several pages on.
  for (int i = 0; i < 130; ++i) ParagraphEnd();
  const std::string& paragraph = bridge_.spoken.back();
  ASSERT_EQ(paragraph.substr(1, 8), "riga 130");
  // The paragraph begins with the LF before the line.
  const std::int64_t start = 130 * static_cast<std::int64_t>(Lines(1).size()) - 1;
  const std::int64_t page = reader->Paging().PageOf(start + 10);
  ASSERT_GE(page, 2);
  Word(9);  // the blank before "alfa": selected with it
  Selection s = SelectionOf(*reader);
  EXPECT_EQ(s.selections, 1);
  EXPECT_EQ(s.page, page);
  EXPECT_EQ(s.text, " alfa");
  EXPECT_EQ(reader->TrackBar1->value(), page + 1) << "the book shows the word's page";
  Word(15);
  s = SelectionOf(*reader);
  EXPECT_EQ(s.text, "beta");

  // The user scrolls elsewhere; the next word brings its page back.
  reader->sbver->setValue(0);
  DeliverToReader();
  Word(20);
  s = SelectionOf(*reader);
  EXPECT_EQ(s.page, page);
  EXPECT_EQ(s.text, "gamma");
}

// At a large reading font a sheet is wider than the book, which shows its middle: every
// word read, at a line's end as at its start, is brought into view across as well as down,
// and the horizontal bar is reached by Tab and moved by the arrows.
TEST_F(TxtReaderTest, TheSpokenWordIsInViewAcrossAtALargeFont) {
  pri_->setGeometry(0, 0, 1700, 900);
  pri_->ReadingFont = QFont(QStringLiteral("DejaVu Serif"), 26);
  std::string line = "Paragrafo 1.";
  for (int i = 0; line.size() < 900; ++i) line += " parola" + std::to_string(i);
  TTxtReader* reader = Open(line + "\r\n" + Lines(5));
  reader->setGeometry(0, 0, 1600, 700);
  DeliverToReader();
  const int sheetWidth = reader->Sheets[0].memo->width();
  ASSERT_GT(sheetWidth, reader->LibroPanel->width()) << "the font did not make the sheet wider than the book";
  ASSERT_TRUE(reader->sbor->isVisible());
  EXPECT_EQ(reader->sbor->value(), reader->sbor->maximum() / 2) << "the sheets start centred";

  reader->TalButton1Click();
  const std::string paragraph = bridge_.spoken.back();
  ASSERT_EQ(paragraph.substr(0, 12), "Paragrafo 1.");
  int words = 0, moved = 0;
  for (std::size_t at = 0; at < paragraph.size(); ++at) {
    if (paragraph[at] == ' ' || (at > 0 && paragraph[at - 1] != ' ')) continue;
    const int before = reader->sbor->value();
    Word(static_cast<std::int32_t>(at));
    moved += reader->sbor->value() != before;
    ++words;
    const Selection s = SelectionOf(*reader);
    ASSERT_EQ(s.selections, 1);
    for (auto& sheet : reader->Sheets) {
      const QTextCursor cursor = sheet.memo->textCursor();
      if (!cursor.hasSelection()) continue;
      QTextCursor start(sheet.memo->document()), end(sheet.memo->document());
      start.setPosition(cursor.selectionStart());
      end.setPosition(cursor.selectionEnd());
      const int left = sheet.memo->viewport()->mapTo(reader->LibroPanel, sheet.memo->cursorRect(start).topLeft()).x();
      const int right = sheet.memo->viewport()->mapTo(reader->LibroPanel, sheet.memo->cursorRect(end).topLeft()).x();
      EXPECT_GE(left, 0) << "\"" << s.text << "\" begins left of the book";
      EXPECT_LE(right, reader->LibroPanel->width()) << "\"" << s.text << "\" ends right of the book";
    }
  }
  EXPECT_GT(words, 60);
  EXPECT_GT(moved, 1) << "the bar moved to follow the words";
  reader->TalButton3Click();

  // The keyboard: Tab from the vertical bar reaches the horizontal one, and the arrows move it.
  reader->sbver->setFocus(Qt::TabFocusReason);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(reader->sbver, &tab);
  ASSERT_TRUE(reader->sbor->hasFocus());
  reader->sbor->setValue(100);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(reader->sbor, &right);
  const int afterRight = reader->sbor->value();
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(reader->sbor, &left);
  QApplication::sendEvent(reader->sbor, &left);
  EXPECT_GT(afterRight, 100);
  EXPECT_LT(reader->sbor->value(), 100) << afterRight;
  EXPECT_EQ(reader->Sheets[0].memo->x(), 10 - reader->sbor->value());
}

TEST_F(TxtReaderTest, AWordSplitBetweenTwoPagesIsFoundOnItsFirstPage) {
  // A word from byte 1999 runs past the end of block 0 with no separator after index
  // 2048: its first 50 bytes stay on page 0, the rest opens page 1. The book is looking
  // at a page far away when the word is reported.
  std::string text = "inizio\r\n" + std::string(1990, 'x') + " " + std::string(1700, 'y') + "\r\n";
  text += Lines(200);
  TTxtReader* reader = Open(text);
  ASSERT_EQ(reader->Paging().ReadPage(0).last, 2048);
  reader->TalButton1Click();
  ParagraphEnd();
  ParagraphEnd();
  ASSERT_EQ(bridge_.spoken.back().substr(0, 5), "yyyyy");
  reader->sbver->setValue(5000);
  DeliverToReader();
  Word(0);
  const Selection s = SelectionOf(*reader);
  EXPECT_EQ(s.page, 0);
  EXPECT_EQ(s.text, std::string(50, 'y')) << "selected up to the page's end";

  // An offset beyond the text is shown nowhere, and the reading goes on.
  Word(1000000);
  EXPECT_EQ(ReadingState, kReadingSpeaking);
}

TEST_F(TxtReaderTest, SearchFindsTextAcrossABlockSeamThenTheNextOneThenStartsAgain) {
  std::string text = Lines(1200);  // 72000 bytes
  const std::string needle = "Parola Cercata";
  text.replace(32760, needle.size(), needle);  // across the seam of the first search block
  text.replace(60000, needle.size(), "parola cercata");
  TTxtReader* reader = Open(text);
  reader->BitBtn1Click();
  ASSERT_TRUE(dialogs_.FindIsOpen());
  platform::FindRequest request;
  request.text = "PAROLA cercata";

  ASSERT_TRUE(dialogs_.PressFindNext(request));
  Selection s = SelectionOf(*reader);
  EXPECT_EQ(s.text, needle);
  EXPECT_EQ(s.page, reader->Paging().PageOf(32760));
  EXPECT_EQ(reader->SearchStart(), 32760 + static_cast<std::int64_t>(needle.size()));

  ASSERT_TRUE(dialogs_.PressFindNext(request));
  s = SelectionOf(*reader);
  EXPECT_EQ(s.text, "parola cercata");
  EXPECT_EQ(s.page, reader->Paging().PageOf(60000));

  ASSERT_TRUE(dialogs_.PressFindNext(request));
  const auto boxes = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, FormatMessage(GetMessageText(10), {request.text}));
  EXPECT_EQ(boxes[0].caption, GetMessageText(11));
  EXPECT_EQ(reader->SearchStart(), 0);

  ASSERT_TRUE(dialogs_.PressFindNext(request));
  EXPECT_EQ(SelectionOf(*reader).text, needle) << "after the last match the search starts at the top";
}

// --- Windows opened on a file a plug-in handed over ---

struct HandOverCase {
  const char* name;
  const char* commandSwitch;  // nullptr: none
  bool outlookSetting;
  bool ieSetting;
  bool handOverName;  // the document is "ov4out1.txt" in the system's temporary folder
  bool external;
  bool documentDeletedAtEnd;
  bool textDeletedAtEnd;
  bool programEnds;
  bool documentDeletedOnClose;
};

TEST_F(TxtReaderTest, TheEndOfAReadingDeletesTheFilesAndEndsTheProgramOnlyAsItsSettingSays) {
  const HandOverCase cases[] = {
      {"/cdl with its setting on", "/cdl", true, false, true, true, true, true, true, true},
      {"/CDL in capitals", "/CDL", true, false, true, true, true, true, true, true},
      {"/cdl with only the other setting on", "/cdl", false, true, true, true, false, false, false, true},
      {"/cdi with its setting on", "/cdi", false, true, true, true, true, true, true, true},
      {"/cdi with its setting off", "/cdi", true, false, true, true, false, false, false, true},
      {"a user's file is never deleted", "/cdl", true, true, false, true, false, true, true, false},
      {"a window the user opened", "/cdl", true, true, true, false, false, false, false, false},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> params{"orvane", "doc"};
    if (c.commandSwitch) params.push_back(c.commandSwitch);
    SetCommandLine(params);
    ChiudiDopoLetturaDaOutlook = c.outlookSetting;
    ChiudiDopoLetturaDaIE = c.ieSetting;
    const fs::path document = Write(c.handOverName ? folder_ / "tmp" / "ov4out1.txt" : folder_ / "docs" / "ov4out1.txt",
                                    "Testo della mail.\r\n");
    QPointer<TTxtReader> reader = Open("Testo della mail.\r\n", false, document.string(), c.external);
    const fs::path textFile = reader->TextFileName;
    ASSERT_TRUE(pri_->isVisible());
    reader->TalButton1Click();
    ReadToTheEnd();
    DeliverToReader();
    EXPECT_EQ(ReadingState, kReadingIdle);
    EXPECT_EQ(!fs::exists(document), c.documentDeletedAtEnd);
    EXPECT_EQ(!fs::exists(textFile), c.textDeletedAtEnd);
    EXPECT_EQ(!pri_->isVisible(), c.programEnds);
    if (reader) reader->close();
    DeliverToReader();
    EXPECT_FALSE(reader) << "closed and freed";
    EXPECT_EQ(!fs::exists(document), c.documentDeletedAtEnd || c.documentDeletedOnClose);
    EXPECT_FALSE(fs::exists(textFile)) << "the converted text goes with its window";
    // The next case starts with a main window of its own.
    pri_ = std::make_unique<TPri>(services_);
    pri_->setWindowState(Qt::WindowNoState);
    pri_->setGeometry(0, 0, 900, 700);
    pri_->show();
    DeliverToReader();
    fs::remove(document);
  }
}

TEST_F(TxtReaderTest, StopEndsAReadingWithTheSameCloseAfterReadingEffects) {
  SetCommandLine(std::vector<std::string>{"orvane", "doc", "/cdi"});
  ChiudiDopoLetturaDaIE = true;
  const fs::path document = Write(folder_ / "tmp" / "ov4ie3.txt", Lines(50));
  TTxtReader* reader = Open(Lines(50), false, document.string(), true);
  const fs::path textFile = reader->TextFileName;
  reader->TalButton1Click();
  ParagraphEnd();
  ASSERT_EQ(ReadingState, kReadingSpeaking);
  reader->TalButton3Click();
  DeliverToReader();
  EXPECT_FALSE(fs::exists(document));
  EXPECT_FALSE(fs::exists(textFile));
  EXPECT_FALSE(pri_->isVisible());
}

TEST_F(TxtReaderTest, AWindowOpenedForAPlugInFillsTheMainWindow) {
  // Opened the way the program opens a converted document, once for a user and once for the
  // browser band's hand-over.
  LifetimeServices services;
  AddTextReaderServices(services);
  pri_->resize(1000, 700);
  pri_->show();
  DeliverToReader();
  for (const bool handedOver : {false, true}) {
    SetCommandLine(handedOver ? std::vector<std::string>{"orvane", "doc", "/cdi"}
                              : std::vector<std::string>{"orvane", "doc"});
    const fs::path textFile = Write(folder_ / "tmp" / (handedOver ? "ov4ie9.txt" : "9.vtm"), Lines(20));
    QWidget* reader = services.createTextReader(*pri_, textFile.string(), textFile.string(), handedOver);
    DeliverToReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->isMaximized(), handedOver);
    if (handedOver) {
      EXPECT_EQ(reader->size(), pri_->MdiArea()->viewport()->size());
    }
    reader->close();
    DeliverToReader();
  }
  SetCommandLine(std::vector<std::string>{"orvane"});
}

TEST_F(TxtReaderTest, FormattingThatSucceedsReloadsTheTextFromItsFirstPage) {
  // Two lines of one paragraph: formatting joins them.
  TTxtReader* reader = Open("Una riga\r\nspezzata.\r\n" + Lines(100));
  reader->TrackBar1->setValue(2);
  DeliverToReader();
  const std::int64_t before = reader->Paging().Size();
  reader->BitBtn2Click();
  DeliverToReader();
  EXPECT_NE(reader->Paging().Size(), before) << "the reformatted file is read again";
  EXPECT_EQ(reader->TrackBar1->value(), 1);
}

}  // namespace
}  // namespace orvane
