/*
 * Defines the shared ConversionCancelled flag, which starts out false.
 */
#include "app/converters/Converters.h"

namespace orvane {

bool ConversionCancelled = false;

}  // namespace orvane
