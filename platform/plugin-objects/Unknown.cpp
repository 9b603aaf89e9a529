/*
 * Holds the library-wide atomic count that ModuleUsage reads and AddModuleUsage changes by delta.
 */
#include "platform/plugin-objects/Unknown.h"

namespace orvane::platform {
namespace {
std::atomic<std::int32_t> moduleUsage{0};
}

std::int32_t ModuleUsage() { return moduleUsage.load(); }
void AddModuleUsage(int delta) { moduleUsage += delta; }

}  // namespace orvane::platform
