/*
 * Defines the reading state and counter that every reader window shares.
 */
#include "app/reading/ReadingState.h"

namespace orvane {

int ReadingState = kReadingIdle;
std::int32_t ReadingCounter = 1313;

}  // namespace orvane
