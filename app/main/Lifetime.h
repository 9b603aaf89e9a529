#pragma once
// The program's life from the first module initialisation to the last finalisation.
// main() calls RunProgram; the tests call the steps one by one with fake services.
#include <memory>

#include "app/services/LifetimeServices.h"

class QCoreApplication;
class QTranslator;

namespace orvane {

class TPri;

// Module initialisation, before any window: the mixer's state, ExeFolder, the settings
// (which create the temporary folder and choose the recording name) and the plug-in
// registration. ExeFolder is set only when empty, so a test can choose its own.
void InitialiseModules(const LifetimeServices& services);

// The program block up to the message loop: the main window (its FormCreate runs
// now), the PDF password prompt and, when there is no parameter, a free-text window.
// A QApplication must exist.
std::unique_ptr<TPri> CreateMainWindows(const LifetimeServices& services);

// Module finalisation, after the message loop: the PDF engine, LAME and speech
// libraries are freed, the settings saved and this process's temporary texts deleted.
void FinaliseModules(const LifetimeServices& services);

// Qt's own texts (the Yes, No and Cancel of message boxes and dialog buttons) in Italian,
// the language of the program's interface, whatever the user's locale: qtbase_it.qm from Qt's
// translations folder is installed into app, which owns it. The translator, or nullptr
// when the translations are not installed (Qt's texts then stay English).
QTranslator* InstallQtTranslations(QCoreApplication& app);

// All of it, with the message loop in between. Answers the process's exit code.
int RunProgram(int argc, char** argv, const LifetimeServices& services);

}  // namespace orvane
