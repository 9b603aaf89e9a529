#pragma once
// Line ends of the program's text: CR LF, as every memo and text file of the program has them.
#include <string>
#include <string_view>

namespace orvane {

// The text with every LF that has no CR before it given one; CR LF pairs and lone CRs stay
// as they are.
std::string WithCrLf(std::string_view text);

}  // namespace orvane
