// A quit asked for (a signal, the session's end) is carried out once nothing holds it up
// any longer, and given up only when the user answers its question with Cancel.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "app/services/QuitRequest.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane {
namespace {

// The program's main window: it refuses to close while busy (a document being opened),
// and asks the user (unsaved text) when asking is set, who answers Cancel.
class MainWindow : public QWidget {
 public:
  bool busy = false;
  bool asking = false;
  int closesTried = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closesTried;
    if (asking) DeclineQuit();
    if (busy || asking)
      event->ignore();
    else
      event->accept();
  }
};

// A message that waits for its answer and cannot be closed before.
class Question : public QDialog {
 public:
  using QDialog::QDialog;
  bool answered = false;
  void Answer() {
    answered = true;
    done(QDialog::Accepted);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (answered)
      event->accept();
    else
      event->ignore();
  }
  void reject() override {
    if (answered) QDialog::reject();
  }
};

// Pumps for up to ms or until done answers true; whether it did.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

class QuitRequestGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
  void SetUp() override {
    window.show();
    SetQuitTarget(&window);
  }
  void TearDown() override { SetQuitTarget(nullptr); }
  MainWindow window;
};

// What holds the quit up only delays it: once it is over, the program's window closes
// without a second request.
TEST_F(QuitRequestGuiTest, AQuitHeldUpIsCarriedOutOnceNothingHoldsItUp) {
  struct Case {
    const char* what;
    std::function<void(MainWindow&, QPointer<Question>&)> holdUp;
    std::function<void(MainWindow&, QPointer<Question>&)> release;
  };
  const Case cases[] = {
      {"the window refuses while its document is being opened",
       [](MainWindow& w, QPointer<Question>&) { w.busy = true; },
       [](MainWindow& w, QPointer<Question>&) { w.busy = false; }},
      {"a message waits for its answer",
       [](MainWindow& w, QPointer<Question>& q) {
         q = new Question(&w);
         q->setModal(true);
         q->show();
       },
       [](MainWindow&, QPointer<Question>& q) { q->Answer(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.show();
    SetQuitTarget(&window);
    QPointer<Question> question;
    c.holdUp(window, question);
    RequestQuit();
    EXPECT_FALSE(PumpUntil([&] { return !window.isVisible(); }, 300)) << "the quit went past what held it up";
    EXPECT_TRUE(QuitRequested());
    c.release(window, question);
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }, 5000)) << "the quit was lost";
    delete question;
  }
}

// A window that refuses to close (the voice installation's while its installer runs) holds
// the quit up as a busy dialog does: the main window stays and the program does not end;
// once the window may close, both close and the program ends. Alone or owned by the main
// window.
TEST_F(QuitRequestGuiTest, AWindowThatRefusesToCloseHoldsTheQuitUpUntilItMayClose) {
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned by the main window" : "a window of its own");
    window.show();
    int ended = 0;
    SetQuitTarget(&window, [&ended] { ++ended; });
    MainWindow installation;  // refuses to close while busy, as while installing
    if (owned) installation.setParent(&window, Qt::Dialog);
    installation.busy = true;
    installation.show();
    RequestQuit();
    EXPECT_FALSE(PumpUntil([&] { return ended > 0 || !window.isVisible(); }, 300))
        << "the quit went past a window that refused to close";
    EXPECT_TRUE(installation.isVisible());
    EXPECT_TRUE(QuitRequested());
    installation.busy = false;
    EXPECT_TRUE(PumpUntil([&] { return ended > 0; }, 5000)) << "the quit was lost";
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(installation.isVisible());
    installation.setParent(nullptr);
  }
}

// A SIGTERM that comes while the program starts, before its window is there, is kept and
// ends the program once the window is (CatchQuitSignals is called first thing at start).
TEST_F(QuitRequestGuiTest, ASignalDuringTheStartIsKeptUntilTheWindowIsThere) {
  SetQuitTarget(nullptr);
  CatchQuitSignals();
  ASSERT_EQ(::raise(SIGTERM), 0);  // this test process would end here without the catch
  SetQuitTarget(&window);
  InstallQuitTriggers();
  EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }, 5000));
}

// The question of the quit's own close answered with Cancel is the user's choice to stay:
// the quit is given up, and not asked again and again.
TEST_F(QuitRequestGuiTest, CancelToTheQuitsOwnQuestionGivesTheQuitUp) {
  window.asking = true;
  RequestQuit();
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(window.closesTried, 1);
}

// A quit taken before the window system showed the main window: the windows close, and the
// event loop ends although no close of a shown last window is ever seen.
TEST_F(QuitRequestGuiTest, AQuitEndsTheEventLoopOfAWindowNeverShown) {
  window.hide();  // its close would end the loop the usual way
  MainWindow notYetShown;
  bool ended = false;
  SetQuitTarget(&notYetShown, [&ended] {
    ended = true;
    QCoreApplication::exit(0);
  });
  QTimer::singleShot(0, qApp, RequestQuit);
  constexpr int kLost = 7;
  QTimer lostQuit;
  lostQuit.setSingleShot(true);
  QObject::connect(&lostQuit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kLost); });
  lostQuit.start(5000);
  EXPECT_EQ(QCoreApplication::exec(), 0) << "the quit closed the window and the program ran on";
  EXPECT_TRUE(ended);
  EXPECT_EQ(notYetShown.closesTried, 1);
}

// nohup and a shell's background job start the program with SIGHUP (and SIGINT) ignored:
// those stay ignored, while SIGTERM still becomes a quit. Run in a process of its own, whose
// signal settings are its own.
TEST(QuitSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
        CatchQuitSignals();
        const auto handler = [](int signal) {
          struct sigaction now {};
          ::sigaction(signal, nullptr, &now);
          return now.sa_handler;
        };
        const bool kept = handler(SIGHUP) == SIG_IGN && handler(SIGINT) == SIG_IGN &&
                          handler(SIGTERM) != SIG_IGN && handler(SIGTERM) != SIG_DFL;
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
