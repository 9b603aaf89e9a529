#pragma once
// The interfaces between the file-manager extension (libOrvane3.so) and its host: the
// host hands the selection as a data object holding a drop list, and asks the
// extension for its menu items, their help texts and their commands. Included by both.
#include <cstdint>
#include <string>

#include "platform/plugin-objects/Unknown.h"

namespace orvane::plugins {

using platform::Guid;
using platform::HRESULT;
using platform::IUnknown;
using platform::MakeGuid;

// The extension's class.
inline constexpr Guid kClsidContextMenu = MakeGuid("{6C1E3B52-9A0D-4F7E-B8C2-3D5A7E91F064}");
// Its handler key (HKCR), whose default value is the class id.
inline constexpr const char* kContextMenuHandlerKey = "*\\shellex\\ContextMenuHandlers\\Orvane3";

// The drop-list format: the block holds the file names one after the other, each ended
// by a zero byte, and the list ends with an empty name (a second zero byte).
inline constexpr std::uint32_t CF_HDROP = 15;
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);

struct IDataObject : IUnknown {
  static constexpr Guid kIid = MakeGuid("{0000010E-0000-0000-C000-000000000046}");
  // The data in format (its content, every index), as a copy the caller owns.
  // DV_E_FORMATETC when the object holds nothing in that format.
  virtual HRESULT GetData(std::uint32_t format, std::string* block) = 0;
};

struct IShellExtInit : IUnknown {
  static constexpr Guid kIid = MakeGuid("{000214E8-0000-0000-C000-000000000046}");
  // folder: the folder shown (may be null); data: the selection; progId: may be null.
  virtual HRESULT Initialize(const char* folder, IDataObject* data, const char* progId) = 0;
};

// The host's menu, filled by the extension.
class ShellMenu {
 public:
  // A 13 x 13 picture, rows from the top, 0xAARRGGBB.
  struct Picture {
    static constexpr int kSize = 13;
    std::uint32_t pixels[kSize * kSize];
  };
  virtual ~ShellMenu() = default;
  // Inserts an item with text (code page 1252) and command id before position.
  virtual bool InsertItem(std::uint32_t position, const std::string& text, std::uint32_t id) = 0;
  // Sets the pictures of the item at position for its unchecked and checked states.
  virtual bool SetItemPictures(std::uint32_t position, const Picture* unchecked, const Picture* checked) = 0;
};

// Flags of QueryContextMenu.
inline constexpr std::uint32_t CMF_NORMAL = 0;
inline constexpr std::uint32_t CMF_DEFAULTONLY = 1;
inline constexpr std::uint32_t CMF_VERBSONLY = 2;
inline constexpr std::uint32_t CMF_EXPLORE = 4;
// Kinds of GetCommandString.
inline constexpr std::uint32_t GCS_VERBA = 0;
inline constexpr std::uint32_t GCS_HELPTEXTA = 1;

struct CommandInfo {
  // The command: an offset from the first id when below 0x10000, otherwise the address
  // of a verb text.
  std::uintptr_t verb = 0;
};

// The system's status for a file that is not found.
inline constexpr HRESULT kProgramNotFound = static_cast<HRESULT>(0x80070002u);

struct IContextMenu : IUnknown {
  static constexpr Guid kIid = MakeGuid("{000214E4-0000-0000-C000-000000000046}");
  // Adds the extension's items at index with ids from firstId; answers how many ids it
  // used (a status with that count as its code).
  virtual HRESULT QueryContextMenu(ShellMenu* menu, std::uint32_t index, std::uint32_t firstId,
                                   std::uint32_t lastId, std::uint32_t flags) = 0;
  // The extension's item answers kProgramNotFound, starting nothing, when the folder of
  // the program's App Paths entry does not hold the program.
  virtual HRESULT InvokeCommand(const CommandInfo& info) = 0;
  // Copies the text of kind for the item at offset id into buffer (size bytes with the
  // ending zero).
  virtual HRESULT GetCommandString(std::uintptr_t id, std::uint32_t kind, std::uint32_t* reserved, char* buffer,
                                   std::uint32_t size) = 0;
};

}  // namespace orvane::plugins
