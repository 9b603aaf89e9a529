#pragma once
// The one answer every command-line tool gives for a file that does not open: the
// direct-access reader's word for the reason (TSmartPDFLink: "BadPassword", "BadStructure",
// "FileNotFound", "CouldNotOpen") on standard error, and the tool's exit status.
#include <cstdio>
#include <string>
#include <string_view>

#include "pdflib/access/SmartPDFLink.h"

namespace orvane::pdf {

// Writes problem (a TSmartPDFLink word; empty for an encryption the library does not support)
// and answers exit status 1.
inline int OpenProblemStatus(std::string_view problem) {
  if (problem.empty()) problem = "the file's encryption is not supported";
  std::fprintf(stderr, "%.*s\n", static_cast<int>(problem.size()), problem.data());
  return 1;
}

// Whether file opens with password for direct access (opens), and when it does not, the
// TSmartPDFLink word for why (empty for an encryption the library does not support).
inline std::string OpenProblemOf(const std::string& file, std::string_view password, bool& opens) {
  const TSmartPDFLink link(file, true, password);
  opens = link.IsOkay();
  return opens ? std::string() : link.OpenProblem();
}

// The exit status for a whole-file load's answer (1 loaded, 2 a password is needed, else
// failed) of file with password: 0, 4 when a password is needed, else 1; the reason written
// as OpenProblemStatus writes it.
inline int LoadExitStatus(int answer, const std::string& file, std::string_view password) {
  if (answer == 1) return 0;
  if (answer == 2) {
    OpenProblemStatus(TSmartPDFLink::kBadPassword);
    return 4;
  }
  bool opens = false;
  const std::string problem = OpenProblemOf(file, password, opens);
  // A file the direct-access reader opens but the loader cannot read is damaged all the same.
  return OpenProblemStatus(opens ? TSmartPDFLink::kBadStructure : std::string_view(problem));
}

}  // namespace orvane::pdf
