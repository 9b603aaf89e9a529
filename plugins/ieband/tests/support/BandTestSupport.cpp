/*
 * Sets up the shared environment for the band's tests. ScopedEnvironment sets a variable and, on
 * destruction, puts back the old value or removes it. PrivateMachine makes two temporary folders
 * and, only while it lives, points ORVANE_REGISTRY_DIR and TMPDIR at them. ApplicationEnvironment
 * is registered as a global gtest environment, so one offscreen QApplication exists for the whole
 * test program. PumpUntil runs the event loop until a condition holds or time runs out.
 */
#include "plugins/ieband/tests/support/BandTestSupport.h"

#include <algorithm>
#include <filesystem>

#include <QElapsedTimer>

#include "platform/browser/WebEngineHiddenPage.h"

namespace orvane::plugins::testing {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  // getenv gives null when the variable is unset; had_ records this so the destructor unsets it
  // rather than setting it.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// Members are built in declaration order, so both folders exist before the variables point at
// them; they are destroyed in reverse, so the variables are restored before the folders go.
PrivateMachine::PrivateMachine()
    : registryVariable_("ORVANE_REGISTRY_DIR", registry_.Path() + "/registry"),
      tempVariable_("TMPDIR", temp_.Path()) {}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code form, a folder that cannot be read gives an empty list instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // Directory order is unspecified, so the names are sorted for stable comparisons.
  std::sort(names.begin(), names.end());
  return names;
}

void ApplicationEnvironment::SetUp() {
  // The offscreen platform is set only when none is given, so a run can still ask for another one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::WebEngineHiddenPage::PrepareEnvironment();
  // QApplication keeps references to argc and argv for as long as it lives, so they are static and
  // outlive SetUp.
  static int argc = 1;
  static char name[] = "ieband_test";
  static char* argv[] = {name, nullptr};
  app_ = new QApplication(argc, argv);
}

void ApplicationEnvironment::TearDown() { delete app_; }

// Every test of the band and its host runs with the application set up.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Each round processes events for at most 20 ms. The condition is checked once more after the
// loop, so a condition met in the last round still counts. With the default bound, the wait gives
// up after about 30000 ms.
bool PumpUntil(const std::function<bool()>& done, int boundMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace orvane::plugins::testing
