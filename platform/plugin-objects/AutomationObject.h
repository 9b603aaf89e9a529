#pragma once
// The serving side of late binding: an object whose members are registered by name and
// whose events go to the sinks advised on its connection points.
#include "platform/plugin-objects/ConnectionPoints.h"
#include "platform/plugin-objects/Dispatch.h"

namespace orvane::platform {

// An object served by late binding, its members registered by name, and the events it
// fires (one EventSource per events interface). A member's handler
// gets the kind of call and the arguments, answers the result and throws DispatchError
// (or any std::exception, answered as E_FAIL with its text) to fail.
class AutomationObject : public ObjectBase<IDispatch, IConnectionPointContainer> {
 public:
  using Member = std::function<Variant(InvokeKind, std::vector<Variant>&)>;

  HRESULT GetIDOfName(const std::string& name, std::int32_t* dispid) override;
  HRESULT Invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result,
                 std::string* errorText) override;
  HRESULT FindConnectionPoint(const Guid& eventsIid, IConnectionPoint** out) override;
  // The source of the events of eventsIid, made on first use; the object fires its
  // events through it.
  EventSource& Events(const Guid& eventsIid);

 protected:
  // Adds a member; ids are given from 1 in the order of adding.
  void AddMember(const std::string& name, Member member);
  // A read-only property.
  void AddProperty(const std::string& name, std::function<Variant()> get);
  // A property that can be read and written.
  void AddProperty(const std::string& name, std::function<Variant()> get, std::function<void(const Variant&)> put);

 private:
  std::map<std::string, std::int32_t> ids_;  // by ASCII-lower-cased name
  std::vector<Member> members_;
  std::vector<std::pair<Guid, ComPtr<IConnectionPoint>>> events_;
};

}  // namespace orvane::platform
