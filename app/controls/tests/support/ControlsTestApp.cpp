/*
 * Forwards to the shared platform helper that creates the test application.
 */
#include "app/controls/tests/support/ControlsTestApp.h"

#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane::testing {

void EnsureControlsApplication() { platform::testing::EnsureApplication(); }

}  // namespace orvane::testing
