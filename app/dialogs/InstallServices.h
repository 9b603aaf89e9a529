#pragma once
// The hooks of the voice installation, the conflicting-programs warning and the
// other-products dialog.
#include "app/services/LifetimeServices.h"

namespace orvane {

// Fills those of installVoices, offerVoiceInstallation, reinstallItalianVoices,
// conflictingProgramInstalled, warnConflictingPrograms and showOtherProducts that are
// still empty.
void AddInstallServices(LifetimeServices& services);

}  // namespace orvane
