#pragma once
// The file-manager extension: one menu item, "Leggi con Orvane", on the context menu of
// selected files, which starts the program once for each selected file still there.
#include <array>
#include <string>
#include <vector>

#include "platform/plugin-objects/ClassFactory.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/contextmenu/ShellInterfaces.h"

namespace orvane::plugins {

class TContextMenu final : public platform::ObjectBase<IShellExtInit, IContextMenu> {
 public:
  // At most this many selected files are kept.
  static constexpr std::uint32_t kMaxFiles = 100;
  // Names longer than this (bytes, without the ending zero) cannot be given by the drop
  // list and are skipped.
  static constexpr std::uint32_t kMaxName = 4095;

  HRESULT Initialize(const char* folder, IDataObject* data, const char* progId) override;
  HRESULT QueryContextMenu(ShellMenu* menu, std::uint32_t index, std::uint32_t firstId, std::uint32_t lastId,
                           std::uint32_t flags) override;
  HRESULT InvokeCommand(const CommandInfo& info) override;
  HRESULT GetCommandString(std::uintptr_t id, std::uint32_t kind, std::uint32_t* reserved, char* buffer,
                           std::uint32_t size) override;

  std::uint32_t FileCount = 0;
  std::vector<std::string> FileNames;  // FileNames[0] is the first kept file

  // Where InvokeCommand looks for the program's folder; the user's registry when null.
  platform::RegistryStore* store = nullptr;
};

// The item's 13 x 13 picture.
const ShellMenu::Picture& MenuPicture();

// Registration of the extension (the class, its handler key and its approval) and of
// the desktop's entries that call the host orvane-open-with in libraryFolder with the
// selected files: an application entry offered under "Open with" and a KDE service
// menu, both under the user's data folder (see DesktopEntries.h).
class TContextMenuFactory {
 public:
  static bool UpdateRegistry(platform::RegistryStore& store, bool reg, const std::string& libraryPath);
};

inline constexpr const char* kContextMenuDescription = "Orvane - Shell Extension";
inline constexpr const char* kApprovedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

}  // namespace orvane::plugins
