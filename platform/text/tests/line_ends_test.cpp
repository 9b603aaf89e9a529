/*
 * Table-driven test of WithCrLf, with a name printed when a case fails. The cases cover empty
 * text, bare LFs, CR LF pairs that must stay unchanged, lone CRs, and runs of LFs. The last case
 * also checks that non-ASCII, NUL and tab bytes pass through untouched.
 */
#include "platform/text/LineEnds.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(LineEnds, EveryLineFeedEndsUpAfterACarriageReturn) {
  struct Case {
    const char* name;
    // std::string fields let the last case carry an embedded NUL by giving an explicit length.
    std::string text, expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"no line end", "uno due", "uno due"},
      {"line feeds", "uno\ndue\n", "uno\r\ndue\r\n"},
      {"line feed first", "\nuno", "\r\nuno"},
      {"pairs kept", "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
      {"mixed", "a\r\nb\nc\r\n\n", "a\r\nb\r\nc\r\n\r\n"},
      {"blank lines", "\n\n\n", "\r\n\r\n\r\n"},
      {"lone carriage return kept", "a\rb\r", "a\rb\r"},
      {"carriage return then two line feeds", "a\r\n\nb", "a\r\n\r\nb"},
      {"other bytes untouched", std::string("\x80\0\t\n", 4), std::string("\x80\0\t\r\n", 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCrLf(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane
