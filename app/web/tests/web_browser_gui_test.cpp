// The voice web browser over the real Qt WebEngine, offscreen, on pages served by a local
// HTTP server of the test's own, reading through the fake speech bridge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MemoAdapter.h"
#include "app/dialogs/tests/support/DialogTestRoom.h"
#include "app/settings/Settings.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "app/web/WebBrw.h"
#include "common/MessageTable.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using platform::DialogKind;

// Pumps until done() or the bound passes; answers done().
template <typename Done>
bool PumpUntil(Done done, int boundMs = 30000) {
  // Runs every kind of event in slices of at most 20 ms. It asks done() once more after the loop,
  // so a condition met on the very last slice still counts as met.
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void PumpFor(int ms) {
  // The condition never holds, so this only runs events for the whole bound.
  PumpUntil([] { return false; }, ms);
}

std::string Trimmed(const std::string& text) {
  // Spoken texts and the memo carry surrounding white space such as CR LF; trimming leaves only
  // the words to compare.
  return QString::fromStdString(text).trimmed().toStdString();
}

std::vector<TWebBrw*> BrowserWindows() {
  std::vector<TWebBrw*> windows;
  // Windows opened with no area are top-level, so counting them shows whether a link opened a
  // second window.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<TWebBrw*>(widget)) windows.push_back(window);
  }
  return windows;
}

class WebBrowserTest : public testing::DialogTestRoom {
 protected:
  void SetUp() override {
    DialogTestRoom::SetUp();
    // Without a loaded engine nothing can be read, so every test stops here.
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    // The reading globals are reset so that one test's reading cannot leak into the next.
    // Automatic recording and formatting are off, so the spoken text is just the page's
    // paragraphs. New windows are off unless a test turns them on.
    ReadingState = kReadingIdle;
    VoiceNotFullyCompatible = false;
    RegistrazioneAvvioAutomatico = false;
    RegistrazioneStopAutomatico = false;
    FormattazioneAutomatica = false;
    WebBrwApriNuoveFinestre = false;
    // The local server serves this directory.
    std::filesystem::create_directory(root_ + "site");
  }

  void TearDown() override {
    // Deletes every window still open, ones a link opened included, so none outlives the test.
    for (TWebBrw* window : BrowserWindows()) delete window;
    if (server_) {
      server_->kill();
      server_->waitForFinished(5000);
    }
    // Reset again, since a test that fails mid-reading leaves the state speaking.
    ReadingState = kReadingIdle;
    DialogTestRoom::TearDown();
  }

  void WritePage(const std::string& name, const std::string& html) {
    std::ofstream(root_ + "site/" + name, std::ios::binary) << html;
  }

  // The address of a page of the local server, started on first use.
  std::string Address(const std::string& name) {
    // The server starts on first use and prints its port as its first line. The loop waits until a
    // whole line can be read, or until a 60 s wait gives nothing.
    if (!server_) {
      server_ = std::make_unique<QProcess>();
      server_->start(QStringLiteral(SYSTEM_PYTHON), {QStringLiteral(PAGE_SERVER_SCRIPT), QStringLiteral("--root"),
                                                 QString::fromStdString(root_ + "site")});
      EXPECT_TRUE(server_->waitForStarted(60000));
      while (!server_->canReadLine() && server_->waitForReadyRead(60000)) {
      }
      // toInt gives 0 for an unreadable line, which the next check reports.
      port_ = server_->readLine().trimmed().toInt();
      EXPECT_GT(port_, 0);
    }
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

  // A shown window, on its own.
  TWebBrw* NewWindow() {
    // With no area the window stands on its own at 800 by 600.
    TWebBrw* window = TWebBrw::Open(nullptr, QSize(800, 600));
    EXPECT_NE(window, nullptr);
    return window;
  }

  // Goes to a page of the server and waits until its title is shown.
  static void Load(TWebBrw& window, const std::string& address, const std::string& title) {
    window.Navigate(QString::fromStdString(address));
    // The title can show before the page's text is taken, so the second wait is for
    // Content().read.
    EXPECT_TRUE(PumpUntil([&] { return window.Browser().Title() == title; })) << address;
    EXPECT_TRUE(PumpUntil([&] { return window.Browser().Content().read; }));
  }

  // A click of the left button at the middle of the page's width, heightPart of the way
  // down, as the user makes it.
  static void Click(TWebBrw& window, double heightPart) {
    // The focus proxy is the widget that takes the page's input, so events sent there arrive as
    // the user's. For example, heightPart 0.25 on a page 600 high clicks at y 150.
    QWidget* page = window.Browser().Widget()->focusProxy();
    ASSERT_NE(page, nullptr);
    const QPoint at(page->width() / 2, static_cast<int>(page->height() * heightPart));
    // Press, then release; on the release no button is still held.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, page->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(page, &click);
    }
  }

