#include "plugins/ieband/BrowserBand.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include "platform/plugin-objects/ClassRegistration.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/registry/RegistryStore.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_NOTIMPL;
using platform::E_POINTER;
using platform::Hive;
using platform::RegistryStore;
using platform::S_FALSE;
using platform::S_OK;

// The desk-band category the browser lists its tool bands by.
constexpr const char* kDeskBandCategory = "{00021492-0000-0000-C000-000000000046}";

// The Qt key of a key code the host passes (letters, digits and the few keys a button
// strip answers to); Key_unknown for the rest.
int QtKeyOf(std::uintptr_t code) {
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return static_cast<int>(code);
  switch (code) {
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    default: return Qt::Key_unknown;
  }
}

}  // namespace

// Passes the events of the form's controls to the band first.
class TBrowserBand::WindowProcFilter final : public QObject {
 public:
  WindowProcFilter(TBrowserBand& band, QObject* parent) : QObject(parent), band_(band) {}
  bool eventFilter(QObject*, QEvent* event) override {
    band_.BandWindowProc(event);
    return false;
  }

 private:
  TBrowserBand& band_;
};

TBrowserBand::TBrowserBand() = default;

TBrowserBand::~TBrowserBand() { delete Form.data(); }

void TBrowserBand::BandWindowProc(QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return;
  Focused = true;
  FocusChange(true);
}

void TBrowserBand::FocusChange(bool focused) {
  if (Site) Site->OnFocusChangeIS(static_cast<IInputObject*>(this), focused);
}

HRESULT TBrowserBand::UIActivateIO(bool activate, const InputMessage*) {
  Focused = activate;
  if (activate && Form) Form->setFocus(Qt::OtherFocusReason);
  return S_OK;
}

HRESULT TBrowserBand::HasFocusIO() { return Focused ? S_OK : S_FALSE; }

HRESULT TBrowserBand::TranslateAcceleratorIO(const InputMessage* message) {
  if (!message) return E_POINTER;
  if (message->wParam == kTabKey) return S_FALSE;
  if (Form && (message->message == kKeyDown || message->message == kKeyUp)) {
    QWidget* target = Form->focusWidget() ? Form->focusWidget() : Form.data();
    QKeyEvent key(message->message == kKeyDown ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyOf(message->wParam),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &key);
  }
  return S_OK;
}

HRESULT TBrowserBand::QueryContextMenu(ShellMenu*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;  // success, no item added
}

HRESULT TBrowserBand::InvokeCommand(const CommandInfo&) { return S_OK; }

HRESULT TBrowserBand::GetCommandString(std::uintptr_t, std::uint32_t, std::uint32_t*, char*, std::uint32_t) {
  return S_OK;
}

void TBrowserBand::ReleaseSite() {
  Site.Reset();
  CommandTarget.Reset();
  Browser.Reset();
  ParentWindow = nullptr;
  if (Form) Form->Browser.Reset();
}

HRESULT TBrowserBand::SetSite(IUnknown* site) {
  // A null site is the host letting go of the band: the band lets go of the site too,
  // or band and site would keep each other alive.
  if (!site) {
    ReleaseSite();
    return S_OK;
  }
  ReleaseSite();
  Site = ComPtr<IUnknown>(site).As<IInputObjectSite>();
  if (!Site) return E_FAIL;
  const auto window = ComPtr<IUnknown>(site).As<IOleWindow>();
  if (!window) return E_FAIL;
  void* parent = nullptr;
  if (platform::Failed(window->GetWindow(&parent))) return E_FAIL;
  ParentWindow = static_cast<QWidget*>(parent);
  CommandTarget = ComPtr<IUnknown>(site).As<IOleCommandTarget>();
  if (!CommandTarget) return E_FAIL;
  const auto services = CommandTarget.As<IServiceProvider>();
  if (!services) return E_FAIL;
  if (platform::Failed(services->QueryService(SID_SWebBrowserApp, IWebBrowser2::kIid, Browser.PutVoid())) ||
      !Browser)
    return E_FAIL;
  if (Form) Form->Browser = Browser;
  return S_OK;
}

HRESULT TBrowserBand::GetSite(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!Site) return E_FAIL;
  return Site->QueryInterface(iid, out);
}

HRESULT TBrowserBand::GetClassID(Guid* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_BrowserBand;
  return S_OK;
}

HRESULT TBrowserBand::IsDirty() { return S_FALSE; }
HRESULT TBrowserBand::Load(IUnknown*) { return S_OK; }
HRESULT TBrowserBand::Save(IUnknown*, bool) { return S_OK; }
HRESULT TBrowserBand::GetSizeMax(std::uint64_t*) { return E_NOTIMPL; }
HRESULT TBrowserBand::InitNew() { return E_NOTIMPL; }

