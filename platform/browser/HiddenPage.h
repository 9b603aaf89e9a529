#pragma once
// A web page loaded out of sight, from which the converters take the text a browser
// renders. The header is Qt-free; the real page is Qt WebEngine (WebEngineHiddenPage, in
// the browser module of BrowserModule.h), and tests may stand in their own. Main thread
// only. Texts are UTF-8.
#include <functional>
#include <string>
#include <vector>

namespace orvane::platform {

// What a loaded page shows, read in one go.
struct PageContent {
  bool read = false;                // false when the page did not answer in time
  std::string title;                // document.title, empty when the page has none
  std::string body;                 // the rendered text of the body, lines ending in "\n"
  std::vector<std::string> frames;  // each frame's rendered text, in document order;
                                    // empty for a frame the page may not read (another origin)
  // The rendered texts of the page's links and of its navigation, banner and footer
  // elements (those of the frames it may read too), in document order.
  std::vector<std::string> navigation;
};

class HiddenPage {
 public:
  // At most this many frames are read.
  static constexpr int kMaxFrames = 100;

  virtual ~HiddenPage() = default;

  // Starts loading a local file (a path) or an address with its scheme, and clears
  // Loaded(). Answers false when the load could not be started.
  virtual bool Navigate(const std::string& fileOrAddress) = 0;
  // Whether the page last navigated to has finished loading, successfully or not. Set as
  // events are handled, so callers pump while they wait on it.
  virtual bool Loaded() const = 0;
  // Stops loading; the page keeps what it has.
  virtual void Stop() = 0;
  // The title, body text and frame texts of the page shown now. Pumps events until the
  // page answers, a bound passes or calledOff (when given) answers true; then read is
  // false and the texts are empty.
  virtual PageContent Content(const std::function<bool()>& calledOff = {}) = 0;
};

// The process-wide hidden page, made on first use (never at program start) through the
// browser module in the program folder, and kept until the application object goes or
// DiscardSharedHiddenPage. nullptr when there is no GUI application object to make it in
// or the module cannot be loaded. The caller does not own it.
HiddenPage* SharedHiddenPage();

// Deletes the shared page, and with it a renderer that may be stuck in a page's script;
// the next SharedHiddenPage() makes a fresh one.
void DiscardSharedHiddenPage();

}  // namespace orvane::platform
