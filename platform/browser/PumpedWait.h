#pragma once
// Waiting for an answer that WebEngine gives through a callback, with events running
// meanwhile. Main thread only.
#include <functional>

namespace orvane::platform {

// Calls start(done), then pumps events until done() is called, limitMs passes or
// calledOff (when given) answers true; answers whether done() came in time. done() may be
// called at once, late (after the wait gave up: then it does nothing), or never.
bool PumpUntilAnswered(const std::function<void(const std::function<void()>& done)>& start, int limitMs,
                       const std::function<bool()>& calledOff = {});

}  // namespace orvane::platform
