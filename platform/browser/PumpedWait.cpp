#include "platform/browser/PumpedWait.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace orvane::platform {

bool PumpUntilAnswered(const std::function<void(const std::function<void()>& done)>& start, int limitMs) {
  // Shared with done(), which may outlive the wait.
  struct State {
    bool done = false;
    QPointer<QEventLoop> loop;
  };
  auto state = std::make_shared<State>();
  QEventLoop loop;
  state->loop = &loop;
  start([state] {
    if (state->done) return;
    state->done = true;
    if (state->loop) state->loop->quit();
  });
  if (!state->done) {
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return state->done;
}

}  // namespace orvane::platform
