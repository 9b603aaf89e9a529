/*
 * Turns each event that reaches a wrapper's connected sink into a call of the matching
 * std::function handler. TOutlookServer keeps the current interface, a second reference for
 * reconnecting, and the sink; each subclass's InvokeEvent switches on the dispatch id and pulls
 * its arguments out by position. Events with a Cancel argument go through WithCancel, which reads
 * the flag, lets the handler change it and stores the answer back into the argument vector the
 * sender fired. Ids a wrapper does not know, and events with no handler set, are ignored.
 */
#include "plugins/outlook/OutlookEvents.h"

namespace orvane::plugins {
namespace {

// Calls a handler of an event with a Cancel argument at cancelAt and writes the answer
// back into the arguments.
template <typename Handler, typename... Args>
void WithCancel(const Handler& handler, std::vector<Variant>& args, std::size_t cancelAt, Args&&... before) {
  if (!handler) return;
  // A missing or empty Cancel slot counts as false, so the handler starts from "do not cancel"; a
  // button fired with {ctrl, false} gives cancel false.
  bool cancel = cancelAt < args.size() && !args[cancelAt].IsEmpty() && args[cancelAt].AsBool();
  handler(std::forward<Args>(before)..., cancel);
  // The answer is stored only into a slot that already exists; a short argument list is never
  // grown.
  if (cancelAt < args.size()) args[cancelAt] = Variant(cancel);
}

template <typename Sender>
void Call(const std::function<void(Sender*)>& handler, Sender* sender) {
  if (handler) handler(sender);
}

}  // namespace

TOutlookServer::TOutlookServer(const Guid& eventsIid, ComPtr<IDispatch> iface) : eventsIid_(eventsIid) {
  if (iface) ConnectTo(std::move(iface));
}

TOutlookServer::~TOutlookServer() { Disconnect(); }

void TOutlookServer::ConnectTo(ComPtr<IDispatch> iface) {
  // Disconnecting first means a wrapper never has two sinks attached, and drops the previous
  // interface before the new one is taken.
  Disconnect();
  interface_ = iface;
  // Disconnect resets only interface_, so last_ survives it and Connect can attach again later.
  last_ = iface;
  if (interface_)
    sink_.Connect(interface_.Get(), eventsIid_,
                  [this](std::int32_t dispid, std::vector<Variant>& args) { InvokeEvent(dispid, args); });
}

void TOutlookServer::Connect() {
  if (IsConnected() || !last_) return;
  ConnectTo(last_);
}

void TOutlookServer::Disconnect() {
  sink_.Disconnect();
  interface_.Reset();
}

ComPtr<IDispatch> TOutlookServer::ObjectArg(const std::vector<Variant>& args, std::size_t i) {
  // A missing or non-object argument gives a null pointer instead of failing, so handlers must
  // test what they get.
  return i < args.size() && args[i].IsObject() ? args[i].AsObject() : ComPtr<IDispatch>();
}

void TOutlookApplication::InvokeEvent(std::int32_t id, std::vector<Variant>& args) {
  switch (id) {
    // ItemSend carries the item at 0 and Cancel at 1.
    case dispid::ItemSend: WithCancel(OnItemSend, args, 1, this, ObjectArg(args, 0)); break;
    case dispid::NewMail: Call(OnNewMail, this); break;
    case dispid::Reminder:
      if (OnReminder) OnReminder(this, ObjectArg(args, 0));
      break;
    case dispid::OptionsPagesAdd:
      if (OnOptionsPagesAdd) OnOptionsPagesAdd(this, ObjectArg(args, 0));
      break;
    case dispid::Startup: Call(OnStartup, this); break;
    case dispid::Quit: Call(OnQuit, this); break;
    default: break;
  }
}

void TOutlookExplorers::InvokeEvent(std::int32_t id, std::vector<Variant>& args) {
  // NewExplorer and NewInspector share the id 61441; each collection wrapper is connected to its
  // own event interface, so each only tests its own event.
  if (id == dispid::NewExplorer && OnNewExplorer) OnNewExplorer(this, ObjectArg(args, 0));
}

void TOutlookExplorer::InvokeEvent(std::int32_t id, std::vector<Variant>& args) {
  switch (id) {
    case dispid::Activate: Call(OnActivate, this); break;
    case dispid::FolderSwitch: Call(OnFolderSwitch, this); break;
    case dispid::BeforeFolderSwitch: WithCancel(OnBeforeFolderSwitch, args, 1, this, ObjectArg(args, 0)); break;
    case dispid::ViewSwitch: Call(OnViewSwitch, this); break;
    case dispid::BeforeViewSwitch:
      // The new view is passed as the raw Variant at 0, or an empty Variant when no argument came.
      WithCancel(OnBeforeViewSwitch, args, 1, this, args.empty() ? Variant() : args[0]);
      break;
    case dispid::Deactivate: Call(OnDeactivate, this); break;
    case dispid::SelectionChange: Call(OnSelectionChange, this); break;
    case dispid::Close: Call(OnClose, this); break;
    default: break;
  }
}

void TOutlookInspectors::InvokeEvent(std::int32_t id, std::vector<Variant>& args) {
  if (id == dispid::NewInspector && OnNewInspector) OnNewInspector(this, ObjectArg(args, 0));
}

// The inspector's events carry no arguments it reads, and the ids that only explorers use
// (FolderSwitch and the others) fall to default here.
void TOutlookInspector::InvokeEvent(std::int32_t id, std::vector<Variant>&) {
  switch (id) {
    case dispid::Activate: Call(OnActivate, this); break;
    case dispid::Deactivate: Call(OnDeactivate, this); break;
    case dispid::Close: Call(OnClose, this); break;
    default: break;
  }
}

void TOutlookCommandBarButton::InvokeEvent(std::int32_t id, std::vector<Variant>& args) {
  // Click carries the control at 0 and CancelDefault at 1; the host's ButtonObject::Press fires it
  // as {self, false}.
  if (id == dispid::Click) WithCancel(OnClick, args, 1, this, ObjectArg(args, 0));
}

}  // namespace orvane::plugins
