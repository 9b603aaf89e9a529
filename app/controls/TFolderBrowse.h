#pragma once
// A folder-picking dialog placed on a window like a component: set Title and, to start
// somewhere, Directory, then Execute. The dialog comes from the dialogs layer, so tests
// answer it with scripted dialogs.
#include <string>

class QWidget;

namespace orvane {

class TFolderBrowse {
 public:
  std::string Title;      // code page 1252
  std::string Directory;  // UTF-8; empty: the dialog opens at its own default place

  // Shows the folder dialog owned by owner (may be null). True when a folder was chosen;
  // it is then in Directory, without a trailing '/' unless it is the root.
  bool Execute(QWidget* owner);
};

// The chosen folder as Directory keeps it: no trailing '/' (or '\\') unless the path is
// the root. Empty when there is no path to take.
std::string FolderForDirectory(std::string path);

}  // namespace orvane
