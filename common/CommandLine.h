#pragma once
// The program's command line as the program saw it: parameter 0 is the program's own
// path, parameters 1..ParamCount() follow. main() records it once with SetCommandLine.
#include <string>
#include <vector>

namespace orvane {

void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(std::vector<std::string> params);  // params[0] is the program path
int ParamCount();
// Parameter i, or the empty text when i is out of range.
std::string ParamStr(int i);

}  // namespace orvane
