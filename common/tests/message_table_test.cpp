#include "common/MessageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace orvane {
namespace {

TEST(MessageTable, OutOfRangeAndMissingNumbersAreEmpty) {
  for (int n : {0, -1, MessageTable::kCount + 1, -1000, 100000, 45, 76, 82, 84, 87, 129, 152, 234})
    EXPECT_EQ(GetMessageText(n), "") << n;
}

// kCount is where the texts end: the last number holds a text, and every number past it
// is empty.
TEST(MessageTable, CountIsTheLastText) {
  EXPECT_FALSE(MessageTable::Text(MessageTable::kCount).empty());
  EXPECT_TRUE(MessageTable::Text(MessageTable::kCount + 1).empty());
}

TEST(MessageTable, ExactTexts) {
  struct Case {
    int number;
    std::string expected;
  };
  const Case cases[] = {
      {1, "Orvane"},
      {2, "Questo tipo di file non \xE8 supportato."},
      {12, "Il testo \xE8 stato cambiato.\r\rSalvare i cambiamenti ?"},
      {13, "Attenzione"},
      {43, "https://www.orvane.it/"},
      {73, "&S\xEC"},
      {83, "OK"},
      {88, "PASSO 1 DI 3\r\rInstallazione del motore di sintesi vocale espeak-ng.\rPer procedere fare clic su "
           "\"OK\", per escludere questa installazione fare clic su \"Annulla\"."},
      {114, "Velocit\xE0"},
      {131, "Tutti i file (*.*)|*.*|Mircosoft Word (*.doc; *.dot)|*.doc; *.dot|Pagina web (*.htm; "
            "*.html; *.shtml; *.asp; *.php; *.php3; *.dhtml)|*.htm; *.html; *.shtml; *.asp; *.php; "
            "*.php3; *.dhtml|Open eBook (*.opf)|*.opf|Documento PDF solo testo (*.pdf)|*.pdf|"
            "Documento di testo (*.txt)|*.txt|Microsoft Excel (*.xlw; *.xls)|*.xlw; *.xls|Microsoft "
            "Power Point (*.ppt; *.pps; *.pot; *.ppa)|*.ppt; *.pps; *.pot; ppa|Microsoft Write "
            "(*.wri)|*.wri|Rich Text Format (*.rtf)|*.rtf|Rubrica Outlook (*.olk)|*.olk|Rubrica "
            "personale (*.pab)|*.pab|Lotus 1,2,3 (*.wk1; *.wk3; *.wk4)|*.wk1; *.wk3; *.wk4|Contatti "
            "Schedule++ (*.scd)|*.scd|Presentazione Harvard Graphics (*.sh3)|*.sh3|Freelance per "
            "Windows (*.pre)|*.pre|Grafici Harvard Graphics (*.ch3)|*.ch3"},
      {174, "Volume periferica: %s %%"},
      {197, "Dimensione massima del file di registrazione (non compresso):                      MB"},
      {205, "Libreria liblame_enc.so|liblame_enc.so|Tutti i file (*.*)|(*.*)"},
      {224, "https://www.orvane.it/vercheck.php"},
      {243, " Adatta l'altezza della pagina all'altezza dello schermo  "},
      {258, "Qualit\xE0 di visualizzazione: %s %%"},
      {262, "Sul sistema \xE8 stato rilevato il software \"%s\".\rIl software \"%s\" non \xE8 pienamente "
            "compatibile con Orvane.\rSe si dovessero presentare problemi disattivare l'esecuzione "
            "automatica del \rsoftware \"%s\" o in alternativa rimuoverlo."},
      {263, "https://www.orvane.it/nuove_voci/"},
      {265, "Scarica da Internet"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMessageText(c.number), c.expected) << c.number;
}

TEST(MessageTable, AccentedLettersAndLineBreaksAreSingleBytes) {
  const std::string two = GetMessageText(2);
  ASSERT_EQ(two.size(), 37u);
  EXPECT_EQ(static_cast<unsigned char>(two[24]), 0xE8);
  const std::string twelve = GetMessageText(12);
  EXPECT_EQ(std::count(twelve.begin(), twelve.end(), '\r'), 2);
  // No text may carry a line feed, a written-out "\r", a NUL or UTF-8 for an accented letter.
  for (int n = 1; n <= MessageTable::kCount; ++n) {
    const std::string text = GetMessageText(n);
    EXPECT_EQ(text.find('\n'), std::string::npos) << n;
    EXPECT_EQ(text.find("\\r"), std::string::npos) << n;
    EXPECT_EQ(text.find('\0'), std::string::npos) << n;
    EXPECT_EQ(text.find('\xC3'), std::string::npos) << n;
  }
}

// Only the texts that callers fill hold "%s" or "%d"; a stray directive elsewhere would
// swallow or print nothing where the text means a percent sign.
TEST(MessageTable, DirectivesOnlyWhereCallersFillThem) {
  auto directives = [](const std::string& text) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '%') continue;
      if (text[i + 1] == 's' || text[i + 1] == 'd') ++count;
      ++i;
    }
    return count;
  };
  std::map<int, int> expected = {{10, 1},  {36, 1},  {37, 2},  {98, 2},  {100, 2}, {153, 1},
                                 {154, 1}, {155, 1}, {174, 1}, {258, 1}, {261, 1}, {262, 3},
                                 {266, 1}, {267, 1}, {268, 1}, {269, 1}, {271, 1}, {272, 1}, {273, 3}};
  for (int n = 1; n <= MessageTable::kCount; ++n)
    EXPECT_EQ(directives(GetMessageText(n)), expected.count(n) ? expected[n] : 0) << n;
}

// A fingerprint of the program's first texts (FNV-1a over texts 1..265, each followed by a
// zero byte), taken when they were last checked letter by letter (library and host names of
// this system, two misspellings mended, the MP3 library found in the program's folder, the
// voice installation's steps and the speech engine's settings as this system has them): any
// edit to any of them shows here. Texts added later are checked by the tests of the code
// that shows them.
TEST(MessageTable, WholeTableFingerprint) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  int non_empty = 0;
  for (int n = 1; n <= 265; ++n) {
    const std::string text = GetMessageText(n);
    non_empty += !text.empty();
    auto mix = [&hash](unsigned char c) {
      hash ^= c;
      hash *= 0x100000001b3u;
    };
    for (unsigned char c : text) mix(c);
    mix(0);
  }
  EXPECT_EQ(non_empty, 250);
  EXPECT_EQ(hash, 0xb01c8e4ddabca584u);
}

}  // namespace
}  // namespace orvane
