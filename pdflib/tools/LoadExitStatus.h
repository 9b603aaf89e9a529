#pragma once
// The one answer every command-line tool gives for a file that does not open: the reason on
// standard error, taken from the direct-access reader's word for it, and the exit status
// (4 when a password is needed, else 1).
#include <cstdio>
#include <string>
#include <string_view>

#include "pdflib/access/SmartPDFLink.h"

namespace orvane::pdf {

// Writes the reason for problem (a TSmartPDFLink word; empty for an encryption the library
// does not support) and answers the exit status.
inline int OpenProblemStatus(std::string_view problem) {
  const char* reason = problem == TSmartPDFLink::kBadPassword    ? "a password is needed"
                       : problem == TSmartPDFLink::kBadStructure ? "damaged file"
                       : problem == TSmartPDFLink::kFileNotFound ? "file not found"
                       : problem == TSmartPDFLink::kCouldNotOpen ? "the file cannot be opened"
                                                                 : "the file's encryption is not supported";
  std::fprintf(stderr, "%s\n", reason);
  return problem == TSmartPDFLink::kBadPassword ? 4 : 1;
}

// Whether file opens with password for direct access (opens), and when it does not, the
// TSmartPDFLink word for why (empty for an encryption the library does not support).
inline std::string OpenProblemOf(const std::string& file, std::string_view password, bool& opens) {
  const TSmartPDFLink link(file, true, password);
  opens = link.IsOkay();
  return opens ? std::string() : link.OpenProblem();
}

// The exit status for a whole-file load's answer (1 loaded, 2 a password is needed, else
// failed) of file with password: 0, or the answer of OpenProblemStatus.
inline int LoadExitStatus(int answer, const std::string& file, std::string_view password) {
  if (answer == 1) return 0;
  if (answer == 2) return OpenProblemStatus(TSmartPDFLink::kBadPassword);
  bool opens = false;
  const std::string problem = OpenProblemOf(file, password, opens);
  // A file the direct-access reader opens but the loader cannot read is damaged all the same.
  return OpenProblemStatus(opens ? TSmartPDFLink::kBadStructure : std::string_view(problem));
}

}  // namespace orvane::pdf
