/*
 * Tests the xpdfrc search order and parser without touching the real environment. Candidate lists
 * are checked for given arguments, and ApplyXpdfrc is fed streams built in memory, each applied to
 * default TextSettings.
 */
#include "pdftotext/Xpdfrc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane::pdftotext {
namespace {

TEST(XpdfrcCandidates, HomeThenProgramFolder) {
  EXPECT_EQ(XpdfrcCandidates("/home/anna", "/opt/orvane"),
            (std::vector<std::string>{"/home/anna/xpdfrc", "/opt/orvane/xpdfrc"}));
  // A trailing '/' is not doubled.
  EXPECT_EQ(XpdfrcCandidates("/home/anna/", "/opt/orvane/"),
            (std::vector<std::string>{"/home/anna/xpdfrc", "/opt/orvane/xpdfrc"}));
  EXPECT_EQ(XpdfrcCandidates(nullptr, "/opt/orvane"),
            (std::vector<std::string>{"xpdfrc", "/opt/orvane/xpdfrc"}));
  // An empty home falls back to the bare name, and an empty program folder adds nothing.
  EXPECT_EQ(XpdfrcCandidates("", ""), (std::vector<std::string>{"xpdfrc"}));
}

struct Case {
  const char* text;
  const char* encoding;
  EndOfLine eol;
};

TEST(ApplyXpdfrc, Table) {
  // Rows to note: with CR LF lines the CR is a blank, so the later dos wins; of repeated commands
  // the last wins; command names match only in their exact case.
  const Case cases[] = {
      {"", "Latin1", EndOfLine::CrLf},
      {"textEncoding UTF-8\n", "UTF-8", EndOfLine::CrLf},
      {"textEOL unix\n", "Latin1", EndOfLine::Lf},
      {"textEOL mac", "Latin1", EndOfLine::Cr},
      {"textEOL unix\r\ntextEOL dos\r\n", "Latin1", EndOfLine::CrLf},
      {"  textEncoding \"ASCII7\"  \n", "ASCII7", EndOfLine::CrLf},
      {"textEncoding \"UTF-8\n", "UTF-8", EndOfLine::CrLf},  // unclosed quote ends at the line
      {"# textEncoding UTF-8\n#textEOL unix\n", "Latin1", EndOfLine::CrLf},
      {"textEncoding\ntextEOL\n", "Latin1", EndOfLine::CrLf},            // no argument
      {"textEncoding UTF-8 extra\n", "Latin1", EndOfLine::CrLf},         // too many
      {"textEOL DOS\ntextEOL windows\n", "Latin1", EndOfLine::CrLf},    // unknown kinds
      {"TEXTENCODING UTF-8\n", "Latin1", EndOfLine::CrLf},              // names keep case
      {"fontFile Helvetica /x.pfb\ntextPageBreaks yes\nerrQuiet no\n", "Latin1",
       EndOfLine::CrLf},  // other settings are not ours to change
      {"textEncoding UTF-8\ntextEncoding Latin2\n", "Latin2", EndOfLine::CrLf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    TextSettings settings;
    ApplyXpdfrc(in, settings);
    EXPECT_EQ(settings.encoding, c.encoding);
    EXPECT_EQ(settings.endOfLine, c.eol);
  }
}

TEST(ApplyXpdfrc, BinaryGarbageChangesNothingItDoesNotUnderstand) {
  std::string garbage;
  // 131 is odd, so any 256 consecutive values of i give each byte value once; the 4096 bytes hold
  // every value 16 times, newlines and control bytes included.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  std::istringstream in(garbage);
  TextSettings settings;
  ApplyXpdfrc(in, settings);
  // The test expects both defaults to survive the garbage.
  EXPECT_EQ(settings.encoding, "Latin1");
  EXPECT_EQ(settings.endOfLine, EndOfLine::CrLf);
}

}  // namespace
}  // namespace orvane::pdftotext
