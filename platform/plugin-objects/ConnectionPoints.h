#pragma once
// Events of a late-bound object: the object offers one connection point per events
// interface (IConnectionPointContainer); a listener advises it a sink, an IDispatch
// whose Invoke receives each event by its dispatch id.
#include <functional>
#include <vector>

#include "platform/plugin-objects/Dispatch.h"

namespace orvane::platform {

struct IConnectionPoint : IUnknown {
  static constexpr Guid kIid = MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  // Keeps a reference to sink (which must answer IDispatch) and answers a cookie > 0.
  virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
  // Drops the sink of cookie; CONNECT_E_NOCONNECTION when there is none.
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr Guid kIid = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT FindConnectionPoint(const Guid& eventsIid, IConnectionPoint** out) = 0;
};

// The source's side: the sinks of one events interface. Fire calls every sink in the
// order they were advised, over a copy of the list, so a sink may unadvise (or free
// its listener) from inside its event.
class EventSource final : public ObjectBase<IConnectionPoint> {
 public:
  HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;
  // Calls each sink's event dispid; the arguments come back as the last sink left them.
  void Fire(std::int32_t dispid, std::vector<Variant>& args);
  std::size_t SinkCount() const { return sinks_.size(); }

 private:
  struct Sink {
    std::uint32_t cookie;
    ComPtr<IDispatch> sink;
  };
  std::vector<Sink> sinks_;
  std::uint32_t nextCookie_ = 1;
};

// The listener's side: one advised sink, removed on Disconnect or destruction.
class EventConnection {
 public:
  using Handler = std::function<void(std::int32_t dispid, std::vector<Variant>& args)>;
  EventConnection() = default;
  ~EventConnection() { Disconnect(); }
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;

  // Disconnects, then advises a sink calling handler on source's connection point for
  // eventsIid. False when source offers none.
  bool Connect(IUnknown* source, const Guid& eventsIid, Handler handler);
  void Disconnect();
  bool IsConnected() const { return cookie_ != 0; }

 private:
  ComPtr<IConnectionPoint> point_;
  ComPtr<IUnknown> sink_;
  std::uint32_t cookie_ = 0;
};

}  // namespace orvane::platform