HRESULT TBrowserBand::GetWindow(void** window) {
  if (!window) return E_POINTER;
  if (!Form) {
    Form = new TBandForm(ParentWindow);
    Form->Browser = Browser;
    // What tells the band it has the focus is a press in one of the strip's controls; a
    // press the control leaves goes on to the form and is not counted twice.
    windowProc_ = new WindowProcFilter(*this, Form);
    for (QWidget* child : Form->findChildren<QWidget*>()) child->installEventFilter(windowProc_);
  }
  *window = static_cast<QWidget*>(Form.data());
  return S_OK;
}

HRESULT TBrowserBand::ContextSensitiveHelp(bool) { return E_NOTIMPL; }

HRESULT TBrowserBand::ShowDW(bool show) {
  Focused = show;
  FocusChange(show);
  return S_OK;
}

HRESULT TBrowserBand::CloseDW(std::uint32_t) {
  // The host may close the band from inside the strip's own click (its reflowing pumps
  // events), so the form goes once control is back in the event loop; the band is done
  // with it now.
  if (Form) {
    // The form may outlive the band now; what calls the band goes at once.
    delete windowProc_.data();
    Form->hide();
    Form->deleteLater();
    Form = nullptr;
  }
  return S_OK;
}

HRESULT TBrowserBand::ResizeBorderDW(const int*, IUnknown*, bool) { return E_NOTIMPL; }

HRESULT TBrowserBand::GetBandInfo(std::uint32_t bandId, std::uint32_t, DeskBandInfo* info) {
  if (!info) return E_INVALIDARG;
  BandId = bandId;
  // Before the form exists its size is the one it will have.
  const int width = Form ? Form->width() : TBandForm::kClientWidth;
  const int height = Form ? Form->height() : TBandForm::kClientHeight;
  if (info->mask & DBIM_MINSIZE) info->minSize = {width, height};
  if (info->mask & DBIM_MAXSIZE) info->maxSize = {-1, -1};
  if (info->mask & DBIM_INTEGRAL) info->integral = {1, 1};
  if (info->mask & DBIM_ACTUAL) info->actual = {width, height};
  if (info->mask & DBIM_TITLE) info->title[0] = u'\0';
  if (info->mask & DBIM_MODEFLAGS) info->modeFlags = DBIMF_NORMAL;
  // The host's own colour is used.
  info->mask &= ~DBIM_BKCOLOR;
  return S_OK;
}

ComPtr<platform::IClassFactory> TBrowserBandFactory::Make() {
  return platform::MakeObject<platform::ClassFactoryOf<TBrowserBand>, platform::IClassFactory>();
}

bool TBrowserBandFactory::UpdateRegistry(bool doRegister) {
  RegistryStore store;
  platform::ClassRegistration entry;  // no class name, no description
  entry.clsid = CLSID_BrowserBand;
  entry.libraryPath = platform::ModuleFileOf(reinterpret_cast<const void*>(&TBrowserBandFactory::Make));
  if (doRegister) return platform::RegisterClass(store, entry) && RegisterBand(store);
  const bool removed = platform::UnregisterClass(store, entry);
  return UnregisterBand(store) && removed;
}

bool TBrowserBandFactory::RegisterBand(RegistryStore& store) {
  RegistryStore::Batch batch(store);
  const std::string classKey = platform::ClassKey(CLSID_BrowserBand);
  bool written = store.WriteString(Hive::ClassesRoot, classKey, "", "&Orvane");
  written = store.WriteString(Hive::ClassesRoot, classKey + "\\InProcServer32", "ThreadingModel", "Apartment") &&
            written;
  written = store.CreateKey(Hive::ClassesRoot, classKey + "\\Implemented Categories\\" + kDeskBandCategory) && written;
  written = store.WriteString(Hive::LocalMachine, kBrowserToolbarKey, CLSID_BrowserBand.ToString(), "") && written;
  return batch.Commit() && written;
}

bool TBrowserBandFactory::UnregisterBand(RegistryStore& store) {
  RegistryStore::Batch batch(store);
  const std::string classKey = platform::ClassKey(CLSID_BrowserBand);
  store.DeleteKey(Hive::ClassesRoot, std::string("Component Categories\\") + kDeskBandCategory + "\\Enum");
  store.DeleteKey(Hive::ClassesRoot, classKey + "\\Implemented Categories\\" + kDeskBandCategory);
  store.DeleteKey(Hive::ClassesRoot, classKey + "\\InProcServer32");
  store.DeleteKey(Hive::ClassesRoot, classKey);
  if (store.KeyExists(Hive::LocalMachine, kBrowserToolbarKey))
    store.DeleteValue(Hive::LocalMachine, kBrowserToolbarKey, CLSID_BrowserBand.ToString());
  return batch.Commit();
}

}  // namespace orvane::plugins
