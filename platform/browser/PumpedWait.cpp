#include "platform/browser/PumpedWait.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace orvane::platform {
namespace {

// How often a wait looks whether it was called off: soon enough for a quit to seem
// immediate, seldom enough to cost nothing.
constexpr int kCallOffCheckMs = 20;

}  // namespace

bool PumpUntilAnswered(const std::function<void(const std::function<void()>& done)>& start, int limitMs,
                       const std::function<bool()>& calledOff) {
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
  if (!state->done && !(calledOff && calledOff())) {
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    QTimer callOffWatch;
    if (calledOff) {
      QObject::connect(&callOffWatch, &QTimer::timeout, &loop, [&] {
        if (calledOff()) loop.quit();
      });
      callOffWatch.start(kCallOffCheckMs);
    }
    loop.exec();
  }
  return state->done;
}

}  // namespace orvane::platform
