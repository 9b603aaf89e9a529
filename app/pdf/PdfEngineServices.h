#pragma once
// The PDF engine's part in the program's start-up and closing.
#include "app/services/LifetimeServices.h"

namespace orvane {

// Fills the hooks loadPdfEngine (load, then the set-up entry once), releasePdfEngine (the
// release entry, run on a thread of its own so that a page being made does not hold the
// main window) and freePdfEngine (unload, once the release and the workers of closed PDF
// documents have ended; it waits for them a moment at most) unless the caller brought its
// own.
void AddPdfEngineServices(LifetimeServices& services);

// freePdfEngine found PDF work still running after its wait: the engine stays loaded, and
// the process must end without running its static destructors under that work.
bool PdfWorkOutlivesProgram();

}  // namespace orvane
