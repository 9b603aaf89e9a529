#pragma once
// Wrappers of the mail program's objects that turn the events they receive by dispatch
// id into calls of handlers. A wrapper keeps the object's interface and one connected
// sink; an event without a handler is ignored. Events with a Cancel argument write the
// handler's answer back.
#include <functional>

#include "platform/plugin-objects/ConnectionPoints.h"
#include "plugins/outlook/OutlookInterfaces.h"

namespace orvane::plugins {

using platform::ComPtr;

class TOutlookServer {
 public:
  // Connects to iface (null: stays unconnected).
  TOutlookServer(const Guid& eventsIid, ComPtr<IDispatch> iface);
  virtual ~TOutlookServer();
  TOutlookServer(const TOutlookServer&) = delete;
  TOutlookServer& operator=(const TOutlookServer&) = delete;

  // Disconnects, keeps iface and connects the sink to it.
  void ConnectTo(ComPtr<IDispatch> iface);
  // Connects the sink again to the interface kept by the last ConnectTo, when not
  // connected. There is no server to start here: without one kept, nothing happens.
  void Connect();
  // Disconnects the sink and drops the interface.
  void Disconnect();
  const ComPtr<IDispatch>& DefaultInterface() const { return interface_; }
  bool IsConnected() const { return sink_.IsConnected(); }

 protected:
  virtual void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) = 0;
  static ComPtr<IDispatch> ObjectArg(const std::vector<Variant>& args, std::size_t i);

 private:
  Guid eventsIid_;
  ComPtr<IDispatch> interface_;
  ComPtr<IDispatch> last_;
  platform::EventConnection sink_;
};

class TOutlookApplication : public TOutlookServer {
 public:
  explicit TOutlookApplication(ComPtr<IDispatch> iface) : TOutlookServer(kApplicationEvents, std::move(iface)) {}
  std::function<void(TOutlookApplication*, ComPtr<IDispatch> item, bool& cancel)> OnItemSend;
  std::function<void(TOutlookApplication*)> OnNewMail;
  std::function<void(TOutlookApplication*, ComPtr<IDispatch> item)> OnReminder;
  std::function<void(TOutlookApplication*, ComPtr<IDispatch> pages)> OnOptionsPagesAdd;
  std::function<void(TOutlookApplication*)> OnStartup;
  std::function<void(TOutlookApplication*)> OnQuit;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class TOutlookExplorers : public TOutlookServer {
 public:
  explicit TOutlookExplorers(ComPtr<IDispatch> iface) : TOutlookServer(kExplorersEvents, std::move(iface)) {}
  std::function<void(TOutlookExplorers*, ComPtr<IDispatch> explorer)> OnNewExplorer;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class TOutlookExplorer : public TOutlookServer {
 public:
  explicit TOutlookExplorer(ComPtr<IDispatch> iface) : TOutlookServer(kExplorerEvents, std::move(iface)) {}
  std::function<void(TOutlookExplorer*)> OnActivate, OnFolderSwitch, OnViewSwitch, OnDeactivate, OnSelectionChange,
      OnClose;
  std::function<void(TOutlookExplorer*, ComPtr<IDispatch> newFolder, bool& cancel)> OnBeforeFolderSwitch;
  std::function<void(TOutlookExplorer*, const Variant& newView, bool& cancel)> OnBeforeViewSwitch;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class TOutlookInspectors : public TOutlookServer {
 public:
  explicit TOutlookInspectors(ComPtr<IDispatch> iface) : TOutlookServer(kInspectorsEvents, std::move(iface)) {}
  std::function<void(TOutlookInspectors*, ComPtr<IDispatch> inspector)> OnNewInspector;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class TOutlookInspector : public TOutlookServer {
 public:
  explicit TOutlookInspector(ComPtr<IDispatch> iface) : TOutlookServer(kInspectorEvents, std::move(iface)) {}
  std::function<void(TOutlookInspector*)> OnActivate, OnDeactivate, OnClose;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class TOutlookCommandBarButton : public TOutlookServer {
 public:
  explicit TOutlookCommandBarButton(ComPtr<IDispatch> iface)
      : TOutlookServer(kCommandBarButtonEvents, std::move(iface)) {}
  std::function<void(TOutlookCommandBarButton*, ComPtr<IDispatch> ctrl, bool& cancelDefault)> OnClick;

 protected:
  void InvokeEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

}  // namespace orvane::plugins
