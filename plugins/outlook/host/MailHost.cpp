/*
 * A small Qt mail program that gives add-ins registered under the mail program's add-ins key the
 * late-bound object model they expect: an Application with Explorers and Inspectors collections,
 * windows with a "Standard" command bar whose controls are Qt actions, and mail items that save as
 * plain text. MailHost reads a mail folder, opens folder windows (a list of mails) and item
 * windows (one mail's text), shows each and then fires NewExplorer or NewInspector on the matching
 * collection. Qt signals for activation, closing, selection and pressed actions become Fire calls
 * with the dispatch ids of OutlookInterfaces.h. A closing window fires Close before
 * MailHost::Closed drops its reference. LoadAddins connects add-ins; UnloadAddins, also run by the
 * destructor, shuts them down.
 */
#include "plugins/outlook/host/MailHost.h"


#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <ostream>

#include "platform/files/Files.h"
#include "platform/keyboard/EnterPressesButton.h"
#include "platform/plugin-objects/ClassRegistration.h"

namespace orvane::plugins {

using platform::AutomationObject;
using platform::ComPtr;
using platform::DispatchError;
using platform::ExpectArgs;
using platform::InvokeKind;
using platform::MakeObject;

namespace {

// Item(i) of a 1-based collection.
template <typename List>
Variant ItemOf(const List& list, const Variant& index) {
  const std::int32_t i = index.AsInt();
  // Example with two entries: Item(1) gives list[0], Item(2) gives list[1], and Item(0) or Item(3)
  // fails with E_INVALIDARG.
  if (i < 1 || static_cast<std::size_t>(i) > list.size()) throw DispatchError(platform::E_INVALIDARG, "no such item");
  return Variant(list[static_cast<std::size_t>(i - 1)]);
}

// Writes bytes over path, never through a link: a file that is there keeps its mode.
void WriteFile(const std::string& path, const std::string& bytes) {
  platform::File file;
  // A short write, fewer bytes than asked, counts as a failure.
  bool written = file.Open(path, platform::File::Mode::Create) &&
                 file.Write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  // Close comes first in the && so it runs even after a failed Open or Write, and a failing Close
  // also makes the write fail.
  written = file.Close() && written;
  if (!written) throw DispatchError(platform::E_FAIL, "cannot write " + path);
}

class MailItemObject final : public AutomationObject {
 public:
  // The item keeps its own copy of the mail, so it stays usable after the window that handed it
  // out is closed.
  explicit MailItemObject(const MailMessage& mail) : mail_(mail) {
    AddProperty("Subject", [this] { return Variant(mail_.subject); });
    AddMember("SaveAs", [this](InvokeKind, std::vector<Variant>& args) {
      ExpectArgs(args, 1, 2);
      // A missing or empty second argument means olTXT; SaveAs(path) writes plain text, while
      // SaveAs(path, 3) fails with E_INVALIDARG.
      const std::int32_t type = args.size() > 1 && !args[1].IsEmpty() ? args[1].AsInt() : olTXT;
      if (type != olTXT) throw DispatchError(platform::E_INVALIDARG, "only plain text can be saved");
      WriteFile(args[0].AsString(), MailPlainText(mail_));
      return Variant();
    });
  }

 private:
  MailMessage mail_;
};

class CollectionObject final : public AutomationObject {
 public:
  using Items = std::function<std::vector<ComPtr<platform::IDispatch>>()>;
  // items is called again on every Count and Item, so a collection over the host's lists sees
  // windows opened or closed after it was made.
  CollectionObject(Items items, const Guid& eventsIid) : items_(std::move(items)) {
    Events(eventsIid);
    AddProperty("Count", [this] { return Variant(static_cast<std::int32_t>(items_().size())); });
    AddMember("Item", [this](InvokeKind, std::vector<Variant>& args) {
      ExpectArgs(args, 1, 1);
      return ItemOf(items_(), args[0]);
    });
  }

