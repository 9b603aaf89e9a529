#pragma once
// The PDF-to-text helper program, shared by the program and by the main program that
// starts it. A conversion runs in a process of its own, so that a document that keeps
// the converter busy (a compression bomb) or makes it write without end is stopped by
// ending that process, while the main program stays responsive:
//   orvane-pdftotext <library> <pdf> <text> <max-text-bytes>
// loads the converter library at <library>, calls its f0 on <pdf> and <text> and exits
// with f0's answer (PdfToTextExport.h). No file the helper writes may grow past
// <max-text-bytes>: the system ends the helper with SIGXFSZ when the text would.
namespace orvane::pdftotext {

// The helper's file name; it lies beside the main program.
inline constexpr const char* kConverterProgram = "orvane-pdftotext";

// Exit codes beside f0's own answers.
inline constexpr int kLibraryMissing = 100;  // the library cannot be loaded or has no f0
inline constexpr int kBadArguments = 101;    // not four arguments, or no usable size bound

}  // namespace orvane::pdftotext
