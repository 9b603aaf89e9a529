#include "app/services/QuitRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "app/documents/BusyDialog.h"
#include "app/documents/converters/Converters.h"

namespace orvane {
namespace {

QPointer<QWidget>& Target() {
  static QPointer<QWidget> target;
  return target;
}

std::function<void()>& EndProgram() {
  static std::function<void()> end;
  return end;
}

bool quitRequested = false;
// A later try is on its way; one at a time is enough.
bool retryArmed = false;
// ContinueQuit is closing the target: a try that comes from a pump inside that close
// (the question about unsaved text waits for its answer there) leaves it to that close.
bool closingTarget = false;
// The user answered a question of that close with Cancel.
bool declined = false;
// How often a quit that something holds up is tried again: often enough that the end
// follows at once, seldom enough to cost nothing.
constexpr int kRetryMs = 50;

// The signal handler's end of the pipe; the main thread reads the other.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void ContinueQuit();

// Closes every shown window but the target, as QApplication::closeAllWindows does, each
// once; false when one refuses and stays (the voice installation's window while its
// installer runs).
bool CloseOtherWindows(const QWidget* target) {
  std::vector<QPointer<QWidget>> tried;
  for (;;) {
    // A close may open or close windows: the list is taken again after each.
    QWidget* next = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == target || !w->isVisible() || w->windowType() == Qt::Desktop ||
          w->testAttribute(Qt::WA_DontShowOnScreen))
        continue;
      if (std::find(tried.begin(), tried.end(), w) != tried.end()) continue;
      next = w;
      break;
    }
    if (!next) return true;
    tried.emplace_back(next);
    const QPointer<QWidget> window(next);
    if (!next->close() && window && window->isVisible()) return false;
  }
}

// The quit stays asked for and is tried again shortly: what holds it up (a dialog whose
// work has not yet stopped, a window that is being opened, a message waiting for its
// answer) is over then, or is tried again.
void RetryLater() {
  if (retryArmed) return;
  retryArmed = true;
  QTimer::singleShot(kRetryMs, qApp, [] {
    retryArmed = false;
    ContinueQuit();
  });
}

void ContinueQuit() {
  if (!quitRequested || closingTarget) return;
  if (!Target()) {
    quitRequested = false;  // nothing to end
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // A busy dialog goes once its work has stopped.
    if (auto* busy = qobject_cast<BusyDialog*>(modal)) {
      busy->close();
      RetryLater();
      return;
    }
    modal->close();
    // A dialog that refuses to close (a question waiting for its answer) holds the quit
    // up until it is answered.
    if (modal->isVisible()) {
      RetryLater();
      return;
    }
    // Its own event loop ends first; the close goes on from the loop below it.
    QTimer::singleShot(0, qApp, ContinueQuit);
    return;
  }
  QPointer<QWidget> target = Target();
  // A window that refuses to close holds the quit up as a busy dialog does, before the
  // main window's close has ended anything under it.
  if (!CloseOtherWindows(target)) {
    RetryLater();
    return;
  }
  if (!target) {
    quitRequested = false;
    return;
  }
  closingTarget = true;
  declined = false;
  const bool closed = target && target->close();
  closingTarget = false;
  if (!target) {
    quitRequested = false;  // gone meanwhile: the program ends by its own way
    return;
  }
  if (!closed) {
    // A window that asked the user (unsaved text) and was told Cancel keeps the program:
    // that is the user's answer to this quit. One that refused without asking was busy
    // (a document being opened): the quit waits for it.
    if (declined)
      quitRequested = false;
    else
      RetryLater();
    return;
  }
  Target() = nullptr;
  // Windows of their own (a find box, the voice browser) would keep the program running.
  QApplication::closeAllWindows();
  // The loop is ended here, not left to the close of the last window: a quit taken before
  // the main window showed closed every window, and the loop ran on.
  if (EndProgram()) EndProgram()();
}

}  // namespace

void SetQuitTarget(QWidget* mainWindow, std::function<void()> endProgram) {
  Target() = mainWindow;
  EndProgram() = std::move(endProgram);
  quitRequested = false;
}

void RequestQuit() {
  ConversionCancelled = true;
  quitRequested = true;
  QTimer::singleShot(0, qApp, ContinueQuit);
}

bool QuitRequested() { return quitRequested; }

void DeclineQuit() {
  if (closingTarget) declined = true;
}

void CatchQuitSignals() {
  if (signalPipe[0] >= 0) return;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal ignored by whoever started the program (nohup; a shell's background job)
    // is meant not to end it.
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void InstallQuitTriggers() {
  CatchQuitSignals();
  if (signalPipe[0] < 0) return;
  // A signal caught before now waits in the pipe and is taken at the loop's first turn.
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    RequestQuit();
  });
  // The session ends: what would be lost is saved by the normal end, so the program ends
  // the way it does when closed.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { RequestQuit(); });
}

}  // namespace orvane
