// The PDF window on generated documents, offscreen, with scripted message boxes: opening
// (failures, the password prompt), the layout in single and double view, the zoom limits,
// the page edit, the recent view, and closing while the window waits in an event pump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PDFReader.h"
#include "app/pdf/PdfPasswordPrompt.h"
#include "common/tests/support/ScopedTempTextFolder.h"
#include "common/MessageTable.h"
#include "pdflib/tests/page_documents.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A key pressed and released on widget, as typed.
void KeyClick(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// The numbered pages (300 × 200 points) made A4 (595 × 842); the box keeps its length, so
// the cross-reference offsets stay right.
std::string A4Pages(int count) {
  std::string data = pagedocs::MakeNumberedPages(count);
  const std::string from = "/MediaBox [0 0 300 200]";
  data.replace(data.find(from), from.size(), "/MediaBox [0 0 595 842]");
  return data;
}

// One page whose content stream's parameters nest 100,000 dictionaries deep: its content
// cannot be read, by this program or by the peer readers.
// A document whose page (or, with a readable first page, whose second page) has content nested
// too deep to read.
std::string UnreadablePage(bool readableFirstPage = false) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<< /A ";
  deep += "1";
  for (int i = 0; i < 100000; ++i) deep += " >>";
  const std::string unreadable = "<< /Length 13 /DecodeParms " + deep + " >>\nstream\n0 0 m 9 9 l S\nendstream";
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, readableFirstPage ? "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"
                                   : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>");
  w.AddObject(4, readableFirstPage ? "<< /Length 13 >>\nstream\n0 0 m 9 9 l S\nendstream" : unreadable);
  if (!readableFirstPage) {
    w.AddStartXRef(w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>"));
    return w.data;
  }
  w.AddObject(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 6 0 R >>");
  w.AddObject(6, unreadable);
  w.AddStartXRef(w.AddTable("0 7\n" + w.Entries(0, 7), "<< /Size 7 /Root 1 0 R >>"));
  return w.data;
}

class PdfWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pdf_window_gui_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "registry");
    ::setenv("ORVANE_REGISTRY_DIR", (folder_ / "registry").c_str(), 1);
    texts_ = std::make_unique<::orvane::testing::ScopedTempTextFolder>(folder_ / "texts");
    area_ = std::make_unique<QMdiArea>();
    area_->resize(1000, 800);
    area_->show();
  }

  void TearDown() override {
    for (QMdiSubWindow* w : area_->subWindowList()) w->close();
    Deliver();
    area_.reset();
    TDocumentoPDF::WaitForClosedDocuments();
    platform::SetPumpHandler(nullptr);
    texts_.reset();
    fs::remove_all(folder_);
  }

  static void Deliver() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

  TPDFReader* NewWindow() {
    auto* reader = new TPDFReader;
    area_->addSubWindow(reader);
    reader->screenDpiForTests = 96;
    reader->screenSizeForTests = QSize(1280, 1024);
    reader->setGeometry(0, 0, 900, 700);
    reader->show();
    Deliver();
    return reader;
  }

  // Lets the worker deliver until every placed picture shows its page.
  static bool WaitForPages(TPDFReader& reader) {
    for (int i = 0; i < 2000; ++i) {
      Deliver();
      bool all = true;
      for (int p = 0; p < TPDFReader::kPictureCount; ++p)
        if (reader.PicturePage[p] > 0 && reader.PictureTags[p] != reader.PicturePage[p]) all = false;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Page -> picture of the current layout.
  static std::map<int, QLabel*> Placed(const TPDFReader& reader) {
    std::map<int, QLabel*> placed;
    for (int p = 0; p < TPDFReader::kPictureCount; ++p)
      if (reader.PicturePage[p] > 0) placed[reader.PicturePage[p]] = reader.Pictures[p];
    return placed;
  }

  static std::set<int> PlacedPages(const TPDFReader& reader) {
    std::set<int> pages;
    for (const auto& [page, picture] : Placed(reader)) pages.insert(page);
    return pages;
  }

  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    KeyClick(edit, Qt::Key_Backspace, QStringLiteral("\b"));
    for (const QChar c : text) KeyClick(edit, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    KeyClick(edit, Qt::Key_Return, QStringLiteral("\r"));
    Deliver();
  }

  fs::path folder_;
  std::unique_ptr<::orvane::testing::ScopedTempTextFolder> texts_;
  std::unique_ptr<QMdiArea> area_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride override_{dialogs_};
};

// A damaged document, and one encrypted in a way the library cannot read (AES-256, which
// no password opens), each with its own message.
TEST_F(PdfWindowTest, FailedOpensWarnOnce) {
  pagedocs::Documents documents(1);
  const std::string aes256 = (folder_ / "aes256.pdf").string();
  ASSERT_EQ(xreftest::RunProgram({"qpdf", "--encrypt", "", "owner", "256", "--", documents.plain.Path(), aes256})
                .status,
            0);
  const struct {
    const char* name;
    std::string file;
    int message;
  } cases[] = {
      {"garbage.pdf", Write("garbage.pdf", "this is no PDF file at all\n"), 237},
      {"empty.pdf", Write("empty.pdf", pagedocs::MakeNumberedPages(0)), 237},
      {"unreadable.pdf", Write("unreadable.pdf", UnreadablePage()), 237},
      {"aes256.pdf", aes256, 270},
  };
  for (const auto& c : cases) {
    dialogs_.ClearCalls();
    TPDFReader* reader = NewWindow();
    EXPECT_FALSE(reader->OpenDocument(c.file)) << c.name;
    ASSERT_EQ(dialogs_.Calls().size(), 1u) << c.name;
    EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(c.message)) << c.name;
    EXPECT_EQ(dialogs_.Calls()[0].caption, GetMessageText(133)) << c.name;
    EXPECT_EQ(dialogs_.Calls()[0].icon, platform::MessageKind::Warning) << c.name;
    reader->close();
    Deliver();
  }
}