  // link.html: a blank upper half and, below it, a link to target that opens a new window.
  // Its title says which clicks reached it: "Collegamento" when loaded, "Collegamento
  // pronto" after a click on the upper half, "Collegamento, clic N" after N on the link.
  void WriteLinkPage(const std::string& target) {
    // The check on clic changes the upper half's title only before any click on the link, so a
    // late click there cannot hide a link click.
    WritePage("link.html",
              "<html style=\"height:100%\"><head><title>Collegamento</title>"
              "<script>var clic = 0;</script></head><body style=\"margin:0;height:100%\">"
              "<div style=\"height:50%\" onclick=\"if (!clic) document.title = 'Collegamento pronto'\"></div>"
              "<a href=\"" + target + "\" target=\"_blank\" style=\"display:block;height:50%\" "
              "onclick=\"document.title = 'Collegamento, clic ' + (++clic)\">Apri</a></body></html>");
  }

  // Clicks the link of link.html once. The engine drops clicks that come before the page's
  // first frame is drawn, which may be well after its title is shown: the upper half is
  // clicked until the page shows that a click reached it, and only then the link.
  static void ClickLink(TWebBrw& window) {
    // Each round clicks the upper half and waits up to 200 ms for its title. The outer wait
    // repeats rounds until the 30 s bound.
    ASSERT_TRUE(PumpUntil([&] {
      if (window.Browser().Title() == "Collegamento pronto") return true;
      Click(window, 0.25);
      return PumpUntil([&] { return window.Browser().Title() == "Collegamento pronto"; }, 200);
    })) << window.Browser().Title();
    Click(window, 0.75);
  }

  void ParagraphEnd() {
    // After the bridge's end event, 50 ms of events let the window handle it and send the next
    // paragraph.
    bridge_.FireParagraphEnd();
    PumpFor(50);
  }

  std::vector<std::string> Spoken() const {
    std::vector<std::string> spoken;
    for (const std::string& text : bridge_.spoken) spoken.push_back(Trimmed(text));
    return spoken;
  }

  // Goes to the page of three frames and waits until each frame shows its text.
  void LoadThreeFrames(TWebBrw& window) {
    Load(window, Address("tre.html"), "Tre cornici");
    // The title shows before the frames load, so this waits for three frames, each with text.
    EXPECT_TRUE(PumpUntil([&] {
      const platform::PageContent content = window.Browser().Content();
      return content.frames.size() == 3 &&
             std::none_of(content.frames.begin(), content.frames.end(), [](const std::string& f) { return f.empty(); });
    }));
  }

  void WriteThreeFrames() {
    // Each frame holds two paragraphs, "Primo x" and "Secondo x", so the spoken order shows frame
    // and paragraph together.
    for (const char* letter : {"a", "b", "c"})
      WritePage(std::string(letter) + ".html", std::string("<title>") + letter + "</title><p>Primo " + letter +
                                                   "</p><p>Secondo " + letter + "</p>");
    WritePage("tre.html",
              "<html><head><title>Tre cornici</title></head><frameset cols=\"33%,33%,*\">"
              "<frame src=\"a.html\"><frame src=\"b.html\"><frame src=\"c.html\"></frameset></html>");
  }