 private:
  Items items_;
};

class CommandBarsObject final : public AutomationObject {
 public:
  explicit CommandBarsObject(ComPtr<platform::IDispatch> standard) : standard_(std::move(standard)) {
    // Only one bar exists: Item succeeds only for the name "Standard", and every other name fails.
    AddProperty("Count", [] { return Variant(std::int32_t{1}); });
    AddMember("Item", [this](InvokeKind, std::vector<Variant>& args) {
      ExpectArgs(args, 1, 1);
      if (args[0].AsString() != "Standard") throw DispatchError(platform::E_INVALIDARG, "no such bar");
      return Variant(standard_);
    });
  }

 private:
  ComPtr<platform::IDispatch> standard_;
};

}  // namespace

class ApplicationObject final : public AutomationObject {
 public:
  explicit ApplicationObject(MailHost& host) {
    Events(kApplicationEvents);
    // The lambdas read the host's lists by reference on each call and return a copy of them.
    explorers_ = MakeObject<CollectionObject, platform::IDispatch>(
        [&host] { return host.explorers_; }, kExplorersEvents);
    inspectors_ = MakeObject<CollectionObject, platform::IDispatch>(
        [&host] { return host.inspectors_; }, kInspectorsEvents);
    AddProperty("Name", [] { return Variant("Orvane mail host"); });
    AddProperty("Explorers", [this] { return Variant(explorers_); });
    AddProperty("Inspectors", [this] { return Variant(inspectors_); });
    // The first still-open folder window, not the one with focus; an empty Variant when none is
    // open.
    AddProperty("ActiveExplorer", [&host] {
      return host.explorers_.empty() ? Variant() : Variant(host.explorers_.front());
    });
  }
  platform::EventSource& ExplorersEvents() {
    // Events with the same id as in the collection's constructor reaches that collection's event
    // source; the cast holds because explorers_ was made as a CollectionObject above.
    return static_cast<CollectionObject*>(explorers_.Get())->Events(kExplorersEvents);
  }
  platform::EventSource& InspectorsEvents() {
    return static_cast<CollectionObject*>(inspectors_.Get())->Events(kInspectorsEvents);
  }