// A later page that cannot be drawn is told of once, as other damage is, not left blank unsaid.
TEST_F(PdfWindowTest, AnUnreadableLaterPageWarnsOnce) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("second.pdf", UnreadablePage(true))));
  for (int i = 0; i < 2000 && dialogs_.Calls().empty(); ++i) {
    Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(dialogs_.Calls().size(), 1u);
  EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(237));
  EXPECT_EQ(dialogs_.Calls()[0].icon, platform::MessageKind::Warning);
  // Drawn again at another zoom, the page fails again without a second message.
  Type(reader->Edit1, QStringLiteral("150"));
  for (int i = 0; i < 200; ++i) {
    Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(dialogs_.Calls().size(), 1u);
  reader->close();
  Deliver();
}

TEST_F(PdfWindowTest, SingleAndDoubleViewPlaceTheRequestedPages) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("ten.pdf", pagedocs::MakeNumberedPages(10))));
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("1 di 10"));
  EXPECT_EQ(PlacedPages(*reader), (std::set<int>{1, 2, 3}));
  reader->GoToPage(5);
  EXPECT_EQ(reader->CurrentPage(), 5);
  EXPECT_EQ(PlacedPages(*reader), (std::set<int>{4, 5, 6, 7}));
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("5 di 10"));
  ASSERT_TRUE(WaitForPages(*reader));
  // Page 5 is at the top, the others one picture height plus 5 pixels apart.
  auto placed = Placed(*reader);
  const int height = placed[5]->height();
  EXPECT_GT(height, 0);
  EXPECT_EQ(placed[5]->y(), 4);  // the position is one unit past the page's start
  EXPECT_EQ(placed[6]->y() - placed[5]->y(), height + 5);
  EXPECT_EQ(placed[5]->y() - placed[4]->y(), height + 5);

  reader->BitBtn3->click();
  Deliver();
  EXPECT_TRUE(reader->DoublePage);
  EXPECT_EQ(reader->sbver->maximum(), 200 * 12 - 1);
  EXPECT_EQ(PlacedPages(*reader), (std::set<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("4 di 10"));
  ASSERT_TRUE(WaitForPages(*reader));
  placed = Placed(*reader);
  // Pairs side by side, the even page on the left, one pixel apart.
  EXPECT_EQ(placed[4]->y(), placed[5]->y());
  EXPECT_EQ(placed[5]->x() - (placed[4]->x() + placed[4]->width()), 1);
  EXPECT_EQ(placed[6]->y() - placed[4]->y(), placed[4]->height() + 5);
  // No two pages share a picture.
  std::set<QLabel*> pictures;
  for (const auto& [page, picture] : placed) pictures.insert(picture);
  EXPECT_EQ(pictures.size(), placed.size());

  // Typing 7 in the page edit shows the pair 6 and 7 at the top.
  Type(reader->Edit2, QStringLiteral("7"));
  EXPECT_EQ(reader->CurrentPage(), 7);
  EXPECT_EQ(reader->sbver->value(), 1201);
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("6 di 10"));
  ASSERT_TRUE(WaitForPages(*reader));
  placed = Placed(*reader);
  EXPECT_EQ(placed[6]->y(), placed[7]->y());
  EXPECT_LT(placed[6]->x(), placed[7]->x());
  EXPECT_LE(std::abs(placed[6]->y() - 5), 1);

  // Next and previous page move by a pair; back to single pages the bar is cut.
  reader->BitBtn8->click();
  Deliver();
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("8 di 10"));
  reader->BitBtn7->click();
  Deliver();
  EXPECT_EQ(reader->Edit2->text(), QStringLiteral("6 di 10"));
  Type(reader->Edit2, QStringLiteral("10"));
  reader->BitBtn4->click();
  Deliver();
  EXPECT_FALSE(reader->DoublePage);
  EXPECT_EQ(reader->sbver->maximum(), 1999);
  EXPECT_LE(reader->sbver->value(), 1999);
  EXPECT_EQ(reader->CurrentPage(), 10);
}

