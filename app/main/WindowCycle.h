#pragma once
// Which document window Ctrl+Tab brings to the front: the windows go round in the order
// they were opened, one a press, forward or backward.
#include <vector>

namespace orvane {

// shown[i] tells whether the i-th window, in the order of opening, can come to the front;
// current is the front window's index, or -1 when none is in front. The index of the next
// window that can come (the one before it when backward), going round past the end; -1
// when no other window can come.
int NextInCycle(const std::vector<bool>& shown, int current, bool forward);

}  // namespace orvane
