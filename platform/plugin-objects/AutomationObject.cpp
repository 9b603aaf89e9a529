/*
 * Serves late-bound calls. Members registered by name get ids counted from 1, GetIDOfName maps a
 * name to its id without regard to ASCII case, and Invoke runs the member stored at that id,
 * turning thrown errors into status codes. Event sources are made one per events interface on
 * first use and handed to listeners through FindConnectionPoint.
 */
#include "platform/plugin-objects/AutomationObject.h"

namespace orvane::platform {
namespace {

// Lowers ASCII letters only and leaves every other byte as it is, so "Name" and "NAME" share an
// id.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

HRESULT AutomationObject::GetIDOfName(const std::string& name, std::int32_t* dispid) {
  if (!dispid) return E_POINTER;
  const auto it = ids_.find(Lower(name));
  if (it == ids_.end()) return DISP_E_UNKNOWNNAME;
  *dispid = it->second;
  return S_OK;
}

HRESULT AutomationObject::Invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result,
                                 std::string* errorText) {
  // Ids run from 1 to the member count, so id 3 calls members_[2]; id 0, negative ids and ids past
  // the end answer DISP_E_MEMBERNOTFOUND.
  if (dispid < 1 || static_cast<std::size_t>(dispid) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  try {
    Variant value = members_[static_cast<std::size_t>(dispid - 1)](kind, args);
    // *result is written only on success, so a failure leaves the caller's value untouched.
    if (result) *result = std::move(value);
    return S_OK;
  } catch (const DispatchError& e) {
    if (errorText) *errorText = e.what();
    return e.Status();
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
    return E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

void AutomationObject::AddMember(const std::string& name, Member member) {
  members_.push_back(std::move(member));
  // Adding a name twice points the name at the newer member; the older one stays reachable only by
  // its old id.
  ids_[Lower(name)] = static_cast<std::int32_t>(members_.size());
}

void AutomationObject::AddProperty(const std::string& name, std::function<Variant()> get) {
  AddMember(name, [get = std::move(get)](InvokeKind kind, std::vector<Variant>& args) {
    // A put fails as an unknown member, while a get or a method call with no arguments reads the
    // value.
    if (kind == InvokeKind::PropertyPut) throw DispatchError(DISP_E_MEMBERNOTFOUND, "read-only property");
    ExpectArgs(args, 0, 0);
    return get();
  });
}

void AutomationObject::AddProperty(const std::string& name, std::function<Variant()> get,
                                   std::function<void(const Variant&)> put) {
  AddMember(name, [get = std::move(get), put = std::move(put)](InvokeKind kind, std::vector<Variant>& args) {
    if (kind == InvokeKind::PropertyPut) {
      // A put takes exactly its one new value, the way LateBound::Put sends it.
      ExpectArgs(args, 1, 1);
      put(args[0]);
      return Variant();
    }
    ExpectArgs(args, 0, 0);
    return get();
  });
}

EventSource& AutomationObject::Events(const Guid& eventsIid) {
  for (auto& [iid, point] : events_)
    if (iid == eventsIid) return *static_cast<EventSource*>(point.Get());
  events_.emplace_back(eventsIid, MakeObject<EventSource, IConnectionPoint>());
  return *static_cast<EventSource*>(events_.back().second.Get());
}

HRESULT AutomationObject::FindConnectionPoint(const Guid& eventsIid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (auto& [iid, point] : events_) {
    // Only sources already made by Events are found, so a listener can connect only after Events
    // has been called for that interface.
    if (iid != eventsIid) continue;
    *out = ComPtr<IConnectionPoint>(point).Detach();
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace orvane::platform
