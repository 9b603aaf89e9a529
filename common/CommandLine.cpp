/*
 * Keeps the command line in one function-local static vector that SetCommandLine replaces whole;
 * until it is set, ParamCount answers 0 and ParamStr the empty text.
 */
#include "common/CommandLine.h"

namespace orvane {
namespace {
std::vector<std::string>& Params() {
  static std::vector<std::string> params;
  return params;
}
}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> params;
  // A null argv entry becomes an empty text, so later indices stay aligned with argv.
  for (int i = 0; i < argc; ++i) params.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(std::move(params));
}

void SetCommandLine(std::vector<std::string> params) { Params() = std::move(params); }

int ParamCount() { return Params().empty() ? 0 : static_cast<int>(Params().size()) - 1; }

std::string ParamStr(int i) {
  if (i < 0 || i >= static_cast<int>(Params().size())) return {};
  return Params()[static_cast<std::size_t>(i)];
}

}  // namespace orvane
