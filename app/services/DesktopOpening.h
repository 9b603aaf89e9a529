#pragma once
// Files, folders and web addresses handed to the desktop's handler (xdg-open), which
// finds the program that opens them. When none can (no browser, file manager or mail
// program installed) the user is told so, naming what was to be opened.
#include <string>

class QWidget;

namespace orvane {

// Opens target (a file or folder in UTF-8, or an address) with the desktop's handler,
// without waiting. When the handler cannot be started, or ends without having opened
// target, a message over owner (over the window in front, should owner be gone by then)
// names target and says that no program could open it. The handler is asked about every
// 100 ms until it ends, however long it runs. Main thread only.
void OpenOnDesktop(QWidget* owner, const std::string& target);

}  // namespace orvane
