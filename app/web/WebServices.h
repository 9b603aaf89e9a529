#pragma once
// The hooks of the voice web browser and the update check.
#include "app/services/LifetimeServices.h"

namespace orvane {

// Fills createWebBrowser, checkForUpdate and checkForUpdateSilently when they are still
// empty.
void AddWebServices(LifetimeServices& services);

}  // namespace orvane
