// The hidden page over the real Qt WebEngine, offscreen, on pages written here.
#include "platform/browser/WebEngineHiddenPage.h"
#include "platform/browser/tests/support/HelperMemoryWatch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

// The application object for the whole program, deleted at the end so that the hidden
// page and WebEngine shut down in order.
class BrowserApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    WebEngineHiddenPage::PrepareEnvironment();
    static int argc = 1;
    static char name[] = "hidden_page_gui_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new BrowserApplication);

// Pumps until done() or the bound passes; answers done(). The default bound only keeps a
// load that never ends from hanging the test: a program's first load starts WebEngine itself
// (its zygote, GPU and renderer processes), which took 3.5 to 10 s of wall time, and a whole
// test 32 s, on two cores shared with two busy loops; it leaves that a margin of nine times,
// within the test program's time-out.
template <typename Done>
bool PumpUntil(Done done, int boundMs = 90000) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// A local port that takes connections and never answers them, counting them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no loopback port";
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    for (int client : clients_) close(client);
    close(fd_);
  }
  int Port() const { return port_; }
  // Takes every connection made so far and answers how many were ever made.
  int Connections() {
    for (;;) {
      const int client = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) break;
      clients_.push_back(client);
    }
    return static_cast<int>(clients_.size());
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

class HiddenPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-page-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& html) {
    std::ofstream(dir / name, std::ios::binary) << html;
    return (dir / name).string();
  }

  PageContent Load(HiddenPage& page, const std::string& path) {
    EXPECT_TRUE(page.Navigate(path));
    EXPECT_TRUE(PumpUntil([&] { return page.Loaded(); })) << path;
    return page.Content();
  }

  std::filesystem::path dir;
};

TEST_F(HiddenPageTest, SharedPageIsMadeOnceAndKept) {
  HiddenPage* page = SharedHiddenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SharedHiddenPage(), page);
}

TEST_F(HiddenPageTest, ThreeFramesGiveThreeTextsInOrder) {
  for (const char* letter : {"a", "b", "c"})
    Write(std::string(letter) + ".html", std::string("<html><head><title>Cornice ") + letter +
                                             "</title></head><body><p>Testo della cornice " + letter +
                                             "</p></body></html>");
  const std::string frameset = Write(
      "tre cornici.html",
      "<html><head><title>Tre cornici</title></head><frameset cols=\"33%,33%,*\">"
      "<frame src=\"a.html\"><frame src=\"b.html\"><frame src=\"c.html\"></frameset></html>");
  PageContent content = Load(*SharedHiddenPage(), frameset);
  ASSERT_TRUE(content.read);
  EXPECT_EQ(content.title, "Tre cornici");
  EXPECT_EQ(content.frames,
            (std::vector<std::string>{"Testo della cornice a", "Testo della cornice b", "Testo della cornice c"}));
}

TEST_F(HiddenPageTest, TitleComesFromTheDocumentNotFromTheFileName) {
  PageContent titled = Load(*SharedHiddenPage(), Write("con.html", "<title> Perch\xC3\xA9 no </title><p>Uno</p>"));
  EXPECT_EQ(titled.title, "Perch\xC3\xA9 no");
  EXPECT_EQ(titled.body, "Uno");
  PageContent untitled = Load(*SharedHiddenPage(), Write("senza.html", "<p>Due</p><p>Tre</p>"));
  ASSERT_TRUE(untitled.read);
  EXPECT_EQ(untitled.title, "");
  EXPECT_EQ(untitled.body, "Due\n\nTre");
  EXPECT_TRUE(untitled.frames.empty());
}

