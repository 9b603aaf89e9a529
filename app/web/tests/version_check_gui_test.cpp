// The update check against a local HTTPS server of its own: the reply grammar as the menu
// command shows it, certificate checks, bad replies, the time-out with the event loop
// running, and the proxy read from the Internet settings.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/dialogs/tests/support/DialogTestRoom.h"
#include "app/web/VersionCheck.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using platform::MessageKind;
using platform::ShellCallKind;

// A certificate and its key, made with openssl for 127.0.0.1 (an elliptic-curve key: an RSA
// key takes seconds to make on a loaded machine).
void MakeCertificate(const std::string& stem) {
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
                              " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                              stem + ".key -out " + stem + ".pem 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

class VersionCheckTest : public testing::DialogTestRoom {
 protected:
  static void SetUpTestSuite() {
    DialogTestRoom::SetUpTestSuite();
    char pattern[] = "/tmp/orvane-update-certs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    certs_ = std::string(pattern) + "/";
    MakeCertificate(certs_ + "trusted");
    MakeCertificate(certs_ + "untrusted");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(certs_); }

  void TearDown() override {
    if (server_) {
      server_->kill();
      server_->waitForFinished(5000);
      server_.reset();
    }
    DialogTestRoom::TearDown();
  }

  // What the server answers from its next request on.
  void SetBody(const std::string& body) { std::ofstream(root_ + "body", std::ios::binary) << body; }

  // Starts the server; answers the target that asks it, trusting only "trusted".
  VersionCheckTarget StartServer(const std::string& mode, const std::string& body,
                                 const std::string& certificate = "trusted") {
    SetBody(body);
    server_ = std::make_unique<QProcess>();
    server_->start(QStringLiteral(SYSTEM_PYTHON),
                   {QStringLiteral(UPDATE_SERVER_SCRIPT), QStringLiteral("--cert"),
                    QString::fromStdString(certs_ + certificate + ".pem"), QStringLiteral("--key"),
                    QString::fromStdString(certs_ + certificate + ".key"), QStringLiteral("--log"),
                    QString::fromStdString(root_ + "log"), QStringLiteral("--mode"), QString::fromStdString(mode),
                    QStringLiteral("--body-file"), QString::fromStdString(root_ + "body")});
    EXPECT_TRUE(server_->waitForStarted(60000));
    while (!server_->canReadLine() && server_->waitForReadyRead(60000)) {
    }
    const int port = server_->readLine().trimmed().toInt();
    EXPECT_GT(port, 0);
    VersionCheckTarget target;
    target.address = "https://127.0.0.1:" + std::to_string(port) + "/vercheck.php?idprogramma=12&versione=41";
    target.caFile = certs_ + "trusted.pem";
    // Generous, so that a loaded machine does not turn an answer into a time-out.
    target.timeoutMs = 60000;
    return target;
  }

  std::string ServerLog() {
    std::ifstream in(root_ + "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the event loop until the condition holds or a generous bound passes; answers
  // how many 20 ms timer events came meanwhile.
  static int RunUntil(const std::function<bool()>& done, int boundMs = 90000) {
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return ticks;
  }

  // The menu command; answers once its last box has been shown (or the bound passed).
  void RunMenuCommand(const VersionCheckTarget& target, std::size_t expectedBoxes) {
    QWidget owner;
    Verificasedisponibileunanuovaversione1Click(&owner, target);
    RunUntil([&] { return dialogs_.CallsOf(DialogKind::Message).size() >= expectedBoxes; });
    // Anything more would come at once.
    RunUntil([] { return false; }, 200);
  }

  static inline std::string certs_;
  std::unique_ptr<QProcess> server_;
};

struct ReplyCase {
  std::string body;
  // The boxes shown, in order: text and icon.
  std::vector<std::pair<std::string, MessageKind>> boxes;
  bool opensProductPage;
};

TEST_F(VersionCheckTest, MenuCommandShowsEachKindOfReply) {
  const std::string nothing = GetMessageText(222);
  const std::string question = "Vuoi aprire il sito web " + GetMessageText(43) + " ?";
  const std::vector<ReplyCase> cases = {
      {"no", {{nothing, MessageKind::Information}}, false},
      {"nothing new here", {{nothing, MessageKind::Information}}, false},
      {"No", {{"No", MessageKind::Information}}, true},
      {"Versione 5 disponibile", {{"Versione 5 disponibile", MessageKind::Information}}, true},
      {"aa/tmp/evil-installerAAUna nuova versione", {{"Una nuova versione", MessageKind::Warning},
                                                     {question, MessageKind::Question}}, true},
      {"AA/bin/shBB-cBBaaMessaggio", {{"Messaggio", MessageKind::Warning}, {question, MessageKind::Question}}, true},
      {"aa/bin/true", {{question, MessageKind::Question}}, true},
      {"", {{nothing, MessageKind::Information}}, false},
      {std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), {{nothing, MessageKind::Information}}, false},
  };
  dialogs_.SetDefaultAnswer(DialogAnswer::Yes);
  // One server answers every case: starting one costs seconds on a loaded machine.
  const VersionCheckTarget target = StartServer("reply", "");
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    dialogs_.ClearCalls();
    const std::size_t shellCallsBefore = shell_.Calls().size();
    SetBody(c.body);
    RunMenuCommand(target, c.boxes.size());
    const auto shown = dialogs_.CallsOf(DialogKind::Message);
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i].first);
      EXPECT_EQ(shown[i].icon, c.boxes[i].second);
    }
    std::vector<platform::ShellCall> calls(shell_.Calls().begin() + shellCallsBefore, shell_.Calls().end());
    // A reply never starts a program; at most the product's page opens.
    ASSERT_EQ(calls.size(), c.opensProductPage ? 1u : 0u);
    if (c.opensProductPage) {
      EXPECT_EQ(calls[0].kind, ShellCallKind::OpenDocument);
      EXPECT_EQ(calls[0].target, GetMessageText(43));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  const std::string log = ServerLog();
  EXPECT_NE(log.find("GET /vercheck.php?idprogramma=12&versione=41 HTTP/1."), std::string::npos) << log;
  EXPECT_NE(log.find("User-Agent: Orvane Version Checker"), std::string::npos) << log;
}

