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
#include <cerrno>

#include "app/documents/BusyDialog.h"
#include "app/documents/converters/Converters.h"

namespace orvane {
namespace {

QPointer<QWidget>& Target() {
  static QPointer<QWidget> target;
  return target;
}

bool quitRequested = false;

// The signal handler's end of the pipe; the main thread reads the other.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void ContinueQuit() {
  if (!quitRequested) return;
  if (!Target()) {
    quitRequested = false;  // nothing to end
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // A busy dialog goes once its work has stopped, and asks for the quit again.
    if (auto* busy = qobject_cast<BusyDialog*>(modal)) {
      busy->close();
      return;
    }
    modal->close();
    // A dialog that refuses to close (a question waiting for its answer) keeps the program.
    if (modal->isVisible()) {
      quitRequested = false;
      return;
    }
    // Its own event loop ends first; the close goes on from the loop below it.
    QTimer::singleShot(0, qApp, ContinueQuit);
    return;
  }
  QWidget* target = Target();
  if (!target || !target->close()) {
    // Gone meanwhile, or it refused (unsaved text, and the user said Cancel).
    quitRequested = false;
    return;
  }
  Target() = nullptr;
  // Windows of their own (a find box, the voice browser) would keep the program running.
  QApplication::closeAllWindows();
}

}  // namespace

void SetQuitTarget(QWidget* mainWindow) {
  Target() = mainWindow;
  quitRequested = false;
}

void RequestQuit() {
  ConversionCancelled = true;
  quitRequested = true;
  QTimer::singleShot(0, qApp, ContinueQuit);
}

bool QuitRequested() { return quitRequested; }

void InstallQuitTriggers() {
  if (signalPipe[0] < 0) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
  }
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
