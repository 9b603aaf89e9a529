/*
 * Builds the host window: a hidden band strip above a WebEngine view, and one BandSite that gives
 * each band the strip as parent and a browser object reading the view's page. DockBands loads the
 * registered bands, hands each the site, sizes its window from the band's info and the user's
 * stored settings, and keeps those that accept. Undock reverses these steps, and the destructor
 * runs it for every kept band before deleting view, page and profile.
 */
#include "plugins/ieband/host/BrowserHostWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/browser/WebEnginePageContent.h"
#include "platform/browser/WebEngineSanitizerOptions.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/ieband/host/PageObjects.h"

// The host runs WebEngine in its own process; every program with this window links this file.
ORVANE_WEBENGINE_SANITIZER_OPTIONS

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::Hive;

struct StripSettings {
  bool visible = true;
  int width = 0;  // 0: the band's own
};

// Visible hides only for the string "0"; any other string shows, and a missing or non-string value
// leaves it shown. Width counts only as a DWORD from 1 to 9999, so 0 or 10000 keeps the band's own
// width.
StripSettings ReadStripSettings(platform::RegistryStore& store) {
  StripSettings settings;
  const auto visible = store.ReadValue(Hive::CurrentUser, kBandVisibilityKey, "Visible");
  if (visible && visible->type == platform::ValueType::String) settings.visible = visible->text != "0";
  const auto width = store.ReadValue(Hive::CurrentUser, kBandVisibilityKey, "Width");
  if (width && width->type == platform::ValueType::Dword && width->dword > 0 && width->dword < 10000)
    settings.width = static_cast<int>(width->dword);
  return settings;
}

// An existing path becomes an absolute file URL; anything else goes through Qt's user-input
// parsing, so "about:blank" stays as it is.
QUrl PageUrl(const std::string& fileOrAddress) {
  const QString text = QString::fromStdString(fileOrAddress);
  const QFileInfo file(text);
  if (file.exists()) return QUrl::fromLocalFile(file.absoluteFilePath());
  return QUrl::fromUserInput(text);
}

}  // namespace

BrowserHostWindow::BrowserHostWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Orvane browser host"));
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bandArea_ = new QWidget(central);
  bandArea_->setObjectName(QStringLiteral("BandArea"));
  bandLayout_ = new QHBoxLayout(bandArea_);
  bandLayout_->setContentsMargins(0, 0, 0, 0);
  bandLayout_->setSpacing(2);
  // The stretch stays last: strips are inserted before it, so they line up from the left in the
  // order docked.
  bandLayout_->addStretch();
  bandArea_->hide();
  column->addWidget(bandArea_);

  profile_ = new QWebEngineProfile();  // off the record: nothing written to disk
  auto* page = page_ = new QWebEnginePage(profile_);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  view_ = new QWebEngineView(central);
  view_->setPage(page);
  column->addWidget(view_, 1);
  setCentralWidget(central);
  resize(900, 700);
  connect(page, &QWebEnginePage::loadStarted, this, [this] { loaded_ = false; });
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { loaded_ = true; });

  // The reader captures the raw page, which lives until the destructor, after the bands are
  // undocked.
  site_ = ComPtr<BandSite>(new BandSite(bandArea_, MakePageBrowser([page] {
    return platform::ReadWebEnginePage(*page, kReadLimitMs);
  })));
}

BrowserHostWindow::~BrowserHostWindow() {
  // The bands' strips and objects go first, while their libraries are still loaded.
  for (LoadedBand& band : bands_) Undock(band);
  // A profile outlives its pages.
  delete view_;
  delete page_;
  delete profile_;
}

void BrowserHostWindow::Undock(LoadedBand& band) {
  band.band->CloseDW(0);
  // Taking back the site lets the band release its reference to it, so band and site do not keep
  // each other alive.
  if (const auto withSite = band.band.As<IObjectWithSite>()) withSite->SetSite(nullptr);
  band.band.Reset();
  band.server.reset();
}

void BrowserHostWindow::Navigate(const std::string& fileOrAddress) {
  // Cleared here as well as on loadStarted, so Loaded() cannot report the previous page before the
  // new load begins.
  loaded_ = false;
  view_->page()->load(PageUrl(fileOrAddress));
}

std::vector<std::string> BrowserHostWindow::DockBands() {
  std::vector<std::string> problems;
  platform::RegistryStore store;
  const StripSettings settings = ReadStripSettings(store);
  for (LoadedBand& band : LoadBrowserBands(store, problems)) {
    const auto withSite = band.band.As<IObjectWithSite>();
    void* window = nullptr;
    DeskBandInfo info;
    info.mask = DBIM_MINSIZE | DBIM_ACTUAL;
    if (!withSite || platform::Failed(withSite->SetSite(static_cast<IInputObjectSite*>(site_.Get()))) ||
        platform::Failed(band.band->GetWindow(&window)) || !window ||
        platform::Failed(band.band->GetBandInfo(static_cast<std::uint32_t>(bands_.size()), 0, &info))) {
      problems.push_back("browser band " + band.clsid.ToString() + ": refused its site or window");
      Undock(band);
      continue;
    }
    auto* strip = static_cast<QWidget*>(window);
    // A stored width wins; otherwise each side is the larger of actual and minimum, so actual
    // 161x20 with minimum 161x20 gives 161x20.
    strip->setFixedSize(settings.width > 0 ? settings.width : std::max(info.actual.x, info.minSize.x),
                        std::max(info.actual.y, info.minSize.y));
    bandLayout_->insertWidget(bandLayout_->count() - 1, strip);
    band.band->ShowDW(settings.visible);
    strip->setVisible(settings.visible);
    // The area is shown once any band is visible and is not hidden again by a later hidden band.
    bandArea_->setVisible(bandArea_->isVisible() || settings.visible);
    bands_.push_back(std::move(band));
  }
  return problems;
}

}  // namespace orvane::plugins
