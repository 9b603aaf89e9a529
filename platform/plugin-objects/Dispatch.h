#pragma once
// Late binding: objects reached by member name at run time (a mail program's Application,
// its windows and items; a browser's document) through IDispatch, with values passed as
// Variants. Members are looked up by name without regard to ASCII case and called by
// their dispatch id; event interfaces are IDispatch too, called by the event's id.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/plugin-objects/Unknown.h"

namespace orvane::platform {

class Variant;

enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4 };

struct IDispatch : IUnknown {
  static constexpr Guid kIid = MakeGuid("{00020400-0000-0000-C000-000000000046}");
  // The dispatch id of the member called name; DISP_E_UNKNOWNNAME when there is none.
  virtual HRESULT GetIDOfName(const std::string& name, std::int32_t* dispid) = 0;
  // Calls member dispid with args in their natural order. A member may write back into
  // an argument (a Cancel flag): the caller reads args after the call. result may be
  // null. On a failure, *errorText (when given) may receive a text for the user.
  virtual HRESULT Invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result,
                         std::string* errorText) = 0;
};

// One value: nothing, a truth value, a 32-bit whole number, a double, a text (UTF-8) or
// an object.
class Variant {
 public:
  Variant() = default;
  Variant(bool v) : value_(v) {}
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(ComPtr<IDispatch> v) : value_(std::move(v)) {}

  bool IsEmpty() const { return value_.index() == 0; }
  bool IsObject() const { return value_.index() == 5 && std::get<5>(value_); }
  // The value converted as late binding always has: numbers and truth values to one
  // another, numbers to text. A value that cannot be converted throws DispatchError.
  bool AsBool() const;
  std::int32_t AsInt() const;
  std::string AsString() const;
  // The object; throws DispatchError when the value is not a (non-null) object.
  ComPtr<IDispatch> AsObject() const;

 private:
  std::variant<std::monostate, bool, std::int32_t, double, std::string, ComPtr<IDispatch>> value_;
};

// A failed late-bound call, carrying its status and a text for the user.
class DispatchError : public std::runtime_error {
 public:
  DispatchError(HRESULT status, const std::string& text) : std::runtime_error(text), status_(status) {}
  HRESULT Status() const { return status_; }

 private:
  HRESULT status_;
};

// Calls members of an object by name; every failure throws DispatchError.
class LateBound {
 public:
  explicit LateBound(ComPtr<IDispatch> object);
  explicit LateBound(const Variant& object) : LateBound(object.AsObject()) {}
  Variant Get(const std::string& name, std::vector<Variant> args = {}) const;
  void Put(const std::string& name, Variant value) const;
  // Calls a method; args come back as the method left them.
  Variant Call(const std::string& name, std::vector<Variant>& args) const;
  Variant Call(const std::string& name, std::vector<Variant>&& args = {}) const {
    return Call(name, args);
  }
  LateBound Object(const std::string& name, std::vector<Variant> args = {}) const {
    return LateBound(Get(name, std::move(args)));
  }
  const ComPtr<IDispatch>& Object() const { return object_; }

 private:
  Variant Invoke(const std::string& name, InvokeKind kind, std::vector<Variant>& args) const;
  ComPtr<IDispatch> object_;
};

// Throws DispatchError(DISP_E_BADPARAMCOUNT) unless args has between least and most entries.
void ExpectArgs(const std::vector<Variant>& args, std::size_t least, std::size_t most);

}  // namespace orvane::platform
