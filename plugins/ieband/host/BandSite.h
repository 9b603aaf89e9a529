#pragma once
// The site a browser window gives each of its bands: the window the band's strip goes
// into, the focus notices, no commands, and the browser object as the browser
// application's service.
#include <QWidget>

#include "plugins/ieband/BandInterfaces.h"

namespace orvane::plugins {

class BandSite final
    : public platform::ObjectBase<IInputObjectSite, IOleWindow, IOleCommandTarget, IServiceProvider> {
 public:
  BandSite(QWidget* window, platform::ComPtr<IWebBrowser2> browser);

  HRESULT OnFocusChangeIS(IUnknown* object, bool focus) override;
  HRESULT GetWindow(void** window) override;
  HRESULT ContextSensitiveHelp(bool enterMode) override;
  HRESULT Exec(const Guid* group, std::uint32_t command, std::uint32_t options) override;
  HRESULT QueryService(const Guid& service, const Guid& iid, void** out) override;

  // The band that told last that it has the focus; null when none has it.
  IUnknown* FocusedBand() const { return focused_; }

 private:
  QWidget* window_;
  platform::ComPtr<IWebBrowser2> browser_;
  IUnknown* focused_ = nullptr;  // compared only, never called: no reference held
};

}  // namespace orvane::plugins
