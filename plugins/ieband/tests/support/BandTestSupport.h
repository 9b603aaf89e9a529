#pragma once
// What the browser band's tests share: the GUI application, a private registry and
// temporary folder for each test, and site objects a test assembles.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

#include "platform/shell/tests/support/TempFolder.h"
#include "plugins/ieband/BandInterfaces.h"

namespace orvane::plugins::testing {

// Environment variables set for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// A private registry (ORVANE_REGISTRY_DIR) and temporary folder (TMPDIR) for one test.
class PrivateMachine {
 public:
  PrivateMachine();
  bool Ok() const { return registry_.Ok() && temp_.Ok(); }
  const std::string& RegistryFolder() const { return registry_.Path(); }
  const std::string& TempPath() const { return temp_.Path(); }

 private:
  platform::testing::TempFolder registry_;
  platform::testing::TempFolder temp_;
  ScopedEnvironment registryVariable_;
  ScopedEnvironment tempVariable_;
};

// Files in folder whose names start with prefix, sorted.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix);

// The application object for the whole test program (offscreen unless asked
// otherwise), deleted at the end so that WebEngine shuts down in order. The support code
// registers it once for every test program of the band.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  QApplication* app_ = nullptr;
};

// Pumps events until done() or boundMs pass; answers done().
bool PumpUntil(const std::function<bool()>& done, int boundMs = 30000);

}  // namespace orvane::plugins::testing
