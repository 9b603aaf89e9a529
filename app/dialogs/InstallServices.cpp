/*
 * Fills each install hook of LifetimeServices only while it is still empty, so a hook set earlier
 * is kept. Each lambda passes the MainFrame on to the matching function.
 */
#include "app/dialogs/InstallServices.h"

#include "app/dialogs/AltriSoftware.h"
#include "app/dialogs/IncompatibleSoftware.h"
#include "app/dialogs/VoiceInstallation.h"
#include "app/services/MainFrame.h"

namespace orvane {

void AddInstallServices(LifetimeServices& services) {
  if (!services.installVoices) services.installVoices = [](MainFrame& pri) { InstallVoices(pri); };
  if (!services.offerVoiceInstallation)
    services.offerVoiceInstallation = [](MainFrame& pri) { OfferVoiceInstallation(pri); };
  if (!services.reinstallItalianVoices)
    services.reinstallItalianVoices = [](MainFrame& pri) { Reinstallalevociinitaliano1Click(pri); };
  if (!services.conflictingProgramInstalled)
    services.conflictingProgramInstalled = [] { return !FindIncompatibleSoftware().empty(); };
  if (!services.warnConflictingPrograms)
    services.warnConflictingPrograms = [](MainFrame& pri) { WarnConflictingPrograms(&pri); };
  if (!services.showOtherProducts) {
    services.showOtherProducts = [](MainFrame& pri) {
      // The dialog is modal, parented to the main window, and destroyed when the lambda returns.
      TAltriSoftware dialog(&pri);
      dialog.exec();
    };
  }
}

}  // namespace orvane