 private:
  ComPtr<platform::IDispatch> explorers_, inspectors_;
};

MailWindow::MailWindow(const QString& title) : standard_(new QToolBar(QStringLiteral("Standard"), this)) {
  setWindowTitle(title);
  // Qt deletes the window after it closes; the onClose handler clears the WindowObject's pointer
  // so the freed window is not touched.
  setAttribute(Qt::WA_DeleteOnClose);
  standard_->setObjectName(QStringLiteral("Standard"));
  standard_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addToolBar(standard_);
  resize(640, 420);
}

void MailWindow::changeEvent(QEvent* event) {
  // Called with true when the window gains activation and false when it loses it; WindowObject
  // turns these into Activate and Deactivate.
  if (event->type() == QEvent::ActivationChange && onActivation) onActivation(isActiveWindow());
  QMainWindow::changeEvent(event);
}

void MailWindow::closeEvent(QCloseEvent* event) {
  if (onClose) {
    // The handler is moved into a local before it runs, so it can clear or replace onClose during
    // the call without destroying the function that is running.
    auto close = std::move(onClose);
    close();
  }
  QMainWindow::closeEvent(event);
}

CommandBarObject::CommandBarObject(QToolBar* bar) : bar_(bar) {
  // Controls: Item by caption or position; Add(Type, Id, Parameter, Before, Temporary).
  class ControlsObject final : public AutomationObject {
   public:
    explicit ControlsObject(CommandBarObject* bar) {
      AddProperty("Count", [bar] { return Variant(static_cast<std::int32_t>(bar->buttons_.size())); });
      AddMember("Item", [bar](InvokeKind, std::vector<Variant>& args) {
        ExpectArgs(args, 1, 1);
        // The argument is tried as a position first; a DispatchError from AsInt or from an
        // out-of-range ItemOf falls through to the caption search, so Item(5) on a bar of two
        // buttons looks for a caption "5".
        try {
          args[0].AsInt();
          return ItemOf(bar->buttons_, args[0]);
        } catch (const DispatchError&) {
          // Not a position: a caption.
        }
        const std::string caption = args[0].AsString();
        // The first button with an equal caption wins; buttons sharing a caption cannot be told
        // apart by Item.
        for (ButtonObject* b : bar->Buttons())
          if (b->Caption() == caption) return Variant(ComPtr<platform::IDispatch>(b));
        throw DispatchError(platform::E_INVALIDARG, "no control \"" + caption + "\"");
      });
      AddMember("Add", [bar](InvokeKind, std::vector<Variant>& args) {
        ExpectArgs(args, 0, 5);
        // A missing or empty type means a button; Id, Parameter, Before and Temporary are accepted
        // but ignored, and the new button always goes at the end of the bar.
        if (!args.empty() && !args[0].IsEmpty() && args[0].AsInt() != msoControlButton)
          throw DispatchError(platform::E_INVALIDARG, "only buttons can be added");
        bar->buttons_.push_back(MakeObject<ButtonObject, platform::IDispatch>(bar->bar_));
        return Variant(bar->buttons_.back());
      });
    }
  };
  // ControlsObject keeps a raw pointer to this bar, and the Controls property's lambda holds the
  // one reference to controls.
  ComPtr<platform::IDispatch> controls = MakeObject<ControlsObject, platform::IDispatch>(this);
  AddProperty("Name", [] { return Variant("Standard"); });
  AddProperty("Controls", [controls] { return Variant(controls); });
}

std::vector<ButtonObject*> CommandBarObject::Buttons() const {
  std::vector<ButtonObject*> out;
  // The cast holds because Add only ever creates ButtonObjects.
  for (const auto& b : buttons_) out.push_back(static_cast<ButtonObject*>(b.Get()));
  return out;
}

// Returns true for the first button with that caption even when it is disabled, since Press checks
// Enabled itself; false when no caption matches.
bool CommandBarObject::Press(const std::string& caption) {
  for (ButtonObject* b : Buttons()) {
    if (b->Caption() != caption) continue;
    b->Press();
    return true;
  }
  return false;
}

ButtonObject::ButtonObject(QToolBar* bar) : bar_(bar), action_(new QAction(bar)) {
  Events(kCommandBarButtonEvents);
  bar->addAction(action_);
  // A tool bar's buttons take no keyboard by themselves: a user who has no mouse reaches
  // this one by Tab and presses it by Space or Enter.
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action_))) {
    button->setFocusPolicy(Qt::StrongFocus);
    platform::InstallEnterPressesButtons();
  }
  // Every setter goes through Action(), which throws E_FAIL when action_ or bar_ is null.
  AddProperty("Caption", [this] { return Variant(Caption()); },
              [this](const Variant& v) { Action().setText(QString::fromUtf8(v.AsString())); });
  // Tag and Style are only stored and returned; Style does not change how the button is drawn.
  AddProperty("Tag", [this] { return Variant(tag_); }, [this](const Variant& v) { tag_ = v.AsString(); });
  AddProperty("Style", [this] { return Variant(style_); }, [this](const Variant& v) { style_ = v.AsInt(); });
  AddProperty("Enabled", [this] { return Variant(Enabled()); },
              [this](const Variant& v) { Action().setEnabled(v.AsBool()); });
  // True when the action just before this one is a separator.
  AddProperty("BeginGroup", [this] { return Variant(SeparatorBefore() != nullptr); },
              [this](const Variant& v) {
                QAction* separator = SeparatorBefore();
                // Setting true twice leaves one separator; setting false removes only the
                // separator right before this button.
                if (v.AsBool() && !separator) bar_->insertSeparator(&Action());
                if (!v.AsBool() && separator) bar_->removeAction(separator);
              });
  AddMember("PasteFace", [this](InvokeKind, std::vector<Variant>& args) {
    ExpectArgs(args, 0, 0);
    // The face comes only from the clipboard's image; with no image the call fails with E_FAIL and
    // the icon stays as it was.
    const QImage image = QApplication::clipboard() ? QApplication::clipboard()->image() : QImage();
    if (image.isNull()) throw DispatchError(platform::E_FAIL, "no picture on the clipboard");
    Action().setIcon(QIcon(QPixmap::fromImage(image)));
    return Variant();
  });
  // Both mouse clicks and the keyboard trigger the action, and Press turns that into the Click
  // event.
  QObject::connect(action_, &QAction::triggered, [this] { Press(); });
}

