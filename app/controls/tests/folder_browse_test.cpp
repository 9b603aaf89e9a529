/*
 * Tests folder choosing: FolderForDirectory trims trailing separators from a path, and
 * TFolderBrowse::Execute asks a scripted folder dialog, preselects Directory and stores the
 * trimmed answer. Each test queues one scripted answer before Execute and, where needed, reads
 * back what the dialog was given.
 */
#include <gtest/gtest.h>

#include "app/controls/TFolderBrowse.h"
#include "platform/dialogs/ScriptedDialogs.h"

namespace orvane {
namespace {

using platform::DialogKind;
using platform::DialogsOverride;
using platform::ScriptedDialogs;

// A run of trailing slashes is dropped, but a path made only of slashes collapses to the root, and
// the empty path stays empty.
TEST(FolderForDirectory, DropsTrailingSeparatorsButKeepsTheRoot) {
  EXPECT_EQ(FolderForDirectory("/home/ada/"), "/home/ada");
  EXPECT_EQ(FolderForDirectory("/home/ada//"), "/home/ada");
  EXPECT_EQ(FolderForDirectory("/home/ada"), "/home/ada");
  EXPECT_EQ(FolderForDirectory("/"), "/");
  EXPECT_EQ(FolderForDirectory("//"), "/");
  EXPECT_EQ(FolderForDirectory(""), "");
}

// The answer "/tmp/letture/" comes back trimmed as FolderForDirectory trims it, while Title and
// the old Directory reach the dialog as its caption and preselected text.
TEST(TFolderBrowse, ChosenFolderBecomesDirectory) {
  ScriptedDialogs dialogs;
  DialogsOverride use(dialogs);
  dialogs.QueueFileName("/tmp/letture/");

  TFolderBrowse browse;
  browse.Title = "Cartella temporanea";
  browse.Directory = "/var/tmp";
  EXPECT_TRUE(browse.Execute(nullptr));
  EXPECT_EQ(browse.Directory, "/tmp/letture");

  const auto calls = dialogs.CallsOf(DialogKind::Folder);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "Cartella temporanea");
  EXPECT_EQ(calls[0].text, "/var/tmp");  // preselected
}

// Cancelling makes Execute return false and leaves Directory as it was.
TEST(TFolderBrowse, CancelKeepsDirectory) {
  ScriptedDialogs dialogs;
  DialogsOverride use(dialogs);
  dialogs.QueueFileCancel();
  TFolderBrowse browse;
  browse.Directory = "/var/tmp";
  EXPECT_FALSE(browse.Execute(nullptr));
  EXPECT_EQ(browse.Directory, "/var/tmp");
}

// With no Directory set, the dialog is given empty preselected text.
TEST(TFolderBrowse, EmptyDirectoryOpensAtTheDialogsOwnPlace) {
  ScriptedDialogs dialogs;
  DialogsOverride use(dialogs);
  dialogs.QueueFileName("/");
  TFolderBrowse browse;
  EXPECT_TRUE(browse.Execute(nullptr));
  EXPECT_EQ(browse.Directory, "/");
  const auto calls = dialogs.CallsOf(DialogKind::Folder);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "");
}

// An empty name from the dialog is treated like a cancel: Execute returns false and Directory is
// unchanged.
TEST(TFolderBrowse, AnEmptyAnswerIsNotAFolder) {
  ScriptedDialogs dialogs;
  DialogsOverride use(dialogs);
  dialogs.QueueFileName("");
  TFolderBrowse browse;
  browse.Directory = "/var/tmp";
  EXPECT_FALSE(browse.Execute(nullptr));
  EXPECT_EQ(browse.Directory, "/var/tmp");
}

}  // namespace
}  // namespace orvane