  testing::FakeSpeechBridge bridge_;
  std::unique_ptr<QProcess> server_;
  int port_ = 0;
};

TEST_F(WebBrowserTest, ReadsThreeFramesInOrderAndEnds) {
  WriteThreeFrames();
  TWebBrw* window = NewWindow();
  LoadThreeFrames(*window);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Browser Vocale - Tre cornici"));
  ASSERT_TRUE(window->TalButton1->isEnabled()) << "Read is offered before any text is taken";
  EXPECT_TRUE(window->LibroPanel->isHidden());

  // Ctrl+P in the address box is the window's Read, not the box's.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
  // The key goes to the address box's line edit, yet the window sees it first and takes it as
  // Read.
  QCoreApplication::sendEvent(window->url_cb->lineEdit(), &press);

  // Reading has begun by the time sendEvent returns, with no events run in between.
  ASSERT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_FALSE(window->LibroPanel->isHidden());
  EXPECT_TRUE(window->Panel3->isHidden());
  EXPECT_FALSE(window->Panel5->isHidden());
  ASSERT_EQ(window->cb_numframe->count(), 3);
  // The frame chooser numbers frames from 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->cb_numframe->itemText(i), QString::number(i + 1));
  EXPECT_FALSE(window->TalButton1->isEnabled());
  EXPECT_TRUE(window->TalButton2->isEnabled());
  EXPECT_TRUE(window->txt->isReadOnly());
  // The page being read stays in view above the strip.
  const QList<int> sizes = window->Splitter1->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // The page part of the splitter stays larger than the reading strip, and the strip still gets
  // some room.
  EXPECT_GT(sizes[0], sizes[1]) << "page " << sizes[0] << ", strip " << sizes[1];
  EXPECT_GT(sizes[1], 0);

  const std::vector<std::string> order = {"Primo a", "Secondo a", "Primo b", "Secondo b", "Primo c", "Secondo c"};
  // Reading starts with "Primo a" spoken. Each end event adds the next paragraph, moving to the
  // next frame after its second one: after i paragraphs have been spoken, one more end gives i +
  // 1.
  for (std::size_t i = 1; i < order.size(); ++i) {
    ASSERT_EQ(Spoken().size(), i);
    ParagraphEnd();
  }
  EXPECT_EQ(Spoken(), order);
  // Index 2 is the third frame, the last one read.
  EXPECT_EQ(window->cb_numframe->currentIndex(), 2);
  EXPECT_EQ(ReadingState, kReadingSpeaking);

  // An end on the last paragraph of the last frame finds no next frame, so reading ends: idle,
  // reading number 0, and the status strip back in place of the reading strip.
  ParagraphEnd();
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_EQ(window->Reader().ReadingNumber, 0);
  EXPECT_EQ(Spoken().size(), order.size());
  EXPECT_TRUE(window->LibroPanel->isHidden());
  EXPECT_FALSE(window->Panel3->isHidden());
  EXPECT_TRUE(window->TalButton1->isEnabled());
  EXPECT_TRUE(window->txt->isReadOnly());
}

