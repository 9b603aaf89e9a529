#include "app/dialogs/InstallServices.h"

#include "app/dialogs/AltriSoftware.h"
#include "app/dialogs/IncompatibleSoftware.h"
#include "app/dialogs/VoiceInstallation.h"
#include "app/main/Pri.h"

namespace orvane {

void AddInstallServices(LifetimeServices& services) {
  if (!services.installVoices) services.installVoices = [](TPri& pri) { InstallVoices(pri); };
  if (!services.offerVoiceInstallation)
    services.offerVoiceInstallation = [](TPri& pri) { OfferVoiceInstallation(pri); };
  if (!services.reinstallItalianVoices)
    services.reinstallItalianVoices = [](TPri& pri) { Reinstallalevociinitaliano1Click(pri); };
  if (!services.conflictingProgramInstalled)
    services.conflictingProgramInstalled = [] { return !FindIncompatibleSoftware().empty(); };
  if (!services.warnConflictingPrograms)
    services.warnConflictingPrograms = [](TPri& pri) { WarnConflictingPrograms(&pri); };
  if (!services.showOtherProducts) {
    services.showOtherProducts = [](TPri& pri) {
      TAltriSoftware dialog(&pri);
      dialog.exec();
    };
  }
}

}  // namespace orvane
