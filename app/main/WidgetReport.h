#pragma once
// What the screen shows, written for end-to-end tests that drive the program from outside
// (xdotool under Xvfb). With ORVANE_REPORT_WIDGETS=<file> set, each time a window, MDI child
// or dialog (message boxes included) is shown or closed, or moved or resized, the file is
// rewritten with one line per widget and per menu action of every visible top-level window:
//   <class> <objectName or -> <x> <y> <w> <h> <enabled 0|1> <visible 0|1> "<text>"
// in global screen pixels, the text in UTF-8 between double quotes (backslash, quote and
// line ends escaped as \\, \" and \n), or - when the widget has none. A last line
//   focus <class> <objectName or ->
// names the widget with the keyboard focus (`focus - -` for none); the file is rewritten
// when the focus moves too. Unset, nothing is installed and nothing is written.
#include <string>

class QWidget;

namespace orvane {

// Installs the report on the application object when the variable is set. Call once,
// after the application object is made.
void InstallWidgetReportFromEnvironment();

// The report's text for the visible top-level windows as they are now.
std::string WidgetReportText();

}  // namespace orvane