TEST_F(WebBrowserTest, ChoosingAnotherFrameWhileReadingRestartsAtItsFirstParagraph) {
  WriteThreeFrames();
  TWebBrw* window = NewWindow();
  LoadThreeFrames(*window);
  window->TalButton1Click();
  ParagraphEnd();
  ASSERT_EQ(Spoken(), (std::vector<std::string>{"Primo a", "Secondo a"}));
  // Counted before the choice, to show that the choice stops the paragraph being spoken.
  const int stops = bridge_.stopCalls;

  window->cb_numframe->setCurrentIndex(2);
  window->cb_numframeClick();
  PumpFor(300);
  EXPECT_GT(bridge_.stopCalls, stops) << "the interrupted paragraph is stopped";
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"Primo a", "Secondo a", "Primo c"}));
  // In the memo, the frame's paragraphs are separated by an empty line (CR LF CR LF).
  EXPECT_EQ(Trimmed(window->Memo().Text()), "Primo c\r\n\r\nSecondo c");
  EXPECT_EQ(ReadingState, kReadingSpeaking);

  // Paused, the choice resumes and restarts as well.
  window->TalButton2Click();
  ASSERT_EQ(ReadingState, kReadingPaused);
  window->cb_numframe->setCurrentIndex(1);
  window->cb_numframeClick();
  PumpFor(300);
  EXPECT_EQ(Spoken().back(), "Primo b");
  EXPECT_EQ(ReadingState, kReadingSpeaking);

  // Stopped, the choice does nothing.
  window->TalButton3Click();
  ASSERT_EQ(ReadingState, kReadingIdle);
  const std::size_t spoken = Spoken().size();
  window->cb_numframe->setCurrentIndex(0);
  window->cb_numframeClick();
  PumpFor(300);
  EXPECT_EQ(Spoken().size(), spoken);
  EXPECT_EQ(ReadingState, kReadingIdle);
}

TEST_F(WebBrowserTest, TypedAddressGoesToTheListedOneWhenAnItemIsSelected) {
  WritePage("Elenco.html", "<title>Elenco</title><p>Dall'elenco</p>");
  WritePage("inizio.html", "<title>Inizio</title><p>Inizio</p>");
  const std::string listed = Address("Elenco.html");
  // The TypedURLs value fills the address list with exactly one item when a window opens.
  store_->WriteString(platform::Hive::CurrentUser, "\\Software\\Microsoft\\Internet Explorer\\TypedURLs", "url1",
                      listed);
  struct Case {
    bool selectFirst;
    std::string expectedPath;
  };
  // After Load, the list has an item selected, so the upper-case address goes to the listed
  // spelling, /Elenco.html. With none selected, it goes as typed, and its path keeps the capitals.
  for (const Case& c : {Case{true, "/Elenco.html"}, Case{false, "/ELENCO.HTML"}}) {
    SCOPED_TRACE(c.selectFirst);
    TWebBrw* window = NewWindow();
    ASSERT_EQ(window->url_cb->count(), 1);
    EXPECT_EQ(window->url_cb->itemText(0).toStdString(), listed);
    if (c.selectFirst) Load(*window, Address("inizio.html"), "Inizio");
    // A new window has no item selected; Navigate inside Load is what selects one.
    EXPECT_EQ(window->url_cb->currentIndex() >= 0, c.selectFirst);

    const QString typed = QString::fromStdString(listed).toUpper();
    window->url_cb->setEditText(typed);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter is sent to the combo box itself, not to its line edit.
    QCoreApplication::sendEvent(window->url_cb, &enter);
    EXPECT_TRUE(PumpUntil([&] {
      return QUrl(QString::fromStdString(window->Browser().Location())).path().toStdString() == c.expectedPath;
    })) << window->Browser().Location();
    if (c.selectFirst) {
      // The title is waited for only in the case that went to the listed address.
      EXPECT_TRUE(PumpUntil([&] { return window->Browser().Title() == "Elenco"; }));
    }
    delete window;
  }
}

TEST_F(WebBrowserTest, PageWithoutTextShowsMessage52AndStaysIdle) {
  // A page whose only content is an image with empty alt text, and a frameset whose frames come
  // from data: addresses. The test expects both to count as nothing to read.
  WritePage("vuota.html", "<title>Vuota</title><body>  <img alt=\"\" src=\"nessuna.png\">  </body>");
  WritePage("altrui.html",
            "<title>Altrui</title><frameset cols=\"50%,*\"><frame src=\"data:text/html,<p>Altrui</p>\">"
            "<frame src=\"data:text/html,<p>Anche</p>\"></frameset>");
  for (const auto& [page, title] : {std::pair{"vuota.html", "Vuota"}, std::pair{"altrui.html", "Altrui"}}) {
    SCOPED_TRACE(page);
    const std::size_t before = dialogs_.CallsOf(DialogKind::Message).size();
    TWebBrw* window = NewWindow();
    Load(*window, Address(page), title);
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    // F9 sent to the memo starts Read too.
    QCoreApplication::sendEvent(window->txt, &f9);
    const auto messages = dialogs_.CallsOf(DialogKind::Message);
    // Exactly one new box, and no reading after it.
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().text, GetMessageText(52));
    EXPECT_EQ(messages.back().caption, GetMessageText(13));
    EXPECT_EQ(messages.back().icon, platform::MessageKind::Warning);
    EXPECT_EQ(ReadingState, kReadingIdle);
    EXPECT_TRUE(bridge_.spoken.empty());
    EXPECT_TRUE(window->LibroPanel->isHidden());
    EXPECT_TRUE(window->TalButton1->isEnabled());
    delete window;
  }
}

