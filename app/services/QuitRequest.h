#pragma once
// A quit that does not come from the main window's own close: a close of a dialog that is
// busy, a termination signal (SIGTERM, SIGHUP, SIGINT) and the desktop session's "save and
// quit". Each goes through the program's normal end (the main window's FormClose, then the
// module finalisation that saves the settings and deletes the temporary texts), after the
// work that runs has been called off.
#include <functional>

class QWidget;

namespace orvane {

// The window whose close ends the program; the quit does nothing while none is set. A quit
// asked for before is forgotten. endProgram is called once that window and the others have
// closed for a quit: it ends the program's event loop, which must not wait for the close of
// the last window to be seen.
void SetQuitTarget(QWidget* mainWindow, std::function<void()> endProgram = {});

// Calls off a running conversion and, once no modal dialog is in the way, closes the other
// windows, then the quit target, and leaves the event loop. What holds the quit up (a busy
// dialog finishing its work, called off; a message waiting for its answer; a window being
// opened that refuses to close; another window that refuses to close, as the voice
// installation's while its installer runs) only delays it: it is tried again until it is
// done. Only a window that asks
// the user (unsaved text) and is answered Cancel gives it up. Main thread only; safe to
// call more than once.
void RequestQuit();

// A quit has been asked for and not yet done or given up.
bool QuitRequested();

// A window asked the user whether it may close (unsaved text) and was answered Cancel.
// When the quit's own close asked, the quit is given up: the user chose to stay. Any
// other time it changes nothing.
void DeclineQuit();

// From now on SIGTERM, SIGHUP and SIGINT no longer end the process at once: each is kept
// until InstallQuitTriggers makes it a quit. A signal that was ignored when the program
// started (nohup, a background job) stays ignored. Called first thing at start, so that no
// moment of the start ends the program without its normal end. Safe to call again.
void CatchQuitSignals();

// SIGTERM, SIGHUP and SIGINT (also those caught since CatchQuitSignals), and the session
// manager's commit-data request, become RequestQuit on the main thread. A QGuiApplication
// must exist.
void InstallQuitTriggers();

}  // namespace orvane
