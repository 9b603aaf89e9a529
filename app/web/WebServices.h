#pragma once
// The hooks of the update check.
#include "app/main/LifetimeServices.h"

namespace orvane {

// Fills checkForUpdate and checkForUpdateSilently when they are still empty.
void AddWebServices(LifetimeServices& services);

}  // namespace orvane
