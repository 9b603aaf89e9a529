#pragma once
// The file-manager host: what a file manager does with the extension when the user
// picks its item for a selection, driven through the object layer and the registry.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace orvane::plugins {

// Finds the extension through its handler key and class registration, hands it files
// (made absolute against the working folder, bytes kept as given) as a drop list and
// runs its item: Initialize, QueryContextMenu, GetCommandString, InvokeCommand (offset
// 0). Answers 0 when the command ran. When the program is not where its App Paths entry
// says, writes message 226 (UTF-8) to errors and answers kProgramMissingExit; on any
// other failure writes one line to errors and answers 1.
int OpenWith(platform::RegistryStore& store, const std::vector<std::string>& files, std::ostream& errors);

inline constexpr int kProgramMissingExit = 3;

}  // namespace orvane::plugins
