// The four exports of libOrvane3.so.
#include "plugins/common/PluginExports.h"
#include "plugins/contextmenu/ContextM.h"

namespace {
// One entry pairs TContextMenu and TContextMenuFactory with kClsidContextMenu; this table is what
// ORVANE_PLUGIN_EXPORTS below is given.
const orvane::platform::ServedClass kServed[] = {
    orvane::plugins::ServedPluginClass<orvane::plugins::TContextMenu, orvane::plugins::TContextMenuFactory>(
        orvane::plugins::kClsidContextMenu)};
}

ORVANE_PLUGIN_EXPORTS(kServed)
