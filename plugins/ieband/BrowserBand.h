#pragma once
// TBrowserBand: the tool band a browser host docks above its page, holding the strip
// TBandForm; TBrowserBandFactory makes it and registers it as the host looks for it.
//
// The strip is made of Qt widgets, so the band follows the keyboard through Qt's events:
// a mouse press in the strip (a click in one of the form's children) is what tells the
// band it has the focus, and a key the host offers the band is sent to the form's focused
// child as a key event, which the child handles as any widget does.
#include <QPointer>

#include "platform/plugin-objects/ClassFactory.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/ieband/BandForm.h"
#include "plugins/ieband/BandInterfaces.h"

class QEvent;

namespace orvane::plugins {

class TBrowserBand final
    : public platform::ObjectBase<IInputObject, IContextMenu, IObjectWithSite, IPersistStreamInit, IDeskBand> {
 public:
  using PrimaryInterface = IInputObject;

  TBrowserBand();
  ~TBrowserBand() override;

  // IInputObject
  HRESULT UIActivateIO(bool activate, const InputMessage* message) override;
  HRESULT HasFocusIO() override;
  HRESULT TranslateAcceleratorIO(const InputMessage* message) override;
  // IContextMenu
  HRESULT QueryContextMenu(ShellMenu* menu, std::uint32_t index, std::uint32_t firstId, std::uint32_t lastId,
                           std::uint32_t flags) override;
  HRESULT InvokeCommand(const CommandInfo& info) override;
  HRESULT GetCommandString(std::uintptr_t id, std::uint32_t kind, std::uint32_t* reserved, char* buffer,
                           std::uint32_t size) override;
  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(const Guid& iid, void** out) override;
  // IPersistStreamInit
  HRESULT GetClassID(Guid* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IUnknown* stream) override;
  HRESULT Save(IUnknown* stream, bool clearDirty) override;
  HRESULT GetSizeMax(std::uint64_t* size) override;
  HRESULT InitNew() override;
  // IDeskBand
  HRESULT GetWindow(void** window) override;
  HRESULT ContextSensitiveHelp(bool enterMode) override;
  HRESULT ShowDW(bool show) override;
  HRESULT CloseDW(std::uint32_t reserved) override;
  HRESULT ResizeBorderDW(const int* border, IUnknown* site, bool reserved) override;
  HRESULT GetBandInfo(std::uint32_t bandId, std::uint32_t viewMode, DeskBandInfo* info) override;

  // Sees the events of the form's controls before they do: a press in one gives the band
  // the focus.
  void BandWindowProc(QEvent* event);
  // Tells the site that the band gained (true) or lost the focus.
  void FocusChange(bool focused);

  bool Focused = false;
  std::uint32_t BandId = 0;
  QWidget* ParentWindow = nullptr;
  platform::ComPtr<IInputObjectSite> Site;
  platform::ComPtr<IOleCommandTarget> CommandTarget;
  QPointer<TBandForm> Form;
  platform::ComPtr<IWebBrowser2> Browser;

 private:
  class WindowProcFilter;
  // Drops the site and everything taken from it.
  void ReleaseSite();

  QPointer<QObject> windowProc_;  // the form's child that passes its events to BandWindowProc
};

// The factory the library serves for CLSID_BrowserBand, and the band's registration.
class TBrowserBandFactory {
 public:
  static platform::ComPtr<platform::IClassFactory> Make();
  // Registers (true) or removes the class with the platform, then the band's own keys.
  static bool UpdateRegistry(bool doRegister);
  // The band's keys: its name, threading model and desk-band category under HKCR, and
  // its entry in the browser's toolbar list under HKLM. False when a write failed.
  static bool RegisterBand(platform::RegistryStore& store);
  // Removes what RegisterBand wrote; keys already gone are no failure. False only when
  // a removal could not be saved.
  static bool UnregisterBand(platform::RegistryStore& store);
};

}  // namespace orvane::plugins
