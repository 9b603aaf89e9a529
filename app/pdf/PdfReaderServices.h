#pragma once
// The PDF window's part in the program's start-up and in the main window's commands.
#include "app/services/LifetimeServices.h"

namespace orvane {

// Fills the hooks that are still empty: createPdfPasswordPrompt (the one password prompt,
// made after the main window), createPdfReader (a TPDFReader in the main window's MDI
// area) and openPdfDocument (TPDFReader::OpenDocument). With ORVANE_READ_PDF_AT_START=1
// in the environment, the document named on the command line is read 100 ms after it
// opened.
void AddPdfReaderServices(LifetimeServices& services);

}  // namespace orvane
