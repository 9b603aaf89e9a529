#include "app/main/WindowCycle.h"

namespace orvane {

int NextInCycle(const std::vector<bool>& shown, int current, bool forward) {
  const int count = static_cast<int>(shown.size());
  const bool inFront = current >= 0 && current < count;
  // With none in front the search starts just outside the list, so that the first window
  // (the last, backward) may come.
  const int from = inFront ? current : (forward ? -1 : count);
  for (int i = 1; i <= count; ++i) {
    const int candidate = ((from + (forward ? i : -i)) % count + count) % count;
    if (candidate == current) break;  // round once, back at the front window
    if (shown[candidate]) return candidate;
  }
  return -1;
}

}  // namespace orvane
