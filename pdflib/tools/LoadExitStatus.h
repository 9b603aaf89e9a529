#pragma once
// The command-line tools' exit status for a whole-file load's answer (1 loaded, 2 a password
// is needed, else failed): 0, 4 or 1, with the reason on standard error when it is not 0.
#include <cstdio>

namespace orvane::pdf {

inline int LoadExitStatus(int answer) {
  if (answer == 1) return 0;
  std::fprintf(stderr, answer == 2 ? "a password is needed\n" : "the document did not load\n");
  return answer == 2 ? 4 : 1;
}

}  // namespace orvane::pdf