// A name is the system's bytes, UTF-8 or not (a Latin-1 name from an old archive), in the
// file's name or its folder's.
TEST_F(HiddenPageTest, PagesWhoseNamesAreNotUtf8Load) {
  std::filesystem::create_directory(dir / "cartella\xE8");
  const std::string cases[] = {Write("pagina\xE8.html", "<p>Primo</p>"),
                               Write("cartella\xE8/pagina.html", "<p>Primo</p>")};
  for (const std::string& path : cases) {
    const PageContent content = Load(*SharedHiddenPage(), path);
    EXPECT_TRUE(content.read) << path;
    EXPECT_EQ(content.body, "Primo") << path;
  }
}

TEST_F(HiddenPageTest, FramesOfAnotherOriginAreEmptyAndDoNotStopTheRest) {
  Write("mine.html", "<p>Mia</p>");
  const std::string page = Write(
      "mixed.html",
      "<title>Misto</title><p>Fuori</p>"
      "<iframe src=\"data:text/html,<p>Altrui</p>\"></iframe>"
      "<iframe sandbox src=\"mine.html\"></iframe>"
      "<iframe src=\"mine.html\"></iframe>");
  PageContent content = Load(*SharedHiddenPage(), page);
  ASSERT_TRUE(content.read);
  EXPECT_EQ(content.frames, (std::vector<std::string>{"", "", "Mia"}));
  EXPECT_EQ(content.title, "Misto");
}

TEST_F(HiddenPageTest, ScriptsCannotOpenWindows) {
  Write("other.html", "<title>Altra</title><p>Altra pagina</p>");
  const std::string page = Write(
      "popup.html",
      "<title>Prima</title><p>Resto qui</p><a id=l href=\"other.html\" target=\"_blank\">x</a>"
      "<script>var w = window.open('other.html', '_blank');"
      "document.title = w ? 'aperta' : 'rifiutata'; document.getElementById('l').click();</script>");
  PageContent content = Load(*SharedHiddenPage(), page);
  ASSERT_TRUE(content.read);
  EXPECT_EQ(content.title, "rifiutata");
  // Give a refused window time to have done harm, then look again.
  QElapsedTimer pause;
  pause.start();
  PumpUntil([&] { return pause.elapsed() > 300; });
  content = SharedHiddenPage()->Content();
  EXPECT_EQ(content.body, "Resto qui\n\nx");
}

// Local pages get nothing from the network: a frame from a server, even one that would
// never answer, is simply empty.
TEST_F(HiddenPageTest, LocalPagesDoNotReachTheNetwork) {
  SilentServer server;
  const std::string page = Write("remote.html", "<title>Locale</title><p>Testo</p><iframe src=\"http://127.0.0.1:" +
                                                    std::to_string(server.Port()) + "/\"></iframe>");
  PageContent content = Load(*SharedHiddenPage(), page);
  ASSERT_TRUE(content.read);
  EXPECT_EQ(content.body, "Testo");
  EXPECT_EQ(content.frames, std::vector<std::string>{""});
  // A request would have connected by now; give a late one a moment before counting.
  QElapsedTimer pause;
  pause.start();
  PumpUntil([&] { return pause.elapsed() > 300; });
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HiddenPageTest, AnAddressThatNeverAnswersIsNotLoadedUntilStopped) {
  SilentServer server;
  HiddenPage& hidden = *SharedHiddenPage();
  ASSERT_TRUE(hidden.Navigate("http://127.0.0.1:" + std::to_string(server.Port()) + "/"));
  EXPECT_FALSE(PumpUntil([&] { return hidden.Loaded(); }, 1500));
  // The counter sees what a page on the network does, so its zero above means something.
  EXPECT_GE(server.Connections(), 1);
  hidden.Stop();
  EXPECT_TRUE(PumpUntil([&] { return hidden.Loaded(); }));
  PageContent stopped = hidden.Content();
  EXPECT_TRUE(stopped.read);
  EXPECT_EQ(stopped.body, "");
}

TEST_F(HiddenPageTest, AMissingFileFinishesWithNoText) {
  Load(*SharedHiddenPage(), Write("before.html", "<title>Prima</title><p>Prima</p>"));
  PageContent content = Load(*SharedHiddenPage(), (dir / "absent.html").string());
  EXPECT_EQ(content.body, "");
  EXPECT_EQ(content.title, "");
}

