#pragma once
// The document's in-process PDF library: the PDF library's API object holding the whole file,
// for pages the engine library does not draw and for the page sizes and texts.
#include <memory>

#include "app/pdf/InProcessPdfLibrary.h"

namespace orvane {

std::unique_ptr<InProcessPdfLibrary> MakeInProcessPdfLibrary();

}  // namespace orvane