// Read takes the page's text and formats it with events running; a window closed and freed
// meanwhile (its close, a quit) is left alone afterwards: nothing is written into it and
// nothing is read.
TEST_F(WebBrowserTest, AWindowFreedWhileItsPageIsFormattedIsLeftAlone) {
  WritePage("righe.html", "<title>Righe</title><p>Prima riga del testo</p><p>seconda riga</p><p>Terza riga</p>");
  // Formatting on, so Read formats the page's text while events run.
  FormattazioneAutomatica = true;
  QPointer<TWebBrw> window = NewWindow();
  Load(*window, Address("righe.html"), "Righe");
  bool freed = false;
  // The first time events are pumped during Read, the window is closed and deleted. The QPointer
  // then turns null, so this runs only once.
  platform::SetPumpHandler([&] {
    if (window && !freed) {
      freed = true;
      window->close();
      delete window.data();
    }
    QCoreApplication::processEvents();
  });
  QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
  QCoreApplication::sendEvent(window->txt, &f9);
  // The plain handler is put back before the checks, so later pumping does no harm.
  platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
  // freed true proves that events did run while the text was taken.
  EXPECT_TRUE(freed) << "no events ran while the page's text was taken";
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_TRUE(bridge_.spoken.empty());
}

// A page with a menu, a list, a heading over a table, prices and a footer of links, read
// through to its end with the formatting on, with the web filter and without.
TEST_F(WebBrowserTest, ReadsAPagesListHeadingTableAndPricesWholeAndApart) {
  WritePage("musei.html",
            "<title>Musei</title><nav><ul><li><a href=\"#\">Home</a></li><li><a href=\"#m\">Musei</a></li>"
            "<li><a href=\"#o\">Mostre</a></li><li><a href=\"#c\">Contatti</a></li></ul></nav>"
            "<h1>Musei di Perugia</h1><p>Ecco le cose da non perdere:</p><ul><li>la Fontana Maggiore</li>"
            "<li>il Palazzo dei Priori</li><li>la Rocca Paolina</li></ul><h2>Orari dei musei</h2>"
            "<table><tr><th>museo</th><th>apertura</th></tr><tr><td>Galleria Nazionale</td><td>8.30-19.30</td></tr>"
            "<tr><td>Rocca Paolina</td><td>9.00-19.30</td></tr></table>"
            "<p>Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.</p>"
            "<footer><a href=\"#s\">Chi siamo</a> | <a href=\"#p\">Privacy</a> | <a href=\"#n\">Note legali</a> | "
            "<a href=\"#t\">Mappa del sito</a></footer>");
  // The paragraphs common to both readings. Each table row is one paragraph, with its cells
  // separated by a tab, and the prices stay inside their sentence.
  const std::vector<std::string> page = {"Musei di Perugia",
                                         "Ecco le cose da non perdere:",
                                         "la Fontana Maggiore",
                                         "il Palazzo dei Priori",
                                         "la Rocca Paolina",
                                         "Orari dei musei",
                                         "museo\tapertura",
                                         "Galleria Nazionale\t8.30-19.30",
                                         "Rocca Paolina\t9.00-19.30",
                                         "Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i "
                                         "musei 19.30 euro."};
  // With the filter on, the test expects only "Home" from the menu, and the footer without Privacy
  // and Note legali. With it off, every link is read.
  std::vector<std::string> filtered = {"Home"};
  filtered.insert(filtered.end(), page.begin(), page.end());
  filtered.push_back("Chi siamo | Mappa del sito");
  std::vector<std::string> whole = {"Home", "Musei", "Mostre", "Contatti"};
  whole.insert(whole.end(), page.begin(), page.end());
  whole.push_back("Chi siamo | Privacy | Note legali | Mappa del sito");

  FormattazioneAutomatica = true;
  // The filter is a global setting, so it is saved here and put back at the end.
  const bool savedFilter = OttimizzaPerWebInFormattaTesto;
  for (const bool filter : {true, false}) {
    SCOPED_TRACE(filter ? "filter on" : "filter off");
    OttimizzaPerWebInFormattaTesto = filter;
    bridge_.spoken.clear();
    TWebBrw* window = NewWindow();
    Load(*window, Address("musei.html"), "Musei");
    window->TalButton1Click();
    ASSERT_EQ(ReadingState, kReadingSpeaking);
    // Bounded at 30 ends, so a reading that never ends fails instead of hanging.
    for (int i = 0; i < 30 && ReadingState != kReadingIdle; ++i) ParagraphEnd();
    EXPECT_EQ(ReadingState, kReadingIdle);
    EXPECT_EQ(Spoken(), filter ? filtered : whole);
    delete window;
  }
  OttimizzaPerWebInFormattaTesto = savedFilter;
}