ButtonObject::~ButtonObject() = default;

QAction& ButtonObject::Action() const {
  if (!action_ || !bar_) throw DispatchError(platform::E_FAIL, "the window of this control is closed");
  return *action_;
}

QAction* ButtonObject::SeparatorBefore() const {
  const auto actions = bar_->actions();
  const int at = actions.indexOf(&Action());
  return at > 0 && actions.at(at - 1)->isSeparator() ? actions.at(at - 1) : nullptr;
}

std::string ButtonObject::Caption() const { return action_ ? action_->text().toStdString() : std::string(); }
bool ButtonObject::Enabled() const { return action_ && action_->isEnabled(); }
bool ButtonObject::HasFace() const { return action_ && !action_->icon().isNull(); }

void ButtonObject::Press() {
  // A disabled button fires nothing.
  if (!Enabled()) return;
  ComPtr<platform::IDispatch> self(this);
  // The button itself goes in as the control and false in the CancelDefault slot; whatever a
  // handler writes back there is not read afterwards.
  std::vector<Variant> args{Variant(self), Variant(false)};
  Events(kCommandBarButtonEvents).Fire(dispid::Click, args);
}

WindowObject::WindowObject(MailHost& host, MailWindow* window, const Guid& eventsIid)
    : host_(host), window_(window) {
  Events(eventsIid);
  // standard_ is a raw pointer; the bar object is kept alive by the reference CommandBarsObject
  // holds in commandBars_.
  auto standard = MakeObject<CommandBarObject, platform::IDispatch>(window->StandardBar());
  standard_ = static_cast<CommandBarObject*>(standard.Get());
  commandBars_ = MakeObject<CommandBarsObject, platform::IDispatch>(standard);
  AddProperty("CommandBars", [this] { return Variant(commandBars_); });
  AddProperty("Caption", [this] { return Variant(window_ ? window_->windowTitle().toStdString() : std::string()); });
  AddMember("Close", [this](InvokeKind, std::vector<Variant>&) {
    if (window_) window_->close();
    return Variant();
  });
  // The handlers capture this and live in the window; MailHost's destructor clears them before
  // deleting windows that are still open.
  window_->onActivation = [this, eventsIid](bool active) {
    std::vector<Variant> none;
    Events(eventsIid).Fire(active ? dispid::Activate : dispid::Deactivate, none);
  };
  window_->onClose = [this, eventsIid] {
    std::vector<Variant> none;
    // keep holds this object alive while Close fires and MailHost::Closed drops the host's
    // reference to it.
    ComPtr<platform::IDispatch> keep(this);
    Events(eventsIid).Fire(dispid::Close, none);
    // window_ is cleared before the host forgets the object, because Qt deletes the window next;
    // Caption, Close and GetWindow all test window_.
    window_ = nullptr;
    // Handlers see Close while the window is still listed by the host and window_ is still set.
    host_.Closed(this);
  };
}

HRESULT WindowObject::GetWindow(QWidget** window) {
  // Once the window is closed this gives null with E_FAIL.
  if (!window) return platform::E_POINTER;
  *window = window_;
  return window_ ? platform::S_OK : platform::E_FAIL;
}

void* WindowObject::QueryExtra(const Guid& iid) {
  // IWindowOwner is the only interface this adds beyond the automation ones.
  return iid == IWindowOwner::kIid ? static_cast<IWindowOwner*>(this) : nullptr;
}

namespace {

// The folder window's list of mails. A list that gets the keyboard with nothing selected
// selects the mail the cursor is on, the first at the start: the arrows only move the
// cursor and do nothing in a list of one mail, so the button would find no mail.
class MailList final : public QListWidget {
 protected:
  void focusInEvent(QFocusEvent* event) override {
    QListWidget::focusInEvent(event);  // puts the cursor on the first mail when it is nowhere
    // A click selects what it clicks by itself.
    if (event->reason() == Qt::MouseFocusReason || !selectedItems().isEmpty()) return;
    // Example: a list of three mails with no cursor and no selection selects the first mail, so
    // Selection then holds one item.
    if (QListWidgetItem* item = currentItem() ? currentItem() : this->item(0)) {
      setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    }
  }
};

}  // namespace

ExplorerObject::ExplorerObject(MailHost& host)
    : WindowObject(host, new MailWindow(QStringLiteral("Posta in arrivo")), kExplorerEvents),
      list_(new MailList) {
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const MailMessage& mail : host.Mails())
    list_->addItem(QString::fromUtf8(mail.subject + "  \xe2\x80\x94  " + mail.from));
  window_->setCentralWidget(list_);
  AddProperty("Selection", [this] {
    std::vector<ComPtr<platform::IDispatch>> items;
    // Each selected row is mapped to the host's mail at that index; rows past the number of mails
    // are skipped.
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
      const auto row = static_cast<std::size_t>(index.row());
      if (row < host_.Mails().size()) items.push_back(MakeObject<MailItemObject, platform::IDispatch>(host_.Mails()[row]));
    }
    // Every read builds a new collection holding copies of the mails selected at that moment; an
    // empty Guid is passed as its event id.
    return Variant(MakeObject<CollectionObject, platform::IDispatch>([items] { return items; }, Guid{}));
  });
  // Every selection change fires SelectionChange with no arguments.
  QObject::connect(list_, &QListWidget::itemSelectionChanged, [this] {
    std::vector<Variant> none;
    Events(kExplorerEvents).Fire(dispid::SelectionChange, none);
  });
  QObject::connect(list_, &QListWidget::itemDoubleClicked,
                   [this](QListWidgetItem* item) { host_.OpenInspector(static_cast<std::size_t>(list_->row(item))); });
}

void ExplorerObject::Select(const std::vector<int>& rows) {
  list_->clearSelection();
  // Rows out of range are skipped, because item returns null for them.
  for (int row : rows)
    if (QListWidgetItem* item = list_->item(row)) item->setSelected(true);
}

InspectorObject::InspectorObject(MailHost& host, std::size_t mail)
    : WindowObject(host, new MailWindow(QString::fromUtf8(host.Mails().at(mail).subject)), kInspectorEvents) {
  auto* view = new QTextBrowser;
  const MailMessage& m = host.Mails()[mail];
  view->setPlainText(QString::fromUtf8("Da: " + m.from + "\nA: " + m.to + "\nOggetto: " + m.subject + "\n\n" + m.body));
  window_->setCentralWidget(view);
  // One item object per window, so CurrentItem returns the same object each time.
  ComPtr<platform::IDispatch> item = MakeObject<MailItemObject, platform::IDispatch>(m);
  AddProperty("CurrentItem", [item] { return Variant(item); });
}

MailHost::MailHost(const std::string& folder) : mails_(ReadMailFolder(folder)) {
  // The application object keeps a reference to this host, whose lists its properties read.
  application_ = MakeObject<ApplicationObject, platform::IDispatch>(*this);
}

MailHost::~MailHost() {
  // Add-ins are shut down while every window is still there.
  UnloadAddins();
  for (auto* list : {&explorers_, &inspectors_})
    for (const auto& w : *list)
      if (MailWindow* window = static_cast<WindowObject*>(w.Get())->Window()) {
        // The handlers are cleared first so that no event raised while the window is torn down
        // reaches its WindowObject.
        window->onClose = nullptr;
        window->onActivation = nullptr;
        delete window;
      }
}

platform::IDispatch* MailHost::Application() const { return application_.Get(); }

ExplorerObject* MailHost::OpenExplorer() {
  auto explorer = MakeObject<ExplorerObject, platform::IDispatch>(*this);
  explorers_.push_back(explorer);
  auto* object = static_cast<ExplorerObject*>(explorer.Get());
  // The window is shown before NewExplorer fires, so add-ins find a real window and tool bar when
  // they place their buttons.
  object->Window()->show();
  std::vector<Variant> args{Variant(explorer)};
  // The new explorer goes at argument 0, where TOutlookExplorers reads it with ObjectArg.
  static_cast<ApplicationObject*>(application_.Get())->ExplorersEvents().Fire(dispid::NewExplorer, args);
  return object;
}

