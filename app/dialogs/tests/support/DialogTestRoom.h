#pragma once
// What the dialog tests share: a private folder with the program folder and the registry,
// the settings store over it, a pump that runs Qt's events, scripted message boxes, a
// recording shell, and a hand for the next modal dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/settings/Settings.h"
#include "common/CommandLine.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/Pump.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/RecordingShell.h"

namespace orvane::testing {

class DialogTestRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    char pattern[] = "/tmp/orvane-dialogs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = std::string(pattern) + "/";
    std::filesystem::create_directory(root_ + "exe");
    std::filesystem::create_directory(root_ + "registry");
    ExeFolder = root_ + "exe/";
    store_ = std::make_unique<platform::RegistryStore>(root_ + "registry");
    UseSettingsStore(store_.get());
    platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
    SetCommandLine({"orvane"});
  }

  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    UseSettingsStore(nullptr);
    store_.reset();
    std::filesystem::remove_all(root_);
  }

  // An executable file in the program folder.
  void PutProgram(const std::string& name) {
    const std::string path = ExeFolder + name;
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // A setting as another process would read it from disk now.
  std::string StoredSetting(const std::string& name) {
    platform::RegistryStore fresh(root_ + "registry");
    const auto value = fresh.ReadValue(platform::Hive::CurrentUser, kSettingsKey, name);
    return value ? value->text : std::string("(none)");
  }

  // Runs open(), which shows a modal dialog of type D; act gets it once it is on screen
  // and must close it. A dialog still open after a generous bound is rejected.
  template <typename D>
  static void WithModal(const std::function<void()>& open, const std::function<void(D&)>& act) {
    platform::testing::WithModal(open, [&](QWidget* modal) {
      auto* dialog = qobject_cast<D*>(modal);
      ASSERT_NE(dialog, nullptr) << "another modal window was shown";
      act(*dialog);
    });
  }

  std::string root_;
  std::unique_ptr<platform::RegistryStore> store_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
  platform::RecordingShell shell_;
};

}  // namespace orvane::testing
