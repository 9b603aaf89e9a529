/*
 * Implements a mail-program add-in through late-bound dispatch. OnConnection wraps the application
 * and its inspector and explorer collections, then wraps each window already open and each one
 * that opens later, giving it a button on its "Standard" bar. A click saves the inspector's
 * current item, or the explorer's first selected item, as text to a new hand-over file and passes
 * it on with FinishHandOver. Window wrappers live in the Explorers and Inspectors lists until the
 * window's close event, after which FreeAfterEvent deletes them. UpdateRegistry writes or removes
 * the class entries together with the add-in key.
 */
#include "plugins/outlook/Addin.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <random>

#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/plugin-objects/ClassRegistration.h"
#include "plugins/common/HandOver.h"
#include "plugins/outlook/SaveClipboard.h"

namespace orvane::plugins {

using platform::DispatchError;
using platform::LateBound;
using platform::S_OK;

namespace {

// Only ASCII A–Z are folded to lower case; any other byte must match exactly, and strings of
// different lengths never match.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Seeded once per process; the result lies in 0..2147483646.
std::string RandomTag() {
  static std::mt19937 generator{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<std::int32_t>(0, 2147483646)(generator));
}

// The "Standard" bar of a window, or null.
ComPtr<IDispatch> StandardBar(const ComPtr<IDispatch>& window) {
  // Dispatch errors pass to the caller; each caller catches them.
  const Variant bar = LateBound(window).Object("CommandBars").Get("Item", {Variant("Standard")});
  return bar.IsObject() ? bar.AsObject() : ComPtr<IDispatch>();
}

// The widget of a window of the mail program, or the window that has the focus.
QWidget* OwnerOf(const ComPtr<IDispatch>& window) {
  QWidget* widget = nullptr;
  // Falls back to the active window when there is no window, it has no IWindowOwner, GetWindow
  // fails, or the widget is null.
  if (auto owner = window ? window.As<IWindowOwner>() : platform::ComPtr<IWindowOwner>())
    if (platform::Succeeded(owner->GetWindow(&widget)) && widget) return widget;
  return QApplication::activeWindow();
}

// Takes wrapper out of list, disconnects it and frees it once the event that closed its
// window has returned (the event is still running inside it).
template <typename List, typename Wrapper>
void FreeAfterEvent(List& list, Wrapper* wrapper, QObject* lifetime) {
  // A wrapper not found in the list is left alone. The pointer is released before erase, so erase
  // does not delete it. Disconnect stops further events. Deletion is posted to the next pass of
  // the event loop, tied to lifetime.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != wrapper) continue;
    auto* held = it->release();
    list.erase(it);
    held->Disconnect();
    QTimer::singleShot(0, lifetime, [held] { delete held; });
    return;
  }
}

}  // namespace

TOrvaneOutlook::TOrvaneOutlook() = default;

// Drops the collection and application wrappers first, then the per-window wrappers and their
// buttons.
TOrvaneOutlook::~TOrvaneOutlook() {
  InspectorsWrapper.reset();
  ExplorersWrapper.reset();
  ApplicationWrapper.reset();
  Inspectors.clear();
  Explorers.clear();
}

// Counts are 1-based: with Count 2, items 1 and 2 are wrapped. A DispatchError returns its own
// status and anything else returns E_FAIL, leaving any wrappers already made in place.
HRESULT TOrvaneOutlook::OnConnection(IDispatch* application, std::int32_t, IDispatch*, std::vector<Variant>*) {
  try {
    Application = Variant(ComPtr<IDispatch>(application));
    LateBound app(Application);
    ApplicationWrapper = std::make_unique<TOutlookApplication>(app.Object());
    ApplicationWrapper->OnOptionsPagesAdd = [this](TOutlookApplication* s, ComPtr<IDispatch> p) {
      OptionsPagesAdd(s, std::move(p));
    };
    LateBound inspectors = app.Object("Inspectors");
    InspectorsWrapper = std::make_unique<TOutlookInspectors>(inspectors.Object());
    // The handler is set before the open inspectors are listed, so inspectors opened later are
    // also wrapped.
    InspectorsWrapper->OnNewInspector = [this](TOutlookInspectors*, ComPtr<IDispatch> i) { NewInspector(i); };
    for (std::int32_t i = 1, n = inspectors.Get("Count").AsInt(); i <= n; ++i)
      NewInspector(inspectors.Get("Item", {Variant(i)}).AsObject());
    LateBound explorers = app.Object("Explorers");
    ExplorersWrapper = std::make_unique<TOutlookExplorers>(explorers.Object());
    ExplorersWrapper->OnNewExplorer = [this](TOutlookExplorers*, ComPtr<IDispatch> e) { NewExplorer(e); };
    for (std::int32_t i = 1, n = explorers.Get("Count").AsInt(); i <= n; ++i)
      NewExplorer(explorers.Get("Item", {Variant(i)}).AsObject());
    return S_OK;
  } catch (const DispatchError& e) {
    return e.Status();
  } catch (...) {
    return platform::E_FAIL;
  }
}