TEST_F(VersionCheckTest, InstructionAnsweredNoOpensNothing) {
  dialogs_.SetDefaultAnswer(DialogAnswer::No);
  RunMenuCommand(StartServer("reply", "aaupdater.exeaaNuova versione"), 2);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Message).size(), 2u);
  EXPECT_TRUE(shell_.Calls().empty());
}

// No reply is no answer that nothing is new: the menu command says that the check could
// not be made, and the silent check shows nothing at all.
TEST_F(VersionCheckTest, RequestWithoutReplyIsNotTakenForNothingNew) {
  struct Case {
    std::string mode;
    std::string certificate;
    std::string body;
    bool serverGone;  // nothing listens any more: the connection is refused
  };
  const std::vector<Case> cases = {
      {"reply", "untrusted", "Versione 5", false},
      {"cut", "trusted", "Versione 5", false},
      {"error", "trusted", "no", false},
      {"reply", "trusted", std::string(1 << 20, 'x'), false},
      {"reply", "trusted", "no", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.certificate + (c.serverGone ? " gone" : ""));
    const VersionCheckTarget target = StartServer(c.mode, c.body, c.certificate);
    if (c.serverGone) {
      server_->kill();
      server_->waitForFinished(5000);
    }
    std::optional<VersionReply> reply;
    QWidget owner;
    ASSERT_TRUE(CheckForNewVersion(&owner, target, [&](const VersionReply& r) { reply = r; }));
    RunUntil([&] { return reply.has_value(); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, VersionReply::Kind::Failed);
    EXPECT_TRUE(dialogs_.Calls().empty());

    RunMenuCommand(target, 1);
    const auto shown = dialogs_.CallsOf(DialogKind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kVersionCheckFailed);
    EXPECT_EQ(shown[0].caption, GetMessageText(13));
    EXPECT_EQ(shown[0].icon, MessageKind::Warning);
    EXPECT_TRUE(shell_.Calls().empty());
    dialogs_.ClearCalls();
    server_->kill();
    server_->waitForFinished(5000);
  }
}

TEST_F(VersionCheckTest, SilentServerTimesOutWhileEventsRun) {
  VersionCheckTarget target = StartServer("silent", "");
  target.timeoutMs = 1500;
  QWidget owner;
  QElapsedTimer clock;
  clock.start();
  Verificasedisponibileunanuovaversione1Click(&owner, target);
  // A second request while one runs is not started.
  std::optional<VersionReply> second;
  EXPECT_FALSE(CheckForNewVersion(&owner, target, [&](const VersionReply& r) { second = r; }));
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  const int ticks = RunUntil([&] { return !dialogs_.Calls().empty(); });
  const qint64 elapsed = clock.elapsed();
  ASSERT_EQ(dialogs_.CallsOf(DialogKind::Message).size(), 1u);
  EXPECT_EQ(dialogs_.Calls()[0].text, kVersionCheckFailed);
  EXPECT_GE(elapsed, 1400);
  EXPECT_LT(elapsed, 15000);
  // Timer events kept coming while the server said nothing.
  EXPECT_GT(ticks, 20);
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_NE(ServerLog().find("GET /vercheck.php"), std::string::npos);
}

TEST_F(VersionCheckTest, OwnerClosedDuringTheCheckEndsItQuietly) {
  const VersionCheckTarget target = StartServer("silent", "");
  auto owner = std::make_unique<QWidget>();
  bool called = false;
  ASSERT_TRUE(CheckForNewVersion(owner.get(), target, [&](const VersionReply&) { called = true; }));
  RunUntil([&] { return !ServerLog().empty(); });
  owner.reset();
  RunUntil([] { return false; }, 300);
  EXPECT_FALSE(called);
  // The next check may start.
  QWidget next;
  EXPECT_TRUE(CheckForNewVersion(&next, target, {}));
}

struct ProxyCase {
  std::optional<std::uint32_t> enable;
  std::optional<std::string> server;
  std::optional<platform::HttpProxy> expected;
};

TEST_F(VersionCheckTest, ProxyFromInternetSettings) {
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  const std::vector<ProxyCase> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {1, std::nullopt, std::nullopt},
      {0, "proxy.lan:3128", std::nullopt},
      {1, "proxy.lan", std::nullopt},
      {1, "proxy.lan:3128", platform::HttpProxy{"proxy.lan", 3128}},
      {7, "  proxy.lan:81 ", platform::HttpProxy{"proxy.lan", 81}},
      {1, "proxy.lan:porta", platform::HttpProxy{"proxy.lan", 8080}},
      {1, "proxy.lan:", platform::HttpProxy{"proxy.lan", 8080}},
      {1, "proxy.lan:99999", platform::HttpProxy{"proxy.lan", 8080}},
      {1, "proxy.lan:80:90", platform::HttpProxy{"proxy.lan", 8080}},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.server.value_or("(none)"));
    store_->DeleteKey(platform::Hive::CurrentUser, key);
    if (c.enable) store_->WriteDword(platform::Hive::CurrentUser, key, "ProxyEnable", *c.enable);
    if (c.server) store_->WriteString(platform::Hive::CurrentUser, key, "ProxyServer", *c.server);
    const auto proxy = ProxyFromInternetSettings(*store_);
    ASSERT_EQ(proxy.has_value(), c.expected.has_value());
    if (proxy) {
      EXPECT_EQ(proxy->host, c.expected->host);
      EXPECT_EQ(proxy->port, c.expected->port);
    }
  }
}

}  // namespace
}  // namespace orvane
