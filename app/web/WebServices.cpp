/*
 * Fills the browser and update hooks; each update hook is set only when still empty, so one filled
 * earlier stays.
 */
#include "app/web/WebServices.h"

#include "app/services/MainFrame.h"
#include "app/web/VersionCheck.h"
#include "app/web/WebBrw.h"

namespace orvane {

void AddWebServices(LifetimeServices& services) {
  AddWebBrowserServices(services);
  if (!services.checkForUpdate) {
    services.checkForUpdate = [](MainFrame& pri) {
      Verificasedisponibileunanuovaversione1Click(&pri, DefaultVersionCheckTarget());
    };
  }
  if (!services.checkForUpdateSilently) {
    // The silent check passes an empty callback.
    services.checkForUpdateSilently = [](MainFrame& pri) { CheckForNewVersion(&pri, DefaultVersionCheckTarget(), {}); };
  }
}

}  // namespace orvane
