#pragma once
// A quit that does not come from the main window's own close: a close of a dialog that is
// busy, a termination signal (SIGTERM, SIGHUP, SIGINT) and the desktop session's "save and
// quit". Each goes through the program's normal end (the main window's FormClose, then the
// module finalisation that saves the settings and deletes the temporary texts), after the
// work that runs has been called off.
class QWidget;

namespace orvane {

// The window whose close ends the program; the quit does nothing while none is set. A quit
// asked for before is forgotten.
void SetQuitTarget(QWidget* mainWindow);

// Calls off a running conversion and, once no modal dialog is in the way, closes the quit
// target and leaves the event loop. A busy dialog that is closed finishes its work (called
// off) and asks again. Main thread only; safe to call more than once.
void RequestQuit();

// A quit has been asked for and not yet given up (a window refused to close).
bool QuitRequested();

// SIGTERM, SIGHUP and SIGINT, and the session manager's commit-data request, become
// RequestQuit on the main thread. A QGuiApplication must exist.
void InstallQuitTriggers();

}  // namespace orvane