// The per-window lists are kept here; only the destructor clears them.
HRESULT TOrvaneOutlook::OnDisconnection(std::int32_t, std::vector<Variant>*) {
  InspectorsWrapper.reset();
  ExplorersWrapper.reset();
  ApplicationWrapper.reset();
  Application = Variant();
  return S_OK;
}

HRESULT TOrvaneOutlook::OnAddInsUpdate(std::vector<Variant>*) { return S_OK; }
HRESULT TOrvaneOutlook::OnStartupComplete(std::vector<Variant>*) { return S_OK; }
HRESULT TOrvaneOutlook::OnBeginShutdown(std::vector<Variant>*) { return S_OK; }

// The object exposes no members of its own through dispatch: every name is unknown and every call
// fails.
HRESULT TOrvaneOutlook::GetIDOfName(const std::string&, std::int32_t*) { return platform::DISP_E_UNKNOWNNAME; }
HRESULT TOrvaneOutlook::Invoke(std::int32_t, platform::InvokeKind, std::vector<Variant>&, Variant*, std::string*) {
  return platform::DISP_E_MEMBERNOTFOUND;
}

void TOrvaneOutlook::OptionsPagesAdd(TOutlookApplication*, ComPtr<IDispatch>) {}

// The button is added after the push; the stored pointer stays valid because the list holds
// unique_ptrs.
void TOrvaneOutlook::NewExplorer(ComPtr<IDispatch> explorer) {
  auto wrapper = std::make_unique<TAddinExplorer>(explorer);
  wrapper->OnClose = [this](TOutlookExplorer* s) { ExplorerClose(s); };
  wrapper->OnSelectionChange = [this](TOutlookExplorer* s) { ExplorerSelectionChange(s); };
  wrapper->OnActivate = [this](TOutlookExplorer* s) { ExplorerActivate(s); };
  Explorers.push_back(std::move(wrapper));
  AddExplorerButton(Explorers.back().get());
}

void TOrvaneOutlook::AddExplorerButton(TAddinExplorer* wrapper) {
  try {
    ComPtr<IDispatch> bar = StandardBar(wrapper->DefaultInterface());
    // The caption is message 60, the same text ExplorerSelectionChange looks for among the
    // buttons.
    if (bar) CreateExplorerButton(wrapper, bar, GetMessageText(60), "ovforoutlook", "", msoControlButton, true);
  } catch (...) {
    // No bar, no button: the window works without it.
  }
}

void TOrvaneOutlook::NewInspector(ComPtr<IDispatch> inspector) {
  auto wrapper = std::make_unique<TAddinInspector>(inspector);
  wrapper->OnClose = [this](TOutlookInspector* s) { InspectorClose(s); };
  Inspectors.push_back(std::move(wrapper));
  TAddinInspector* placed = Inspectors.back().get();
  try {
    ComPtr<IDispatch> bar = StandardBar(placed->DefaultInterface());
    if (bar) CreateInspectorButton(placed, bar, GetMessageText(60), "ovforoutlook", "", msoControlButton, true);
  } catch (...) {
  }
}

