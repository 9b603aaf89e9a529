/*
 * Plays the part of a file manager for the Orvane3 context-menu extension. The class id comes from
 * the handler key's default value, and the class is loaded through its in-process server
 * registration. The given files are made absolute and wrapped as a drop list in a SelectionData.
 * The calls then run strictly in order: Initialize, QueryContextMenu into a recording PopupMenu,
 * GetCommandString, and InvokeCommand on offset 0. The first failing step writes one error line
 * and leaves 1; a kProgramNotFound status is shown as message 226 and leaves kProgramMissingExit.
 */
#include "plugins/contextmenu/OpenWithHost.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ostream>

#include "platform/plugin-objects/InProcessServer.h"
#include "platform/text/Cp1252.h"
#include "plugins/common/HandOver.h"
#include "plugins/contextmenu/DropList.h"
#include "plugins/contextmenu/ShellInterfaces.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::Failed;

// The selection as the file manager offers it.
class SelectionData final : public platform::ObjectBase<IDataObject> {
 public:
  explicit SelectionData(std::string block) : block_(std::move(block)) {}
  HRESULT GetData(std::uint32_t format, std::string* block) override {
    if (!block) return platform::E_POINTER;
    // Only the drop-list format is served; any other format is refused with DV_E_FORMATETC, as the
    // interface asks.
    if (format != CF_HDROP) return DV_E_FORMATETC;
    *block = block_;
    return platform::S_OK;
  }

 private:
  std::string block_;
};

// A menu that keeps what the extension put in it.
class PopupMenu final : public ShellMenu {
 public:
  bool InsertItem(std::uint32_t, const std::string& text, std::uint32_t id) override {
    items.push_back({text, id});
    return true;
  }
  // Pictures are accepted and dropped; only the items are needed to check that the extension added
  // something.
  bool SetItemPictures(std::uint32_t, const Picture*, const Picture*) override { return true; }
  struct Item {
    std::string text;
    std::uint32_t id;
  };
  std::vector<Item> items;
};

std::string WorkingFolder() {
  char buffer[PATH_MAX];
  // The trailing slash lets a relative name be appended directly; if getcwd fails the result is
  // empty, and relative names stay as given.
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string();
}

}  // namespace

int OpenWith(platform::RegistryStore& store, const std::vector<std::string>& files, std::ostream& errors) {
  const auto handler = store.ReadValue(platform::Hive::ClassesRoot, kContextMenuHandlerKey, "");
  // A missing handler value and text that does not parse as a GUID both leave clsid empty.
  const auto clsid = handler ? platform::Guid::Parse(handler->text) : std::nullopt;
  if (!clsid) {
    errors << "orvane-open-with: l'estensione del file manager non \u00E8 registrata\n";
    return 1;
  }
  platform::InProcessServer server;
  if (!server.LoadRegistered(store, *clsid)) {
    errors << "orvane-open-with: " << server.Error() << "\n";
    return 1;
  }
  const std::string folder = WorkingFolder();
  std::vector<std::string> names;
  for (const std::string& file : files)
    names.push_back(!file.empty() && file.front() != '/' ? folder + file : file);

  int result = 1;
  {
    ComPtr<IShellExtInit> init = server.Create<IShellExtInit>(*clsid);
    ComPtr<IContextMenu> menu = init.As<IContextMenu>();
    if (!init || !menu) {
      errors << "orvane-open-with: "
             << (server.Error().empty() ? "l'estensione non ha un menu contestuale" : server.Error()) << "\n";
      return 1;
    }
    ComPtr<IDataObject> data = platform::MakeObject<SelectionData, IDataObject>(MakeDropList(names));
    PopupMenu popup;
    char help[256] = {};
    HRESULT status = init->Initialize(folder.c_str(), data.Get(), nullptr);
    if (Failed(status)) {
      errors << "orvane-open-with: nessun file da passare a Orvane\n";
    } else if (status = menu->QueryContextMenu(&popup, 0, 1, 0x7FFF, CMF_NORMAL); Failed(status) || popup.items.empty()) {
      errors << "orvane-open-with: l'estensione non ha offerto alcuna voce\n";
    } else {
      menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, help, sizeof help);
      status = menu->InvokeCommand(CommandInfo{0});
      if (status == kProgramNotFound) {
        std::string text = Cp1252ToUtf8(GetMessageText(226));
        // Each carriage return becomes a newline, so a "\r\n" in the message ends up as two
        // newlines on the terminal.
        std::replace(text.begin(), text.end(), '\r', '\n');
        errors << text << "\n";
        result = kProgramMissingExit;
      } else if (Failed(status)) {
        errors << "orvane-open-with: il comando non \u00E8 riuscito\n";
      } else {
        result = 0;
      }
    }
  }
  return result;
}

}  // namespace orvane::plugins