TEST_F(PdfWindowTest, OnePageDocumentHasNoPaging) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("one.pdf", pagedocs::MakeNumberedPages(1))));
  for (QWidget* w : std::initializer_list<QWidget*>{reader->BitBtn3, reader->BitBtn4, reader->BitBtn7,
                                                    reader->BitBtn8, reader->Edit2})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(PlacedPages(*reader), (std::set<int>{1}));
  EXPECT_EQ(reader->sbver->maximum(), 199);
  ASSERT_TRUE(WaitForPages(*reader));
  const QLabel* picture = Placed(*reader)[1];
  // 300 × 200 points at 96 dots per inch, centred on the panel.
  EXPECT_EQ(picture->size(), QSize(400, 267));
  EXPECT_EQ(picture->x(), (reader->LibroPanel->width() - 400) / 2);
}

TEST_F(PdfWindowTest, ZoomStaysWithinTheScreenAndFiveThousandPixels) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("a4.pdf", A4Pages(3))));
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("100 %"));
  reader->screenSizeForTests = QSize(1280, 1024);
  // 480 dots per inch would make the page about 5613 pixels high.
  Type(reader->Edit1, QStringLiteral("500"));
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("100 %"));
  EXPECT_EQ(reader->Document->Zoom, 100);
  // Letters are not typed; Enter on no number shows the zoom again.
  Type(reader->Edit1, QStringLiteral("abc"));
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("100 %"));
  reader->BitBtn1->click();
  Deliver();
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("80 %"));
  EXPECT_EQ(reader->Document->Resolution, 77);
  // 60 % would make the page 678 pixels high, below 1024 - 320.
  reader->BitBtn1->click();
  Deliver();
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("80 %"));
  // A zoom that is allowed is taken, and the pictures follow once the pages arrive.
  Type(reader->Edit1, QStringLiteral("150"));
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("150 %"));
  ASSERT_TRUE(WaitForPages(*reader));
  EXPECT_EQ(Placed(*reader)[1]->height(), reader->Document->PageHeightPx);
  EXPECT_NEAR(reader->Document->PageHeightPx, 842 * 144 / 72, 2);
  // Typed and left without Enter: the box shows again the zoom the pages are drawn at.
  area_->activateWindow();
  QApplication::setActiveWindow(area_.get());
  for (int i = 0; i < 300 && !area_->isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(area_->isActiveWindow());
  reader->Edit1->setFocus(Qt::TabFocusReason);
  reader->Edit1->selectAll();
  for (const QChar c : QStringLiteral("75")) KeyClick(reader->Edit1, Qt::Key_0 + c.digitValue(), QString(c));
  ASSERT_EQ(reader->Edit1->text(), QStringLiteral("75"));
  KeyClick(reader->Edit1, Qt::Key_Tab, QStringLiteral("\t"));
  Deliver();
  EXPECT_FALSE(reader->Edit1->hasFocus()) << "Tab left the keyboard in the box";
  EXPECT_EQ(reader->Edit1->text(), QStringLiteral("150 %"));
  EXPECT_EQ(reader->Document->Zoom, 150);
}

