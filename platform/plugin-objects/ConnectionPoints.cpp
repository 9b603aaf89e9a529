/*
 * Delivers events from a source to its listeners. EventSource keeps the advised IDispatch sinks
 * with cookies counted from 1 and fires each event to all of them. EventConnection, on the
 * listener's side, finds the source's connection point and advises a FunctionSink that wraps its
 * handler. On Disconnect it silences that sink before unadvising it.
 */
#include "platform/plugin-objects/ConnectionPoints.h"

namespace orvane::platform {
namespace {

// A sink that hands every event to a function. The function is dropped when the
// connection ends, so an event arriving late reaches nobody.
class FunctionSink final : public ObjectBase<IDispatch> {
 public:
  explicit FunctionSink(EventConnection::Handler handler) : handler_(std::move(handler)) {}
  // Events are called by id only, so no name is ever found.
  HRESULT GetIDOfName(const std::string&, std::int32_t*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(std::int32_t dispid, InvokeKind, std::vector<Variant>& args, Variant*, std::string*) override {
    if (!handler_) return S_OK;  // an event without a handler is ignored
    // The handler may end this connection and so release this sink: keep it alive.
    ComPtr<IDispatch> self(this);
    // The handler is copied so that a Drop from inside it does not destroy the function while it
    // runs.
    EventConnection::Handler handler = handler_;
    try {
      handler(dispid, args);
    } catch (...) {
      // A throwing handler answers E_FAIL, which Fire ignores, so the other sinks still get the
      // event.
      return E_FAIL;
    }
    return S_OK;
  }
  void Drop() { handler_ = nullptr; }

 private:
  EventConnection::Handler handler_;
};

}  // namespace

HRESULT EventSource::Advise(IUnknown* sink, std::uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IDispatch> dispatch;
  // A sink without IDispatch is refused, and *cookie stays 0.
  if (Failed(sink->QueryInterface(IDispatch::kIid, dispatch.PutVoid())) || !dispatch) return E_NOINTERFACE;
  sinks_.push_back({nextCookie_, std::move(dispatch)});
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT EventSource::Unadvise(std::uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->cookie != cookie) continue;
    sinks_.erase(it);
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

void EventSource::Fire(std::int32_t dispid, std::vector<Variant>& args) {
  // A sink may drop the last reference to this source during its event, so this keeps the source
  // alive until the loop ends.
  ComPtr<IConnectionPoint> keep(this);
  // Iterating a copy lets sinks advise or unadvise during the event. A sink unadvised midway is
  // still in the copy and is still called; a FunctionSink dropped by Disconnect then ignores the
  // event.
  const std::vector<Sink> sinks = sinks_;
  // Every sink gets the same args, so a later sink sees what an earlier one wrote into them;
  // returned statuses are ignored.
  for (const Sink& s : sinks) s.sink->Invoke(dispid, InvokeKind::Method, args, nullptr, nullptr);
}

bool EventConnection::Connect(IUnknown* source, const Guid& eventsIid, Handler handler) {
  // Any earlier connection ends first, so a failed Connect leaves the object disconnected.
  Disconnect();
  if (!source) return false;
  ComPtr<IConnectionPointContainer> container;
  if (Failed(source->QueryInterface(IConnectionPointContainer::kIid, container.PutVoid())) || !container) return false;
  ComPtr<IConnectionPoint> point;
  if (Failed(container->FindConnectionPoint(eventsIid, point.Put())) || !point) return false;
  ComPtr<IUnknown> sink = MakeObject<FunctionSink, IUnknown>(std::move(handler));
  std::uint32_t cookie = 0;
  if (Failed(point->Advise(sink.Get(), &cookie))) return false;
  // The members are set only after Advise succeeds.
  point_ = std::move(point);
  sink_ = std::move(sink);
  cookie_ = cookie;
  return true;
}

void EventConnection::Disconnect() {
  // Connect made the sink as a FunctionSink, which these casts rely on. Dropping the handler
  // before unadvising means later events reach nobody, even if the point still holds the sink.
  if (sink_) static_cast<FunctionSink*>(static_cast<IDispatch*>(sink_.Get()))->Drop();
  if (point_ && cookie_) point_->Unadvise(cookie_);
  point_.Reset();
  sink_.Reset();
  cookie_ = 0;
}

}  // namespace orvane::platform
