/*
 * Answers a band's calls on its site: the strip's parent window, focus notices, no help or
 * commands, and the browser object as the one service offered.
 */
#include "plugins/ieband/host/BandSite.h"

namespace orvane::plugins {

using platform::E_NOINTERFACE;
using platform::E_NOTIMPL;
using platform::E_POINTER;
using platform::S_OK;

BandSite::BandSite(QWidget* window, platform::ComPtr<IWebBrowser2> browser)
    : window_(window), browser_(std::move(browser)) {}

// A gain always replaces the focused band, but a loss clears it only when it comes from the band
// held, so a late loss from another band changes nothing.
HRESULT BandSite::OnFocusChangeIS(IUnknown* object, bool focus) {
  if (focus)
    focused_ = object;
  else if (focused_ == object)
    focused_ = nullptr;
  return S_OK;
}

HRESULT BandSite::GetWindow(void** window) {
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT BandSite::ContextSensitiveHelp(bool) { return E_NOTIMPL; }

// The window offers no command group.
HRESULT BandSite::Exec(const Guid*, std::uint32_t, std::uint32_t) { return OLECMDERR_E_UNKNOWNGROUP; }

HRESULT BandSite::QueryService(const Guid& service, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service != SID_SWebBrowserApp || !browser_) return E_NOINTERFACE;
  return browser_->QueryInterface(iid, out);
}

}  // namespace orvane::plugins
