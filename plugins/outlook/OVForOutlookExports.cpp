// The four exports of libOVForOutlook.so.
#include "plugins/common/PluginExports.h"
#include "plugins/outlook/Addin.h"

namespace {
// The one class this library serves: TOrvaneOutlook under kClsidOrvaneOutlook, registered and
// removed through TOrvaneOutlookFactory::UpdateRegistry.
const orvane::platform::ServedClass kServed[] = {
    orvane::plugins::ServedPluginClass<orvane::plugins::TOrvaneOutlook, orvane::plugins::TOrvaneOutlookFactory>(
        orvane::plugins::kClsidOrvaneOutlook)};
}

ORVANE_PLUGIN_EXPORTS(kServed)
