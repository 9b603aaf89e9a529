/*
 * Turns each argument into its printed text and walks the format once, copying plain characters
 * and replacing each directive by the next argument, which is counted even when none is left.
 */
#include "common/MessageFormat.h"

#include <charconv>

namespace orvane {

std::string MessageArg::Text() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  char buffer[24];
  // 24 characters hold any 64-bit value with its sign.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<std::int64_t>(value_));
  return std::string(buffer, result.ptr);
}

std::string FormatMessage(std::string_view format, std::span<const MessageArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next_arg = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A lone "%" at the very end is copied like any other character.
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char directive = format[i + 1];
    if (directive == '%') {
      out += '%';
      ++i;
    } else if (directive == 's' || directive == 'd') {
      if (next_arg < args.size()) out += args[next_arg].Text();
      ++next_arg;
      ++i;
    } else {
      // Example: in "%x" the "%" is copied here and the "x" on the next pass, and no argument is
      // used.
      out += c;  // the following character is copied on the next round
    }
  }
  return out;
}

std::string FormatMessage(std::string_view format, std::initializer_list<MessageArg> args) {
  return FormatMessage(format, std::span<const MessageArg>(args.begin(), args.size()));
}

}  // namespace orvane