TEST_F(HiddenPageTest, NothingToLoadIsRefused) {
  EXPECT_FALSE(SharedHiddenPage()->Navigate(""));
  EXPECT_FALSE(SharedHiddenPage()->Navigate("   "));
  EXPECT_FALSE(SharedHiddenPage()->Navigate("relative name.html"));
}

TEST_F(HiddenPageTest, APageWhoseScriptNeverYieldsDoesNotAnswerAndDoesNotHang) {
  WebEngineHiddenPage busy(1000);
  const std::string page =
      Write("busy.html", "<p>Occupata</p><script>onload = function () { setTimeout(function () { for (;;) {} }, 0); };</script>");
  ASSERT_TRUE(busy.Navigate(page));
  ASSERT_TRUE(PumpUntil([&] { return busy.Loaded(); }));
  // The loop starts from a timer after the load; the renderer may take a request for the
  // text first, so give the timer its turn.
  QElapsedTimer settle;
  settle.start();
  PumpUntil([&] { return settle.elapsed() > 300; });
  QElapsedTimer waited;
  waited.start();
  PageContent content = busy.Content();
  EXPECT_FALSE(content.read);
  EXPECT_LT(waited.elapsed(), 10000);
}

// A script that takes memory without end: the renderer is ended at the page's bound (a
// small one here, so that it is reached in a moment), the load ends, the page does not
// answer, and the next load gets a fresh renderer.
TEST_F(HiddenPageTest, ARendererPastItsMemoryBoundIsEnded) {
  constexpr std::int64_t kBound = std::int64_t{96} << 20;
  WebEngineHiddenPage hungry(10000, kBound);
  const std::string page = Write("vorace.html",
                                 "<p>Vorace</p><script>var a = []; for (;;) a.push(new Uint8Array(1 << 22).fill(7));"
                                 "</script>");
  std::int64_t peak = 0;
  {
    browser_testing::HelperMemoryWatch watch;
    ASSERT_TRUE(hungry.Navigate(page));
    ASSERT_TRUE(PumpUntil([&] { return hungry.Loaded(); }));
    peak = watch.PeakBytes();
  }
  EXPECT_FALSE(hungry.Content().read);
  // The bound is checked between events: a little more may be taken before it is seen.
  EXPECT_LT(peak, kBound + (std::int64_t{256} << 20)) << peak / (1 << 20) << " MB";
  ASSERT_TRUE(hungry.Navigate(Write("dopo.html", "<p>Dopo</p>")));
  ASSERT_TRUE(PumpUntil([&] { return hungry.Loaded(); }));
  const PageContent content = hungry.Content();
  EXPECT_TRUE(content.read);
  EXPECT_EQ(content.body, "Dopo");
}

// Voluntary context switches of the calling thread so far: each is a wake from a wait.
long long ThreadWakes() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoll(line.substr(24));
  return -1;
}

// Once a page has been read the program waits for the user: the watch over the page's
// renderer does not wake it fifty times a second.
TEST_F(HiddenPageTest, AnIdleProgramIsNotWokenByTheMemoryWatch) {
  WebEngineHiddenPage page;
  PageContent content = Load(page, Write("letta.html", "<p>Letta</p>"));
  ASSERT_TRUE(content.read);
  content = page.Content();
  ASSERT_TRUE(content.read);
  QEventLoop idle;
  QTimer::singleShot(3000, &idle, &QEventLoop::quit);
  const long long before = ThreadWakes();
  idle.exec();
  const long long wakes = ThreadWakes() - before;
  ASSERT_GE(before, 0);
  // At most 60 in 5 s.
  EXPECT_LE(wakes, 36) << wakes << " wakes in 3 s";
}

}  // namespace
}  // namespace orvane::platform