// A zoom or page-view button pressed from the keyboard keeps it, to be pressed again; one
// pressed with the mouse (which gives a tool button no keyboard) hands it to the page bar.
TEST_F(PdfWindowTest, AViewButtonPressedFromTheKeyboardKeepsIt) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("a4.pdf", A4Pages(3))));
  area_->activateWindow();
  QApplication::setActiveWindow(area_.get());
  for (int i = 0; i < 300 && !area_->isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(area_->isActiveWindow());
  const struct {
    const char* what;
    QToolButton* button;
  } buttons[] = {{"zoom in", reader->BitBtn2}, {"zoom out", reader->BitBtn1}, {"fit width", reader->BitBtn5},
                 {"fit height", reader->BitBtn6}, {"double pages", reader->BitBtn3}, {"single pages", reader->BitBtn4}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.what);
    ASSERT_TRUE(b.button->isEnabled());
    b.button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b.button->hasFocus());
    const int pressed = reader->Document->Zoom * 10 + reader->DoublePage;
    KeyClick(b.button, Qt::Key_Space, QStringLiteral(" "));
    Deliver();
    EXPECT_TRUE(b.button->hasFocus()) << "the keyboard went to "
                                      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_NE(reader->Document->Zoom * 10 + reader->DoublePage, pressed) << "Space did not press the button";
  }
  reader->Edit2->setFocus();
  reader->BitBtn2->click();
  Deliver();
  EXPECT_TRUE(reader->sbver->hasFocus()) << "a press with the mouse leaves the page bar without the keyboard";
}

// The boxes sift typed characters only: the editing shortcuts edit as in any box.
TEST_F(PdfWindowTest, TheZoomAndPageBoxesLetTheEditingShortcutsThrough) {
  TPDFReader* reader = NewWindow();
  ASSERT_TRUE(reader->OpenDocument(Write("a4.pdf", A4Pages(3))));
  for (QLineEdit* edit : {reader->Edit1, reader->Edit2}) {
    ASSERT_FALSE(edit->text().isEmpty());
    edit->deselect();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    QApplication::sendEvent(edit, &selectAll);
    EXPECT_EQ(edit->selectedText(), edit->text()) << edit->objectName().toStdString();
    const QString before = edit->text();
    edit->end(false);
    KeyClick(edit, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), before) << "a letter is still not typed";
  }
}

TEST_F(PdfWindowTest, RecentViewIsSavedOnCloseAndRestoredOnReopen) {
  const std::string file = Write("twenty.pdf", A4Pages(20));
  int position = 0;
  {
    QPointer<TPDFReader> reader = NewWindow();
    ASSERT_TRUE(reader->OpenDocument(file));
    reader->BitBtn3->click();
    Deliver();
    reader->GoToPage(12);
    Type(reader->Edit1, QStringLiteral("150"));
    ASSERT_EQ(reader->Document->Zoom, 150);
    reader->sbver->setValue(reader->sbver->value() + 37);
    position = reader->sbver->value();
    reader->close();
    Deliver();
    EXPECT_FALSE(reader);
  }
  TPDFReader* again = NewWindow();
  ASSERT_TRUE(again->OpenDocument(file));
  EXPECT_TRUE(again->DoublePage);
  EXPECT_EQ(again->Document->Zoom, 150);
  EXPECT_EQ(again->Edit1->text(), QStringLiteral("150 %"));
  EXPECT_EQ(again->sbver->value(), position);
  EXPECT_EQ(again->CurrentPage(), 13);
}