TEST_F(WebBrowserTest, PageThatNeverFinishesLoadingIsReadAsFarAsItCame) {
  TWebBrw* window = NewWindow();
  window->Navigate(QString::fromStdString(Address("endless.html")));
  // The page's text is waited for while its load is still running, as the progress bar shows next;
  // Read then reads what has arrived.
  ASSERT_TRUE(PumpUntil([&] { return window->Browser().Content().body.find("Inizio") != std::string::npos; }));
  EXPECT_FALSE(window->ProgressBar1->isHidden()) << "the page is still loading";
  window->TalButton1Click();
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_EQ(Spoken(), std::vector<std::string>{"Inizio della pagina che non finisce"});
  // Reading and loading are both stopped, so nothing is left running into TearDown.
  window->TalButton3Click();
  window->BitBtn5Click();
}

TEST_F(WebBrowserTest, LinkOpeningAWindowFollowsTheNewWindowsSetting) {
  WritePage("altra.html", "<title>Altra</title><p>Altra pagina</p>");
  WriteLinkPage("altra.html");
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    // The setting is read when the link is clicked, so it is set before each window.
    WebBrwApriNuoveFinestre = open;
    TWebBrw* window = NewWindow();
    Load(*window, Address("link.html"), "Collegamento");
    ClickLink(*window);
    // The link took the click: with new windows off, no window may come of it.
    ASSERT_TRUE(PumpUntil([&] { return window->Browser().Title() == "Collegamento, clic 1"; }))
        << window->Browser().Title();
    if (open) {
      ASSERT_TRUE(PumpUntil([] { return BrowserWindows().size() == 2; }));
      // The new window is whichever of the two is not the original one.
      TWebBrw* other = BrowserWindows()[0] == window ? BrowserWindows()[1] : BrowserWindows()[0];
      EXPECT_TRUE(PumpUntil([&] { return other->Browser().Title() == "Altra"; }));
      delete other;
    } else {
      // Gives a window 1.5 s to appear before it is known that none did.
      PumpFor(1500);
      EXPECT_EQ(BrowserWindows().size(), 1u);
    }
    EXPECT_EQ(window->Browser().Title(), "Collegamento, clic 1") << "the link's page stays in its window";
    delete window;
  }
}

