/*
 * Shows the folder dialog and, when a folder is chosen, stores its path in Directory with the
 * trailing separators trimmed.
 */
#include "app/controls/TFolderBrowse.h"

#include "platform/dialogs/Dialogs.h"

namespace orvane {

std::string FolderForDirectory(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

bool TFolderBrowse::Execute(QWidget* owner) {
  const std::optional<std::string> chosen = platform::CurrentDialogs().ChooseFolder(owner, Title, Directory);
  if (!chosen) return false;
  std::string folder = FolderForDirectory(*chosen);
  if (folder.empty()) return false;
  Directory = std::move(folder);
  return true;
}

}  // namespace orvane
