#pragma once
// The optional configuration file "xpdfrc" of the text extractor. Only the two settings
// that shape the text file are taken from it: the output encoding and the end of line;
// every other command in it is ignored, and so is anything malformed.
#include <istream>
#include <string>
#include <vector>

namespace orvane::pdftotext {

enum class EndOfLine { CrLf, Lf, Cr };

struct TextSettings {
  std::string encoding = "Latin1";  // a text encoding name of the extractor
  EndOfLine endOfLine = EndOfLine::CrLf;
};

// Where the file is looked for, first match wins: "xpdfrc" in the folder named by home
// (the current folder when home is null or empty), then "xpdfrc" in exeFolder (the
// folder of the program that loaded the library; skipped when empty).
std::vector<std::string> XpdfrcCandidates(const char* home, const std::string& exeFolder);

// Applies the lines of an xpdfrc to settings. Lines are blank-separated tokens, a token
// in double quotes may hold blanks, '#' starts a comment line. Understood:
//   textEncoding <name>
//   textEOL unix|dos|mac
// A command with the wrong number of arguments or an unknown end of line is ignored.
void ApplyXpdfrc(std::istream& in, TextSettings& settings);

// The defaults, changed by the first candidate file (for the process's HOME and
// program folder) that can be opened.
TextSettings LoadTextSettings();

}  // namespace orvane::pdftotext
