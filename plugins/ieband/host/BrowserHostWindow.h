#pragma once
// The browser host's window: a page view with the browser's tool bands docked in a strip
// above it. The bands are found and made as the browser makes them (BandLoader.h) and
// see the page through the host's browser object (PageObjects.h). Whether the strip is
// shown, and how wide, is what the main program keeps under kBandVisibilityKey.
#include <string>
#include <vector>

#include <QMainWindow>

#include "plugins/ieband/host/BandLoader.h"
#include "plugins/ieband/host/BandSite.h"

class QHBoxLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace orvane::plugins {

class BrowserHostWindow : public QMainWindow {
 public:
  // The page's text is read within this many milliseconds or not at all.
  static constexpr int kReadLimitMs = 10000;

  explicit BrowserHostWindow(QWidget* parent = nullptr);
  ~BrowserHostWindow() override;

  // Loads a local file (a path) or an address.
  void Navigate(const std::string& fileOrAddress);
  // Whether the page asked for last has finished loading.
  bool Loaded() const { return loaded_; }

  // Makes and docks the registered bands. Answers one line for each band that could not
  // be made; the others are docked all the same.
  std::vector<std::string> DockBands();
  // The strip the bands sit in, and the site they were given.
  QWidget* BandArea() const { return bandArea_; }
  BandSite* Site() const { return site_.Get(); }

 private:
  // Closes the band's strip, takes its site back and lets go of it and its library.
  static void Undock(LoadedBand& band);

  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QWidget* bandArea_ = nullptr;
  QHBoxLayout* bandLayout_ = nullptr;
  platform::ComPtr<BandSite> site_;
  std::vector<LoadedBand> bands_;
  bool loaded_ = false;
};

}  // namespace orvane::plugins
