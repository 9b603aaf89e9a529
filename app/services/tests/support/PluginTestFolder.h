#pragma once
// A program folder and a registry of a test's own, for tests that register the stand-in
// plug-ins (tests/plugin/TestPlugin.cpp). The plug-ins write through a registry store of
// their own over $ORVANE_REGISTRY_DIR, which is pointed at the same folder as the
// settings store. Header only, so that the tests of other rooms can use it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/Settings.h"
#include "common/Globals.h"
#include "platform/registry/RegistryStore.h"

#ifndef TEST_PLUGIN_DIR
#error "TEST_PLUGIN_DIR must name the folder of the built stand-in plug-ins"
#endif

namespace orvane::testing {

class PluginTestFolder {
 public:
  PluginTestFolder() {
    char tmpl[] = "/tmp/orvane-plugin-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    root_ = std::string(tmpl) + "/";
    for (const char* sub : {"registry", "tmp", "docs", "exe", "home"}) std::filesystem::create_directory(root_ + sub);
    SetEnv("ORVANE_REGISTRY_DIR", Registry());
    SetEnv("TMPDIR", root_ + "tmp");
    SetEnv("XDG_DOCUMENTS_DIR", root_ + "docs");
    SetEnv("HOME", root_ + "home");
    savedExeFolder_ = ExeFolder;
    ExeFolder = Exe();
    store_ = std::make_unique<platform::RegistryStore>(Registry());
    UseSettingsStore(store_.get());
  }
  ~PluginTestFolder() {
    UseSettingsStore(nullptr);
    ExeFolder = savedExeFolder_;
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
    std::filesystem::remove_all(root_);
  }
  PluginTestFolder(const PluginTestFolder&) = delete;
  PluginTestFolder& operator=(const PluginTestFolder&) = delete;

  const std::string& Root() const { return root_; }
  std::string Registry() const { return root_ + "registry/"; }
  std::string Exe() const { return root_ + "exe/"; }
  platform::RegistryStore& Store() { return *store_; }

  // Copies the stand-in variant ("shell", "outlook", "failing", "noexport") into the
  // program folder as the Linux file of library ("Orvane3.dll" -> libOrvane3.so).
  void Install(const std::string& variant, const std::string& linuxFile) {
    std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "libapp_test_plugin_" + variant + ".so",
                               Exe() + linuxFile, std::filesystem::copy_options::overwrite_existing);
  }

  // How often the stand-in of kind ("shell" or "outlook") had export called, as the
  // registry files hold it now.
  int Calls(const std::string& kind, const std::string& exportName) const {
    const auto v = platform::RegistryStore(Registry())
                       .ReadValue(platform::Hive::CurrentUser, "Software\\OrvaneTestPlugin\\" + kind, exportName);
    return v ? static_cast<int>(v->dword) : 0;
  }

 private:
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  std::string root_;
  std::string savedExeFolder_;
  std::unique_ptr<platform::RegistryStore> store_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace orvane::testing
