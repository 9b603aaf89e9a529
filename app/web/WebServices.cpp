#include "app/web/WebServices.h"

#include "app/main/Pri.h"
#include "app/web/VersionCheck.h"
#include "app/web/WebBrw.h"

namespace orvane {

void AddWebServices(LifetimeServices& services) {
  AddWebBrowserServices(services);
  if (!services.checkForUpdate) {
    services.checkForUpdate = [](TPri& pri) {
      Verificasedisponibileunanuovaversione1Click(&pri, DefaultVersionCheckTarget());
    };
  }
  if (!services.checkForUpdateSilently) {
    services.checkForUpdateSilently = [](TPri& pri) { CheckForNewVersion(&pri, DefaultVersionCheckTarget(), {}); };
  }
}

}  // namespace orvane
