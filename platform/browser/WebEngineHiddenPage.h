#pragma once
// The hidden page over Qt WebEngine. One page with its own off-the-record profile (no
// cookies, cache or history written to disk), muted, that refuses every new window and
// every script dialog, and shows no error pages: a failed load simply finishes with
// empty text. Local pages load local frames and pictures but nothing from the network.
//
// Starting WebEngine, learnt on Debian 12 (Qt 6.4):
// - As root, Chromium will not start its zygote with the sandbox on, so
//   QTWEBENGINE_DISABLE_SANDBOX=1 is put in the environment, for root only, before the
//   first WebEngine object (the environment is read when the first profile is made).
// - Qt::AA_ShareOpenGLContexts must be set before the application object is made, or
//   WebEngine warns and views cannot share the GUI's OpenGL context. The layer sets it
//   before main() runs, which costs nothing: no WebEngine object is made then.
// - Offscreen (QT_QPA_PLATFORM=offscreen) there is no OpenGL: WebEngine logs its
//   context settings and "No suitable graphics backend found" and runs with software
//   compositing. Loading, scripts and text work without QTWEBENGINE_CHROMIUM_FLAGS.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/browser/HiddenPage.h"

class QTimer;
class QWebEngineProfile;
class QWebEnginePage;

namespace orvane::platform {

class WebEngineHiddenPage final : public HiddenPage {
 public:
  // A renderer whose resident memory passes this bound (checked every kMemoryWatchMs
  // while a page loads or is read, every kIdleMemoryWatchMs otherwise) is ended: the load counts as failed and Content() answers
  // that the page did not answer, so a converter falls back on the page's own text.
  static constexpr std::int64_t kRendererMemoryLimitBytes = std::int64_t{512} << 20;
  static constexpr int kMemoryWatchMs = 20;
  static constexpr int kIdleMemoryWatchMs = 1000;

  // Needs the GUI application object. Content() waits at most scriptLimitMs for the
  // page's answer (a page whose script never yields does not answer); the renderer is
  // ended past memoryLimitBytes.
  explicit WebEngineHiddenPage(int scriptLimitMs = 10000,
                               std::int64_t memoryLimitBytes = kRendererMemoryLimitBytes);
  ~WebEngineHiddenPage() override;
  WebEngineHiddenPage(const WebEngineHiddenPage&) = delete;
  WebEngineHiddenPage& operator=(const WebEngineHiddenPage&) = delete;

  bool Navigate(const std::string& fileOrAddress) override;
  bool Loaded() const override { return loaded_; }
  void Stop() override;
  PageContent Content(const std::function<bool()>& calledOff = {}) override;

  // Sets what WebEngine needs in the environment before its first object; called by the
  // constructor, and by tests that make WebEngine objects of their own first.
  static void PrepareEnvironment();

 private:
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  int scriptLimitMs_;
  std::int64_t memoryLimitBytes_;
  bool started_ = false;  // the load asked for last has started
  bool loaded_ = false;   // ... and finished
  bool failed_ = false;   // ... and failed, or was stopped
  bool rendererLost_ = false;  // the renderer of that load is gone

  // The memory watch: closely (loading, reading) or seldom.
  void WatchRenderer(bool closely);
  void CheckRenderer();
  QTimer* memoryWatch_ = nullptr;
  long long rendererPid_ = 0;  // the renderer last seen
  int rendererHandle_ = -1;    // its process handle (pidfd), -1 when none
  int loadNumber_ = 0;         // counts Navigate calls
  int killedLoad_ = -1;        // the load whose renderer was ended last
  int killsUntold_ = 0;        // renderers ended whose end has not been told yet
};

}  // namespace orvane::platform