TEST_F(WebBrowserTest, APageThatClosesItsWindowClosesItsBrowserWindowOnly) {
  // The page closes its own window 500 ms after it loads.
  WritePage("chiude.html", "<title>Chiude</title><p>Chiudo</p><script>setTimeout(function () { window.close(); }, 500);</script>");
  WriteLinkPage("chiude.html");
  WebBrwApriNuoveFinestre = true;
  TWebBrw* window = NewWindow();
  Load(*window, Address("link.html"), "Collegamento");
  ClickLink(*window);
  ASSERT_TRUE(PumpUntil([] { return BrowserWindows().size() == 2; }));
  // A page may close the window its opener made for it.
  EXPECT_TRUE(PumpUntil([] {
    // The closed window is deleted later, so posted deferred deletes are delivered on each round
    // before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return BrowserWindows().size() == 1;
  }));
  ASSERT_EQ(BrowserWindows().size(), 1u);
  EXPECT_EQ(BrowserWindows()[0], window);
}

TEST_F(WebBrowserTest, PrintsThroughThePrintDialogToAPdfFile) {
  WritePage("stampa.html", "<title>Stampa</title><p>Testo da stampare</p>");
  TWebBrw* window = NewWindow();
  Load(*window, Address("stampa.html"), "Stampa");
  for (bool accepted : {false, true}) {
    SCOPED_TRACE(accepted);
    const std::string pdf = root_ + (accepted ? "si.pdf" : "no.pdf");
    // Printing to a PDF file lets pdftotext check what was printed.
    window->Printer().setOutputFormat(QPrinter::PdfFormat);
    window->Printer().setOutputFileName(QString::fromStdString(pdf));
    dialogs_.QueuePrinterSetup(accepted);
    window->BitBtn3Click();
    // The queued answer decides the dialog. The test expects a second printer-setup call only when
    // the first is accepted, and no message box either way.
    EXPECT_EQ(dialogs_.CallsOf(DialogKind::PrinterSetup).size(), accepted ? 2u : 1u);
    EXPECT_TRUE(dialogs_.CallsOf(DialogKind::Message).empty()) << "no print error";
    if (!accepted) {
      EXPECT_FALSE(std::filesystem::exists(pdf));
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Testo da stampare"));
  }
}

// Tab from the first button of an idle window goes through every button on, Leggi among
// them, before the address box, and the keyboard stays on each over a round of the
// buttons' timer.
TEST_F(WebBrowserTest, TabGoesThroughEveryEnabledButtonBeforeTheAddressBox) {
  WritePage("tab.html", "<title>Tab</title><p>Una riga.</p>");
  // In a document area, as the program opens it.
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  // Opened inside a document area, as the program opens it, so focus moves the way it does there.
  TWebBrw* window = TWebBrw::Open(&area, QSize(800, 600));
  ASSERT_NE(window, nullptr);
  Load(*window, Address("tab.html"), "Tab");
  area.activateWindow();
  // The area must be the active window, or focus would not follow Tab.
  QApplication::setActiveWindow(&area);
  ASSERT_TRUE(PumpUntil([&] { return window->TalButton1->isEnabled(); }));
  std::vector<QWidget*> expected;
  for (QToolButton* button : window->Panel1->findChildren<QToolButton*>())
    if (button->isEnabled()) expected.push_back(button);
  // The enabled buttons, sorted by their x, give the expected Tab order from left to right.
  std::sort(expected.begin(), expected.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  ASSERT_GE(expected.size(), 7u) << "six browser buttons and Leggi";
  expected.push_back(window->url_cb);
  expected.front()->setFocus(Qt::TabFocusReason);
  // Focus comes through events, so this waits up to 3 s for it.
  ASSERT_TRUE(PumpUntil([&] { return expected.front()->hasFocus(); }, 3000));
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &tab);
    // Half a second of events after each Tab lets the buttons' timer run, so a button it changes
    // cannot take the focus unseen.
    PumpFor(500);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, expected[i]) << "Tab number " << i << " went to "
                                  << (focus ? focus->objectName().toStdString() : "nothing") << ", not to "
                                  << expected[i]->objectName().toStdString();
  }
}

}  // namespace
}  // namespace orvane
