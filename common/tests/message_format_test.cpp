/*
 * Checks FormatMessage, which fills a format text with MessageArg values taken in order. Each "%s"
 * or "%d" takes the next argument, "%%" gives one percent sign, and any other sequence is copied
 * as it stands and takes no argument. Arguments go in as written and are never read again as
 * directives. The format texts come from MessageTable by number, so these tests also tie each
 * text's directives to the arguments its callers pass.
 */
#include "common/MessageFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/MessageTable.h"

namespace orvane {
namespace {

TEST(MessageFormat, LanguageQuestionTakesTextAndNumber) {
  EXPECT_EQ(FormatMessage(MessageTable::Text(98), {"italiano", 2}),
            "Nel sistema non sono state rilevate voci in italiano. "
            "Vuoi procedere con l'installazione di 2 nuove voci ?");
}

TEST(MessageFormat, VolumeKeepsItsPercentSign) {
  // Text 174 ends in "%s %%": the argument fills "%s" and the "%%" pair gives the one percent sign
  // after the blank.
  EXPECT_EQ(FormatMessage(MessageTable::Text(174), {"75"}), "Volume periferica: 75 %");
}

TEST(MessageFormat, ConflictWarningRepeatsTheName) {
  // Text 262 has three "%s" and an argument is never reused for a later directive, so the name has
  // to be passed three times.
  EXPECT_EQ(FormatMessage(MessageTable::Text(262), {"Lettore", "Lettore", "Lettore"}),
            "Sul sistema \xE8 stato rilevato il software \"Lettore\".\r"
            "Il software \"Lettore\" non \xE8 pienamente compatibile con Orvane.\r"
            "Se si dovessero presentare problemi disattivare l'esecuzione automatica del \r"
            "software \"Lettore\" o in alternativa rimuoverlo.");
}

TEST(MessageFormat, CallerTextIsNeverReadAsFormat) {
  // A search text or file name holding directives comes out exactly as typed.
  EXPECT_EQ(FormatMessage(MessageTable::Text(10), {"%s%d%%%"}), "Impossibile trovare \"%s%d%%%\".");
  // The first argument "%s" fills the first directive as plain text, and the second directive
  // takes "x".
  EXPECT_EQ(FormatMessage("%s and %s", {"%s", "x"}), "%s and x");
}

TEST(MessageFormat, Cases) {
  struct Case {
    const char* name;
    std::string format;
    std::vector<MessageArg> args;
    std::string expected;
  };
  // A "%" with nothing after it is copied. In "%%%d" the pair gives "%" and "%d" takes 7. A
  // missing argument prints nothing, and "%s" and "%d" print a number or a text alike.
  const Case cases[] = {
      {"no directives", "plain", {}, "plain"},
      {"empty format", "", {"x"}, ""},
      {"percent at the end", "100%", {}, "100%"},
      {"lone percent", "%", {"x"}, "%"},
      {"double percent", "50%%", {}, "50%"},
      {"percent then directive", "%%%d", {7}, "%7"},
      {"page of pages", "Pagina %d di %d", {3, 12}, "Pagina 3 di 12"},
      {"negative and large", "%d %d", {-5, std::int64_t{1} << 40}, "-5 1099511627776"},
      {"unsigned beyond int64", "%d", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
      {"missing argument prints nothing", "a%sb%dc", {"X"}, "aXbc"},
      {"surplus arguments ignored", "%s", {"a", "b"}, "a"},
      {"number for %s", "[%s]", {42}, "[42]"},
      {"text for %d", "[%d]", {"abc"}, "[abc]"},
      {"unknown sequence copied, takes nothing", "%x%5d%S%s", {"A"}, "%x%5d%SA"},
      {"accented text argument", "%s", {"citt\xE0"}, "citt\xE0"},
      {"null text pointer", "[%s]", {static_cast<const char*>(nullptr)}, "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.format, c.args), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane
