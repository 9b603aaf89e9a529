#pragma once
// The mail host: a small mail program over a folder of .eml files. Its folder window
// (explorer) lists the mails; a mail opens in an item window (inspector). It offers its
// objects to add-ins by late binding, as the add-ins expect of a mail program:
// Application (Explorers, Inspectors, ActiveExplorer), the windows' CommandBars with
// the "Standard" bar and its Controls, Selection, CurrentItem and SaveAs(F, 0), which
// writes the mail's plain-text form; and it fires their events by dispatch id. Add-ins
// listed under HKLM kOutlookAddinsKey with LoadBehavior 3 are loaded through their
// ProgID and class registration.
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <iosfwd>
#include <memory>
#include <vector>

#include "platform/plugin-objects/AutomationObject.h"
#include "platform/plugin-objects/InProcessServer.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/outlook/OutlookInterfaces.h"
#include "plugins/outlook/host/MailMessage.h"

class QAction;
class QListWidget;

namespace orvane::plugins {

class MailHost;
class ExplorerObject;
class InspectorObject;
class CommandBarObject;

// A window with its "Standard" bar.
class MailWindow : public QMainWindow {
 public:
  explicit MailWindow(const QString& title);
  QToolBar* StandardBar() const { return standard_; }
  // Called with true/false when the window gains or loses activation, and on close.
  std::function<void(bool)> onActivation;
  std::function<void()> onClose;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QToolBar* standard_;
};

class MailHost {
 public:
  // Reads the mails of folder; nothing is shown yet.
  explicit MailHost(const std::string& folder);
  ~MailHost();
  MailHost(const MailHost&) = delete;
  MailHost& operator=(const MailHost&) = delete;

  // Opens a folder window listing the mails and answers it.
  ExplorerObject* OpenExplorer();
  // Opens the mail at index in an item window.
  InspectorObject* OpenInspector(std::size_t mail);
  // Loads and connects the add-ins the registry lists; each one that cannot be loaded
  // is reported in one line on errors and skipped. Answers how many were connected.
  int LoadAddins(platform::RegistryStore& store, std::ostream& errors);
  // Disconnects and releases the add-ins (their libraries stay loaded).
  void UnloadAddins();

  const std::vector<MailMessage>& Mails() const { return mails_; }
  platform::IDispatch* Application() const;
  std::vector<ExplorerObject*> Explorers() const;
  std::vector<InspectorObject*> Inspectors() const;

 private:
  friend class WindowObject;
  friend class ExplorerObject;
  friend class InspectorObject;
  friend class ApplicationObject;
  void Closed(platform::IDispatch* window);

  std::vector<MailMessage> mails_;
  platform::ComPtr<platform::IDispatch> application_;
  std::vector<platform::ComPtr<platform::IDispatch>> explorers_, inspectors_;
  std::vector<std::unique_ptr<platform::InProcessServer>> servers_;
  std::vector<platform::ComPtr<IDTExtensibility2>> addins_;
};

// A window object: late-bound members, events, and its widget for the add-in's boxes.
class WindowObject : public platform::AutomationObject, public IWindowOwner {
 public:
  HRESULT QueryInterface(const Guid& iid, void** out) override { return AutomationObject::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return AutomationObject::AddRef(); }
  std::uint32_t Release() override { return AutomationObject::Release(); }
  HRESULT GetWindow(QWidget** window) override;
  MailWindow* Window() const { return window_; }
  // The "Standard" bar's object (for tests and the host).
  CommandBarObject* Standard() const { return standard_; }

 protected:
  WindowObject(MailHost& host, MailWindow* window, const Guid& eventsIid);
  void* QueryExtra(const Guid& iid) override;
  MailHost& host_;
  MailWindow* window_;  // deleted on close
  platform::ComPtr<platform::IDispatch> commandBars_;
  CommandBarObject* standard_ = nullptr;
};

class ExplorerObject final : public WindowObject {
 public:
  ExplorerObject(MailHost& host);
  // Selects the mails at these indexes (the user's selection), firing SelectionChange.
  void Select(const std::vector<int>& rows);
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_;
};

class InspectorObject final : public WindowObject {
 public:
  InspectorObject(MailHost& host, std::size_t mail);
};

// A button on a bar, as the add-in placed it.
class ButtonObject;

class CommandBarObject final : public platform::AutomationObject {
 public:
  explicit CommandBarObject(QToolBar* bar);
  // The buttons placed on the bar, in order.
  std::vector<ButtonObject*> Buttons() const;
  // Presses the button with caption as the user would; false when there is none.
  bool Press(const std::string& caption);

 private:
  QToolBar* bar_;
  std::vector<platform::ComPtr<platform::IDispatch>> buttons_;
};

class ButtonObject final : public platform::AutomationObject {
 public:
  explicit ButtonObject(QToolBar* bar);
  ~ButtonObject() override;
  std::string Caption() const;
  std::string Tag() const { return tag_; }
  bool Enabled() const;
  bool HasFace() const;
  void Press();

 private:
  // The control's action, or DispatchError once its window is closed.
  QAction& Action() const;
  QAction* SeparatorBefore() const;

  QPointer<QToolBar> bar_;
  QPointer<QAction> action_;
  std::string tag_;
  std::int32_t style_ = 0;
};

}  // namespace orvane::plugins