InspectorObject* MailHost::OpenInspector(std::size_t mail) {
  // An index past the mails opens nothing and returns null.
  if (mail >= mails_.size()) return nullptr;
  auto inspector = MakeObject<InspectorObject, platform::IDispatch>(*this, mail);
  inspectors_.push_back(inspector);
  auto* object = static_cast<InspectorObject*>(inspector.Get());
  object->Window()->show();
  std::vector<Variant> args{Variant(inspector)};
  static_cast<ApplicationObject*>(application_.Get())->InspectorsEvents().Fire(dispid::NewInspector, args);
  return object;
}

void MailHost::Closed(platform::IDispatch* window) {
  for (auto* list : {&explorers_, &inspectors_})
    std::erase_if(*list, [window](const ComPtr<platform::IDispatch>& w) { return w.Get() == window; });
}

std::vector<ExplorerObject*> MailHost::Explorers() const {
  std::vector<ExplorerObject*> out;
  for (const auto& e : explorers_) out.push_back(static_cast<ExplorerObject*>(e.Get()));
  return out;
}

std::vector<InspectorObject*> MailHost::Inspectors() const {
  std::vector<InspectorObject*> out;
  for (const auto& i : inspectors_) out.push_back(static_cast<InspectorObject*>(i.Get()));
  return out;
}

int MailHost::LoadAddins(platform::RegistryStore& store, std::ostream& errors) {
  int connected = 0;
  // Each subkey of the add-ins key in HKLM is taken as a ProgID.
  for (const std::string& progId : store.SubKeyNames(platform::Hive::LocalMachine, kOutlookAddinsKey)) {
    const std::string key = std::string(kOutlookAddinsKey) + "\\" + progId;
    const auto behavior = store.ReadValue(platform::Hive::LocalMachine, key, "LoadBehavior");
    // Only a DWORD LoadBehavior of 3 loads; a missing value, another type or another number skips
    // the add-in without a message.
    if (!behavior || behavior->type != platform::ValueType::Dword || behavior->dword != 3) continue;
    const auto clsid = platform::ClassOfProgId(store, progId);
    if (!clsid) {
      errors << "orvane-mail-host: add-in " << progId << " has no registered class\n";
      continue;
    }
    // The server is kept in servers_ only when the connection succeeds; on every failure below it
    // is dropped with the loop's pass.
    auto server = std::make_unique<platform::InProcessServer>();
    if (!server->LoadRegistered(store, *clsid)) {
      errors << "orvane-mail-host: add-in " << progId << ": " << server->Error() << "\n";
      continue;
    }
    ComPtr<IDTExtensibility2> addin = server->Create<IDTExtensibility2>(*clsid);
    if (!addin) {
      errors << "orvane-mail-host: add-in " << progId << ": " << server->Error() << "\n";
      continue;
    }
    std::vector<Variant> custom;
    // Connect mode 0 and a null add-in instance; a failing HRESULT skips the add-in with a
    // message.
    if (platform::Failed(addin->OnConnection(application_.Get(), 0, nullptr, &custom))) {
      errors << "orvane-mail-host: add-in " << progId << " refused the connection\n";
      continue;
    }
    // The result of OnStartupComplete is not checked.
    addin->OnStartupComplete(&custom);
    addins_.push_back(std::move(addin));
    servers_.push_back(std::move(server));
    ++connected;
  }
  // The number of add-ins connected; each failed one has written one line to errors.
  return connected;
}

void MailHost::UnloadAddins() {
  std::vector<Variant> custom;
  // Every add-in gets OnBeginShutdown before any gets OnDisconnection, which is called with remove
  // mode 0.
  for (auto& addin : addins_) addin->OnBeginShutdown(&custom);
  for (auto& addin : addins_) addin->OnDisconnection(0, &custom);
  // Clearing the list makes a second call, such as the destructor's after an explicit one, do
  // nothing.
  addins_.clear();
}

}  // namespace orvane::plugins
