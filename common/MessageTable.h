#pragma once
// The program's numbered texts: every caption, hint, menu caption, dialog filter and
// message. Texts are code page 1252; some are formats for FormatMessage. The table is
// constant data, ready before any other module starts, and never changes.
#include <string>
#include <string_view>

namespace orvane {

class MessageTable {
 public:
  static constexpr int kCount = 273;  // texts are numbered 1..kCount; kCount holds the last one

  // Text number n; the empty text for a number outside 1..kCount or one without a text.
  static std::string_view Text(int n);
};

// Text number n as a new string; the empty text for a number outside 1..kCount. Never fails.
std::string GetMessageText(int n);

}  // namespace orvane
