#include "app/main/Lifetime.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/dialogs/InstallServices.h"
#include "app/documents/ApriFile.h"
#include "app/documents/converters/OpfConverter.h"
#include "app/dialogs/Impostazioni.h"
#include "app/main/Pri.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/settings/StartupCommandLine.h"
#include "app/main/WidgetReport.h"
#include "app/services/QuitRequest.h"
#include "app/pdf/PdfEngineServices.h"
#include "app/pdf/PdfReaderServices.h"
#include "app/reading/TxtReader.h"
#include "app/speech/VoiceList.h"
#include "app/web/WebServices.h"
#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "platform/files/Files.h"
#include "platform/keyboard/EnterPressesButton.h"
#include "platform/office/Office.h"
#include "platform/pump/Pump.h"
#include "platform/qtpump/QtPump.h"

namespace orvane {
namespace {
void CallHook(const std::function<void()>& hook) {
  if (hook) hook();
}
}  // namespace

void InitialiseModules(const LifetimeServices& services) {
  CallHook(services.clearMixer);
  if (ExeFolder.empty()) ExeFolder = platform::ExeFolderPath();
  if (!ExeFolder.empty() && ExeFolder.back() != '/') ExeFolder += '/';
  LoadSettings();
  if (!IsInstallVoicesMode()) CallHook(services.warmUpSpeech);
  // Texts and conversion folders left by a session that was killed would otherwise stay
  // for good.
  DeleteStaleTempTextFiles();
  platform::RemoveAbandonedOfficeFolders();
  // The Open eBook converter follows the program's choice of the browser for web pages.
  OpfUsaWebBrowser = &UsaWebBrowser;
  CallHook(services.registerPlugins);
}

std::unique_ptr<TPri> CreateMainWindows(const LifetimeServices& services) {
  auto pri = std::make_unique<TPri>(services);
  if (services.createPdfPasswordPrompt) services.createPdfPasswordPrompt(*pri);
  if (ParamCount() == 0) pri->CreateStartFreeText();
  return pri;
}

void FinaliseModules(const LifetimeServices& services) {
  CallHook(services.freePdfEngine);
  CallHook(services.freeLame);
  CallHook(services.freeSpeech);
  SaveSettings();
  try {
    DeleteTempTextFiles();
  } catch (...) {
    // A temporary text that cannot be deleted is left behind; the program is ending.
  }
}

QTranslator* InstallQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

int RunProgram(int argc, char** argv, const LifetimeServices& given) {
  // A quit signal during the start (a logout, Ctrl+C) waits for the window and then ends
  // the program its normal way, instead of killing it with its files half made.
  CatchQuitSignals();
  // The speech binding, the voice list, the converting and formatting dialogs and the text
  // reader are built into the program: their hooks are filled here unless the caller
  // brought its own.
  LifetimeServices services = given;
  AddSpeechServices(services);
  AddDocumentServices(services);
  AddRecorderServices(services);
  AddTextReaderServices(services);
  AddSettingsServices(services);
  AddInstallServices(services);
  AddWebServices(services);
  AddPdfEngineServices(services);
  AddPdfReaderServices(services);
  SetCommandLine(argc, argv);
  InitialiseModules(services);
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    InstallQtTranslations(app);
    platform::InstallQtPump();
    platform::InstallEnterPressesButtons();
    InstallWidgetReportFromEnvironment();
    std::unique_ptr<TPri> pri = CreateMainWindows(services);
    SetQuitTarget(pri.get(), [] { QCoreApplication::exit(0); });
    InstallQuitTriggers();
    pri->show();
    result = app.exec();
    pri.reset();
    platform::SetPumpHandler(nullptr);
    platform::SetClock(nullptr);
  }
  FinaliseModules(services);
  if (PdfWorkOutlivesProgram()) {
    // A closed document's page is still being made: everything of the normal end has run,
    // and what is left must not be torn down under that work.
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}

}  // namespace orvane
