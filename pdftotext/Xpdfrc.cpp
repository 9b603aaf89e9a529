/*
 * Finds and reads the xpdfrc that sets the text file's encoding and end of line. LoadTextSettings
 * builds the candidate paths from HOME and the folder of the running program. It opens the first
 * one that is a readable file and hands its stream to ApplyXpdfrc. ApplyXpdfrc splits each line
 * with Tokens and overwrites one of the two settings for each command it understands, so later
 * lines override earlier ones.
 */
#include "pdftotext/Xpdfrc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orvane::pdftotext {
namespace {

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // Carriage return counts as a blank, so a line of a CR LF file ends before its CR and "dos"
  // followed by CR still reads as dos.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    if (i == n) break;
    std::string token;
    if (line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') token += line[i++];
      if (i < n) ++i;  // closing quote
    } else {
      while (i < n && !blank(line[i])) token += line[i++];
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string ProgramFolder() {
  std::error_code ec;
  // /proc/self/exe names the executable of the process, so this is the folder of the program that
  // loaded the library; any error gives an empty string, which XpdfrcCandidates then skips.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace

std::vector<std::string> XpdfrcCandidates(const char* home, const std::string& exeFolder) {
  std::vector<std::string> files;
  if (home && *home) {
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    files.push_back(folder + "xpdfrc");
  } else {
    files.push_back("xpdfrc");
  }
  if (!exeFolder.empty()) {
    std::string folder = exeFolder;
    if (folder.back() != '/') folder += '/';
    files.push_back(folder + "xpdfrc");
  }
  return files;
}

void ApplyXpdfrc(std::istream& in, TextSettings& settings) {
  std::string line;
  while (std::getline(in, line)) {
    const auto tokens = Tokens(line);
    if (tokens.empty() || tokens[0].starts_with('#')) continue;
    if (tokens[0] == "textEncoding" && tokens.size() == 2) {
      settings.encoding = tokens[1];
    } else if (tokens[0] == "textEOL" && tokens.size() == 2) {
      if (tokens[1] == "unix") {
        settings.endOfLine = EndOfLine::Lf;
      } else if (tokens[1] == "dos") {
        settings.endOfLine = EndOfLine::CrLf;
      } else if (tokens[1] == "mac") {
        settings.endOfLine = EndOfLine::Cr;
      }
    }
  }
}

TextSettings LoadTextSettings() {
  TextSettings settings;
  for (const auto& name : XpdfrcCandidates(std::getenv("HOME"), ProgramFolder())) {
    std::error_code ec;
    // A folder named xpdfrc is passed over so the search moves on to the next candidate.
    if (std::filesystem::is_directory(name, ec)) continue;
    std::ifstream in(name, std::ios::binary);
    if (!in) continue;
    ApplyXpdfrc(in, settings);
    // The first file that opens ends the search, even when none of its lines applies.
    break;
  }
  return settings;
}

}  // namespace orvane::pdftotext
