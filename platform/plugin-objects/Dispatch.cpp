/*
 * Implements Variant's conversions and LateBound's calls. Each conversion switches on the
 * variant's alternative index (0 nothing, 1 truth value, 2 whole number, 3 double, 4 text, 5
 * object) and throws DispatchError through TypeMismatch where no conversion exists. LateBound
 * resolves a name with GetIDOfName, then calls Invoke and turns any failed status into
 * DispatchError.
 */
#include "platform/plugin-objects/Dispatch.h"

#include <charconv>
#include <cmath>

namespace orvane::platform {
namespace {

[[noreturn]] void TypeMismatch(const char* wanted) {
  // Every failed conversion carries this one status, with a text naming the kind of value wanted.
  throw DispatchError(static_cast<HRESULT>(0x80020005u), std::string("value is not ") + wanted);
}

}  // namespace

bool Variant::AsBool() const {
  switch (value_.index()) {
    case 1: return std::get<1>(value_);
    case 2: return std::get<2>(value_) != 0;
    case 3: return std::get<3>(value_) != 0;
    // Nothing, text and objects give no truth value; even the text "True" throws.
    default: TypeMismatch("a truth value");
  }
}

std::int32_t Variant::AsInt() const {
  switch (value_.index()) {
    // True gives -1 and false gives 0.
    case 1: return std::get<1>(value_) ? -1 : 0;
    case 2: return std::get<2>(value_);
    case 3: {
      // nearbyint rounds in the current mode, to nearest-even by default, so 2.5 gives 2 and 3.5
      // gives 4.
      const double d = std::nearbyint(std::get<3>(value_));
      // The negated test also rejects NaN, which fails every comparison; 3e9 is out of range.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) TypeMismatch("a 32-bit number");
      return static_cast<std::int32_t>(d);
    }
    case 4: {
      const std::string& s = std::get<4>(value_);
      std::int32_t v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole text must be a decimal number: "12" gives 12, while " 12", "12x", "+5" and
      // values past 32 bits throw.
      if (ec != std::errc() || end != s.data() + s.size()) TypeMismatch("a number");
      return v;
    }
    default: TypeMismatch("a number");
  }
}

std::string Variant::AsString() const {
  switch (value_.index()) {
    case 0: return {};
    case 1: return std::get<1>(value_) ? "True" : "False";
    case 2: return std::to_string(std::get<2>(value_));
    case 3: {
      char text[32];
      const auto [end, ec] = std::to_chars(text, text + sizeof text, std::get<3>(value_));
      // to_chars writes the shortest text that reads back as the same value, so 0.1 gives "0.1";
      // if it fails, the text is empty.
      return std::string(text, ec == std::errc() ? end : text);
    }
    case 4: return std::get<4>(value_);
    default: TypeMismatch("a text");
  }
}

ComPtr<IDispatch> Variant::AsObject() const {
  if (!IsObject()) TypeMismatch("an object");
  // IsObject also rejects a null object pointer.
  return std::get<5>(value_);
}

LateBound::LateBound(ComPtr<IDispatch> object) : object_(std::move(object)) {
  if (!object_) throw DispatchError(E_POINTER, "no object");
}

Variant LateBound::Invoke(const std::string& name, InvokeKind kind, std::vector<Variant>& args) const {
  std::int32_t id = 0;
  HRESULT status = object_->GetIDOfName(name, &id);
  if (Failed(status)) throw DispatchError(status, "unknown member " + name);
  Variant result;
  std::string text;
  status = object_->Invoke(id, kind, args, &result, &text);
  // The member's own text comes first; without one, the message is the member's name followed by "
  // failed".
  if (Failed(status)) throw DispatchError(status, text.empty() ? name + " failed" : text);
  return result;
}

Variant LateBound::Get(const std::string& name, std::vector<Variant> args) const {
  return Invoke(name, InvokeKind::PropertyGet, args);
}

void LateBound::Put(const std::string& name, Variant value) const {
  // A put passes the new value as the single argument, the shape AutomationObject's writable
  // properties expect.
  std::vector<Variant> args{std::move(value)};
  Invoke(name, InvokeKind::PropertyPut, args);
}

Variant LateBound::Call(const std::string& name, std::vector<Variant>& args) const {
  return Invoke(name, InvokeKind::Method, args);
}

void ExpectArgs(const std::vector<Variant>& args, std::size_t least, std::size_t most) {
  // Both bounds are inclusive, so least 0 with most 0 accepts only an empty list.
  if (args.size() < least || args.size() > most) throw DispatchError(DISP_E_BADPARAMCOUNT, "wrong number of arguments");
}

}  // namespace orvane::platform
