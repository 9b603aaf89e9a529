#include "platform/qtpump/QtPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/pump/MainThread.h"
#include "platform/pump/Pump.h"

namespace orvane::platform {

void InstallQtPump() {
  SetPumpHandler([] {
    // Only the thread that runs the event loop may pump it; elsewhere a pump is a no-op.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  // Milliseconds since the monotonic clock's own origin, the origin of the system clock
  // that ClockMs() used before: readings stay comparable across the switch.
  SetClock([] {
    QElapsedTimer now;
    now.start();
    return static_cast<std::int64_t>(now.msecsSinceReference());
  });
  // Events of other threads (the sound server's) are queued into the main event loop.
  SetMainThreadPoster([](MainThreadTask task) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  });
}

}  // namespace orvane::platform
