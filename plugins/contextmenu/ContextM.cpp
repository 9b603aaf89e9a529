/*
 * Implements the context-menu extension in the order the file manager drives it. Initialize reads
 * the selection's drop list into FileNames, QueryContextMenu adds the one item, GetCommandString
 * supplies its help text, and InvokeCommand starts the program once per kept file. FileCount and
 * FileNames are the state shared between Initialize and InvokeCommand, and InvokeCommand refuses
 * while FileCount is 0. UpdateRegistry registers or removes the class, its handler key, its
 * approval and the desktop entries.
 */
#include "plugins/contextmenu/ContextM.h"

#include <algorithm>
#include <cstring>

#include "platform/files/Files.h"
#include "platform/plugin-objects/ClassRegistration.h"
#include "plugins/common/HandOver.h"
#include "plugins/contextmenu/DesktopEntries.h"
#include "plugins/contextmenu/DropList.h"

namespace orvane::plugins {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::Failed;
using platform::S_OK;

// Resetting first means a failed or repeated call never leaves an earlier selection behind.
HRESULT TContextMenu::Initialize(const char*, IDataObject* data, const char*) {
  FileCount = 0;
  FileNames.clear();
  if (!data) return E_INVALIDARG;
  std::string block;
  const HRESULT status = data->GetData(CF_HDROP, &block);
  if (Failed(status)) return status;
  // Only the first kMaxFiles entries are looked at: a list of 250 gives n = 100.
  const std::uint32_t n = std::min(DropListCount(block), kMaxFiles);
  // One byte beyond kMaxName leaves room for the ending zero.
  std::array<char, kMaxName + 1> buffer;
  for (std::uint32_t i = 0; i < n; ++i) {
    buffer.fill('\0');
    // An entry the drop list cannot give in this buffer answers 0 and is skipped, so FileCount can
    // end below n.
    if (DragQueryFile(block, i, buffer.data(), static_cast<std::uint32_t>(buffer.size())) == 0) continue;
    ++FileCount;
    FileNames.emplace_back(buffer.data());
  }
  // Success is judged by n, the entries looked at, not by how many names were kept.
  return n > 0 ? S_OK : E_FAIL;
}

HRESULT TContextMenu::QueryContextMenu(ShellMenu* menu, std::uint32_t index, std::uint32_t firstId, std::uint32_t,
                                       std::uint32_t flags) {
  // Menus other than the normal one (default only, verbs only, ...) get no item, unless
  // the file manager's own tree view asks.
  if ((flags & 0x0F) != 0 && (flags & CMF_EXPLORE) == 0) return 0;
  if (!menu) return E_INVALIDARG;
  // The item takes firstId itself, so InvokeCommand later sees it as offset 0.
  if (!menu->InsertItem(index, GetMessageText(60), firstId)) return E_FAIL;
  menu->SetItemPictures(index, &MenuPicture(), &MenuPicture());
  return 1;
}

HRESULT TContextMenu::InvokeCommand(const CommandInfo& info) {
  if ((info.verb >> 16) != 0) return E_FAIL;  // a verb text, not ours
  // The low 16 bits are the item's offset from firstId.
  const std::uintptr_t offset = info.verb & 0xFFFF;
  if (offset > 1 || FileCount == 0) return E_INVALIDARG;
  if (offset == 1) return S_OK;
  std::string folder;
  if (store) {
    folder = ReadProgramFolder(*store);
  } else {
    folder = ReadProgramFolder();
  }
  // Adding the slash makes "/opt/Orvane" and "/opt/Orvane/" give the same program path.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // A folder that does not hold the program would start nothing and say nothing; an
  // empty one leaves finding the program to PATH.
  if (!folder.empty() && !platform::IsProgramFile(folder + kMainProgramFile)) return kProgramNotFound;
  // Files removed since the menu opened are skipped, and each remaining file gets its own start
  // with one argument.
  for (const std::string& file : FileNames) {
    if (platform::PathExists(file)) StartMainProgram(folder, {file});
  }
  return S_OK;
}

HRESULT TContextMenu::GetCommandString(std::uintptr_t id, std::uint32_t kind, std::uint32_t*, char* buffer,
                                       std::uint32_t size) {
  // Only the one item, id 0, has strings.
  if (id != 0) return E_INVALIDARG;
  // Other kinds, or a null or zero-sized buffer, still answer S_OK with nothing written.
  if (kind == GCS_HELPTEXTA && buffer && size > 0) {
    const std::string text = GetMessageText(61);
    // Truncates to size - 1 bytes so the zero fits: a 20-byte text into size 8 copies 7 bytes and
    // puts the zero at buffer[7].
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return S_OK;
}

const ShellMenu::Picture& MenuPicture() {
  // An open book with a sound wave above it: '#' ink, '+' page, '.' transparent.
  static const char* const rows[ShellMenu::Picture::kSize] = {
      "......#......", "....#...#....", "..#..#.#..#..", "...#.....#...", ".............",
      "#####...#####", "#+++##.##+++#", "#++++###++++#", "#+++++#+++++#", "#+++++#+++++#",
      "#+++++#+++++#", "######.######", ".....###.....",
  };
  // Built once, on first use, from rows of kSize characters each. QueryContextMenu passes the same
  // picture for both of the item's pictures.
  static const ShellMenu::Picture picture = [] {
    ShellMenu::Picture p{};
    for (int y = 0; y < ShellMenu::Picture::kSize; ++y)
      for (int x = 0; x < ShellMenu::Picture::kSize; ++x) {
        const char c = rows[y][x];
        // Pixels are stored row by row: x = 3, y = 2 lands at index 2 * 13 + 3 = 29.
        p.pixels[y * ShellMenu::Picture::kSize + x] = c == '#' ? 0xFF1F3A93u : c == '+' ? 0xFFFFFFFFu : 0u;
      }
    return p;
  }();
  return picture;
}

// Registration goes in order: the class, then the handler key and approval in one batch, then the
// desktop entries, stopping at the first failure. Removal runs every step and answers false if any
// of them failed.
bool TContextMenuFactory::UpdateRegistry(platform::RegistryStore& store, bool reg, const std::string& libraryPath) {
  using platform::Hive;
  platform::ClassRegistration entry;
  entry.clsid = kClsidContextMenu;
  entry.description = kContextMenuDescription;
  entry.libraryPath = libraryPath;
  const std::string clsid = kClsidContextMenu.ToString();
  // hostFolder keeps its trailing slash: "/opt/Orvane/lib/x.so" gives "/opt/Orvane/lib/". A path
  // without any slash gives "", since npos + 1 wraps to 0.
  const std::string hostFolder = libraryPath.substr(0, libraryPath.rfind('/') + 1);
  if (reg) {
    if (!platform::RegisterClass(store, entry)) return false;
    platform::RegistryStore::Batch batch(store);
    store.CreateKey(Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers");
    // The handler key's default value names the class by its clsid text.
    store.WriteString(Hive::ClassesRoot, kContextMenuHandlerKey, "", clsid);
    // Every Linux desktop counts as the platform family that asks for approval.
    store.WriteString(Hive::LocalMachine, kApprovedKey, clsid, kContextMenuDescription);
    // Desktop entries are written only once the registry changes are committed.
    if (!batch.Commit()) return false;
    return InstallDesktopEntries(hostFolder, GetMessageText(60));
  }
  bool ok = true;
  {
    platform::RegistryStore::Batch batch(store);
    // Each deletion is guarded by an existence check, so removing an already-removed registration
    // is no failure.
    if (store.KeyExists(Hive::ClassesRoot, kContextMenuHandlerKey))
      store.DeleteKey(Hive::ClassesRoot, kContextMenuHandlerKey);
    if (store.ValueExists(Hive::LocalMachine, kApprovedKey, clsid)) store.DeleteValue(Hive::LocalMachine, kApprovedKey, clsid);
    ok = batch.Commit();
  }
  // ok stays on the right so the entries are removed even after a failed batch.
  ok = RemoveDesktopEntries() && ok;
  // The class is unregistered last, whatever ok holds.
  return platform::UnregisterClass(store, entry) && ok;
}

}  // namespace orvane::plugins