// Looks for a control already captioned caption, and a failed lookup falls through to Add. The
// random suffix makes each Tag different, even when the same button is reused.
std::unique_ptr<TAddinOutlookButton> TOrvaneOutlook::MakeButton(ComPtr<IDispatch> bar, const std::string& caption,
                                                                const std::string& face, const std::string& text,
                                                                std::int32_t type, bool beginGroup) {
  LateBound controls = LateBound(bar).Object("Controls");
  Variant found;
  try {
    found = controls.Get("Item", {Variant(caption)});
  } catch (const DispatchError&) {
  }
  // A button left by an earlier connection is taken again rather than doubled.
  ComPtr<IDispatch> button =
      found.IsObject() ? found.AsObject() : controls.Call("Add", {Variant(type), Variant(), Variant(), Variant(), Variant(true)}).AsObject();
  LateBound b(button);
  b.Put("Caption", Variant(caption));
  b.Put("BeginGroup", Variant(beginGroup));
  b.Put("Tag", Variant(caption + "_" + RandomTag()));
  // An empty face leaves the button without an icon.
  if (!face.empty()) SetButtonFace(face, button);
  auto wrapper = std::make_unique<TAddinOutlookButton>(button);
  wrapper->Text = text;
  wrapper->OnClick = [this](TOutlookCommandBarButton* s, ComPtr<IDispatch>, bool& cancel) { ButtonClick(s, cancel); };
  return wrapper;
}

void TOrvaneOutlook::CreateExplorerButton(TAddinExplorer* wrapper, ComPtr<IDispatch> bar, const std::string& caption,
                                          const std::string& face, const std::string& text, std::int32_t type,
                                          bool beginGroup) {
  auto button = MakeButton(std::move(bar), caption, face, text, type, beginGroup);
  button->Explorer = wrapper;
  wrapper->Buttons.push_back(std::move(button));
}

void TOrvaneOutlook::CreateInspectorButton(TAddinInspector* wrapper, ComPtr<IDispatch> bar,
                                           const std::string& caption, const std::string& face,
                                           const std::string& text, std::int32_t type, bool beginGroup) {
  auto button = MakeButton(std::move(bar), caption, face, text, type, beginGroup);
  button->Inspector = wrapper;
  wrapper->Buttons.push_back(std::move(button));
}

QImage ButtonFace(const std::string& face) {
  // Only "OVFOROUTLOOK", in any case, has a face; any other name gives a null image, which
  // SetButtonFace treats as no face.
  if (!SameTextIgnoringCase(face, "OVFOROUTLOOK")) return {};
  // A speaker with two sound waves, on a transparent ground.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x3A, 0x93));
  p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(5, 6), QPointF(9, 2), QPointF(9, 14), QPointF(5, 10), QPointF(2, 10)}));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x1F, 0x3A, 0x93), 1.2));
  // Qt angles are in sixteenths of a degree: each arc starts at -60° and spans 120°, centred on
  // the right of the speaker.
  p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
  p.drawArc(QRectF(7, 2, 8, 12), -60 * 16, 120 * 16);
  return image;
}

// The clipboard is saved, a 16×16 bitmap is pasted as the face, and the clipboard is restored both
// when the paste succeeds and when it fails; any error leaves the button as it was.
void TOrvaneOutlook::SetButtonFace(const std::string& face, ComPtr<IDispatch> button) {
  try {
    const QImage icon = ButtonFace(face);
    if (icon.isNull() || !QGuiApplication::clipboard()) return;
    TSaveClipboard saver;
    saver.Save();
    QImage bitmap(16, 16, QImage::Format_RGB32);
    // RGB32 has no alpha, so the transparent icon is drawn over the button colour rather than
    // black.
    bitmap.fill(QApplication::palette().color(QPalette::Button));
    {
      QPainter p(&bitmap);
      p.drawImage(0, 0, icon);
    }
    QGuiApplication::clipboard()->setImage(bitmap);
    try {
      LateBound b(button);
      b.Put("Style", Variant(msoButtonIconAndCaption));
      b.Call("PasteFace");
    } catch (...) {
      saver.Restore();
      throw;
    }
    saver.Restore();
  } catch (...) {
    // The button keeps no face.
  }
}

void TOrvaneOutlook::ExplorerSelectionChange(TOutlookExplorer* sender) {
  try {
    auto* wrapper = static_cast<TAddinExplorer*>(sender);
    // The button is enabled only when at least one item is selected.
    const bool enabled = LateBound(wrapper->DefaultInterface()).Object("Selection").Get("Count").AsInt() > 0;
    const std::string caption = GetMessageText(60);
    for (const auto& button : wrapper->Buttons) {
      LateBound b(button->DefaultInterface());
      // Only the first button whose caption matches message 60 is updated.
      if (!SameTextIgnoringCase(b.Get("Caption").AsString(), caption)) continue;
      b.Put("Enabled", Variant(enabled));
      break;
    }
  } catch (...) {
  }
}

