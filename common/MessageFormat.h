#pragma once
// Fills the program's own format texts (the numbered messages) with "%s", "%d" and "%%".
// The format is always one of the program's texts; whatever a caller or a user supplies
// (a search text, a document name, a program name) goes in as an argument and is copied
// as it stands, so a "%" inside it is never read as a directive.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvane {

// One argument: a text (code page 1252) or a whole number.
class MessageArg {
 public:
  MessageArg(std::string_view text) : value_(std::string(text)) {}
  MessageArg(const char* text) : value_(std::string(text ? text : "")) {}
  MessageArg(const std::string& text) : value_(text) {}

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
  MessageArg(T number) {
    // An unsigned value beyond the signed range keeps its decimal text, which prints the same.
    if constexpr (std::is_unsigned_v<T>) {
      if (static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        value_ = std::to_string(static_cast<std::uint64_t>(number));
        return;
      }
    }
    value_ = static_cast<std::int64_t>(number);
  }

  bool IsNumber() const { return std::holds_alternative<std::int64_t>(value_); }
  // The argument as it is printed: a text as it stands, a number in decimal.
  std::string Text() const;

 private:
  std::variant<std::string, std::int64_t> value_;
};

// Replaces each "%s" and "%d" by the next argument and each "%%" by "%".
// - Arguments are taken in order; surplus arguments are ignored.
// - A directive without an argument left prints nothing.
// - A type mismatch is not an error: "%s" prints a number in decimal, "%d" prints a text as
//   it stands.
// - Any other "%" sequence (including a "%" at the very end) is copied unchanged and takes
//   no argument; the directive letters are lower case only.
std::string FormatMessage(std::string_view format, std::span<const MessageArg> args);
std::string FormatMessage(std::string_view format, std::initializer_list<MessageArg> args);

}  // namespace orvane
