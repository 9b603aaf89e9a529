#pragma once
// The families of the fonts installed on the system, per character set, as fontconfig lists
// them. Each list is made on first use and kept until the process ends.
#include "pdflib/base/OndaraStringList.h"

namespace orvane::pdf {

// Character sets as fonts name them (the Windows numbering the font code uses).
constexpr int kAnsiCharset = 0;
constexpr int kDefaultCharset = 1;  // every installed family
constexpr int kSymbolCharset = 2;

// The sorted families (each once, compared without case) of the installed fonts that cover
// characterSet; empty for a character set fontconfig has no language for. The list lives until
// the process ends and must not be changed. Safe to call from several threads.
const TOndaraStringList& InstalledFontFamilies(int characterSet);

}  // namespace orvane::pdf
