/*
 * Defines the cancel flag that converters poll between their steps.
 */
#include "app/documents/converters/Converters.h"

namespace orvane {

bool ConversionCancelled = false;

}  // namespace orvane