void TOrvaneOutlook::ExplorerActivate(TOutlookExplorer* sender) {
  try {
    auto* wrapper = static_cast<TAddinExplorer*>(sender);
    // An explorer that still has no buttons gets one when activated.
    if (wrapper->Buttons.empty()) AddExplorerButton(wrapper);
  } catch (...) {
  }
}

void TOrvaneOutlook::ExplorerClose(TOutlookExplorer* sender) {
  FreeAfterEvent(Explorers, static_cast<TAddinExplorer*>(sender), &lifetime_);
}

void TOrvaneOutlook::InspectorClose(TOutlookInspector* sender) {
  FreeAfterEvent(Inspectors, static_cast<TAddinInspector*>(sender), &lifetime_);
}

// The file name is made first so the handler can delete it. The inspector branch saves the current
// item; the explorer branch saves only the first selected item. A failed save is ignored, so
// FinishHandOver (message 227) meets the empty file. An error caught as std::exception deletes the
// file and shows a warning; owner is still null if the error came before a window was found.
void TOrvaneOutlook::ButtonClick(TOutlookCommandBarButton* sender, bool&) {
  auto* button = static_cast<TAddinOutlookButton*>(sender);
  QWidget* owner = nullptr;
  std::string file;
  try {
    file = NewHandOverFileName(kAddinStem);
    if (button->Inspector) {
      const ComPtr<IDispatch> inspector = button->Inspector->DefaultInterface();
      owner = OwnerOf(inspector);
      try {
        LateBound(inspector).Object("CurrentItem").Call("SaveAs", {Variant(file), Variant(olTXT)});
      } catch (const DispatchError&) {
        // A mail that cannot be saved leaves the file empty: reported below.
      }
    } else if (button->Explorer) {
      const ComPtr<IDispatch> explorer = button->Explorer->DefaultInterface();
      owner = OwnerOf(explorer);
      LateBound selection = LateBound(explorer).Object("Selection");
      // With nothing selected, the click ends here with message 225 and no file is saved.
      if (selection.Get("Count").AsInt() == 0) throw HandOverError(GetMessageText(225));
      try {
        selection.Object("Item", {Variant(std::int32_t{1})}).Call("SaveAs", {Variant(file), Variant(olTXT)});
      } catch (const DispatchError&) {
      }
    }
    // Uses the add-in's own store when one is set, otherwise the user's registry.
    if (store) {
      FinishHandOver(*store, file, kAddinSwitch, 227);
    } else {
      platform::RegistryStore userStore;
      FinishHandOver(userStore, file, kAddinSwitch, 227);
    }
  } catch (const std::exception& e) {
    // Nothing was started: no file may stay behind.
    if (!file.empty()) platform::DeleteFile(file);
    platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Warning, e.what(), GetMessageText(133),
                                           platform::MessageButtons::Ok);
  }
}

// Registering writes the class first and, only if that succeeds, writes FriendlyName and
// LoadBehavior 3 in one batch that is committed together. Unregistering tries both removals: with
// the right-hand "&& ok", DeleteKey still runs when UnregisterClass has already failed, and the
// result is false if either step fails.
bool TOrvaneOutlookFactory::UpdateRegistry(platform::RegistryStore& store, bool reg, const std::string& libraryPath) {
  platform::ClassRegistration entry;
  entry.clsid = kClsidOrvaneOutlook;
  entry.description = "OrvaneOutlook Object";
  entry.libraryPath = libraryPath;
  entry.progId = kOutlookProgId;
  entry.typeLibrary = kLibidOVForOutlook;
  entry.typeLibraryName = "OVForOutlook Library";
  const std::string key = std::string(kOutlookAddinsKey) + "\\" + kOutlookProgId;
  if (reg) {
    if (!platform::RegisterClass(store, entry)) return false;
    platform::RegistryStore::Batch batch(store);
    store.WriteString(platform::Hive::LocalMachine, key, "FriendlyName", kOutlookFriendlyName);
    store.WriteDword(platform::Hive::LocalMachine, key, "LoadBehavior", 3);
    return batch.Commit();
  }
  bool ok = platform::UnregisterClass(store, entry);
  if (store.KeyExists(platform::Hive::LocalMachine, key)) ok = store.DeleteKey(platform::Hive::LocalMachine, key) && ok;
  return ok;
}

}  // namespace orvane::plugins