TEST_F(PdfWindowTest, PasswordPromptAsksAgainUntilRightOrCancelled) {
  pagedocs::Documents documents(2);
  if (!documents.encrypted) GTEST_SKIP() << "qpdf could not encrypt";
  // Wrong, then right: the document opens.
  TPDFReader* reader = NewWindow();
  int asked = 0;
  bool opened = false;
  const std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
    auto* prompt = qobject_cast<TChiediPwdPdf*>(dialog);
    ASSERT_NE(prompt, nullptr);
    ++asked;
    EXPECT_EQ(prompt->Edit1->echoMode(), QLineEdit::Password);
    prompt->Edit1->setText(asked == 1 ? QStringLiteral("wrong") : QStringLiteral("user"));
    KeyClick(prompt->Edit1, Qt::Key_Return, QStringLiteral("\r"));
  };
  // The prompt is modal: each showing is answered from inside its own loop.
  QTimer watcher;
  QPointer<QWidget> last;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != last) {
      last = modal;
      QTimer::singleShot(0, modal, [&, modal] { answer(modal); last = nullptr; });
    }
  });
  watcher.start(5);
  opened = reader->OpenDocument(documents.aes128);
  watcher.stop();
  EXPECT_TRUE(opened);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(reader->PageCount(), 2);
  EXPECT_TRUE(dialogs_.Calls().empty());
  ASSERT_TRUE(ChiediPwdPdf);
  // The edit keeps the last password for the next document; Esc cancels without a message.
  TPDFReader* second = NewWindow();
  bool secondOpened = true;
  platform::testing::WithModal([&] { secondOpened = second->OpenDocument(documents.rc4); },
                               [&](QWidget* dialog) {
                                 auto* prompt = qobject_cast<TChiediPwdPdf*>(dialog);
                                 ASSERT_NE(prompt, nullptr);
                                 EXPECT_EQ(prompt->Edit1->text(), QStringLiteral("user"));
                                 // Both texts show whole, and the edit does not cover the label.
                                 for (const QLabel* label : {prompt->Label1, prompt->Label2}) {
                                   const QSize need = label->wordWrap()
                                       ? QSize(label->width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
                                   EXPECT_GE(label->width(), need.width()) << label->text().toStdString();
                                   EXPECT_GE(label->height(), need.height()) << label->text().toStdString();
                                 }
                                 EXPECT_GE(prompt->Edit1->x(), prompt->Label2->geometry().right());
                                 KeyClick(prompt, Qt::Key_Escape, QStringLiteral("\x1b"));
                               });
  EXPECT_FALSE(secondOpened);
  EXPECT_TRUE(dialogs_.Calls().empty());
}

// A password typed with accented letters opens the file qpdf encrypted with it (revision 3):
// the prompt hands the document the password's own bytes, not its UTF-8.
TEST_F(PdfWindowTest, AnAccentedPasswordTypedInThePromptOpensTheDocument) {
  pagedocs::Documents documents(1);
  const std::string file = (folder_ / "accented.pdf").string();
  ASSERT_EQ(xreftest::RunProgram({"qpdf", "--allow-weak-crypto", "--encrypt", "perché", "owner", "128",
                                  "--use-aes=n", "--", documents.plain.Path(), file})
                .status,
            0);
  TPDFReader* reader = NewWindow();
  bool opened = false;
  platform::testing::WithModal([&] { opened = reader->OpenDocument(file); },
                               [&](QWidget* dialog) {
                                 auto* prompt = qobject_cast<TChiediPwdPdf*>(dialog);
                                 ASSERT_NE(prompt, nullptr);
                                 prompt->Edit1->setText(QStringLiteral("perché"));
                                 KeyClick(prompt->Edit1, Qt::Key_Return, QStringLiteral("\r"));
                               });
  EXPECT_TRUE(opened);
  EXPECT_EQ(reader->PageCount(), 1);
}

// Closing the window from inside any of the event pumps of opening and laying out: the
// waiting handler returns without touching the freed document, and nothing crashes.
TEST_F(PdfWindowTest, ClosingInsideAnyPumpIsSafe) {
  const std::string file = Write("six.pdf", pagedocs::MakeNumberedPages(6));
  for (int closeAt = 1; closeAt <= 12; ++closeAt) {
    QPointer<TPDFReader> reader = NewWindow();
    int pumps = 0;
    platform::SetPumpHandler([&] {
      QCoreApplication::processEvents();
      if (++pumps == closeAt && reader) reader->close();
    });
    reader->OpenDocument(file);
    if (reader) {
      reader->BitBtn2->click();  // zoom in: waits for the worker, then lays out
      if (reader) reader->BitBtn3->click();
    }
    platform::SetPumpHandler(nullptr);
    Deliver();
    EXPECT_FALSE(reader) << "closed at pump " << closeAt;
    if (reader) reader->close();
    Deliver();
  }
}

}  // namespace
}  // namespace orvane
