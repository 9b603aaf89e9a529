#pragma once
// The PDF engine's part in the program's start-up and closing.
#include "app/services/LifetimeServices.h"

namespace orvane {

// Fills the hooks loadPdfEngine (load, then the set-up entry once), releasePdfEngine (the
// release entry) and freePdfEngine (unload, once the workers of closed PDF documents have
// ended) unless the caller brought its own.
void AddPdfEngineServices(LifetimeServices& services);

}  // namespace orvane
