/*
 * Computes the horizontal bar position that keeps a marked word in view.
 */
#include "app/reading/BookScrolling.h"

#include <algorithm>

namespace orvane::txt {

int FollowAcross(int position, int maximum, int wordLeft, int wordRight, int areaWidth, int margin) {
  if (wordLeft >= 0 && wordRight <= areaWidth) return position;
  // With position 100, wordLeft 300 and margin 20 this gives 380, if maximum allows.
  return std::clamp(position + wordLeft - margin, 0, std::max(0, maximum));
}

}  // namespace orvane::txt
