// The dispatcher by extension and the readable-text fallback, with recording fakes in
// place of the converters (and the real tag stripper where an HTML page is recognised).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/FileToText.h"
#include "app/documents/converters/tests/support/SmallDisk.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Call {
  std::string converter;
  std::string source;
  std::string destination;
  bool useWebBrowser = false;
  bool titleLine = false;
};

// Converters that note each call and write "<name> text" to the destination; one of
// them can be told to fail, raise or stand for a cancelled conversion.
class FakeConverters {
 public:
  std::vector<Call> calls;
  std::string failing;   // the converter that answers an error
  std::string raising;   // the converter that throws
  std::string cancelling;  // the converter during which the user cancels

  ConverterSet Set() {
    ConverterSet set;
    set.document = [this](auto& s, auto& d, auto& e) { Run("document", s, d, e); };
    set.presentation = [this](auto& s, auto& d, auto& e) { Run("presentation", s, d, e); };
    set.pdf = [this](auto& s, auto& d, auto& e) { Run("pdf", s, d, e); };
    set.opf = [this](auto& s, auto& d, auto& e) { Run("opf", s, d, e); };
    set.html = [this](auto& s, auto& d, bool browser, auto& e, bool title) {
      Run("html", s, d, e);
      calls.back().useWebBrowser = browser;
      calls.back().titleLine = title;
    };
    return set;
  }

 private:
  void Run(const std::string& name, const std::string& source, const std::string& destination, std::string& error) {
    calls.push_back({name, source, destination});
    error.clear();
    if (name == raising) throw std::runtime_error("broken");
    WriteFile(destination, name + " text");
    if (name == failing) error = "the " + name + " converter failed";
    if (name == cancelling) ConversionCancelled = true;
  }
};

class FileToTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orvane-file-to-text-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    ConversionCancelled = false;
  }
  void TearDown() override {
    ConversionCancelled = false;
    fs::remove_all(root_);
  }
  std::string Path(const std::string& name) const { return root_ + name; }

  std::string root_;
  FakeConverters fakes_;
};

struct Route {
  const char* extension;
  const char* converter;
};


TEST_F(FileToTextTest, EveryExtensionOfTheTableReachesItsConverter) {
  const std::vector<Route> table = {
      {"doc", "document"},   {"rtf", "document"},   {"dot", "document"},     {"wri", "document"},
      {"scd", "document"},   {"xlw", "document"},   {"wk1", "document"},     {"wk3", "document"},
      {"wk4", "document"},   {"olk", "document"},   {"pab", "document"},     {"xls", "document"},
      {"ppt", "presentation"}, {"pps", "presentation"}, {"pot", "presentation"}, {"sh3", "presentation"},
      {"pre", "presentation"}, {"ch3", "presentation"}, {"ppa", "presentation"}, {"htm", "html"},
      {"html", "html"},      {"shtml", "html"},     {"asp", "html"},         {"php", "html"},
      {"php3", "html"},      {"dhtml", "html"},     {"pdf", "pdf"},          {"opf", "opf"},
      {"DOC", "document"},   {"Html", "html"},      {"PdF", "pdf"},
  };
  const ConverterSet set = fakes_.Set();
  for (const Route& route : table) {
    SCOPED_TRACE(route.extension);
    fakes_.calls.clear();
    const std::string source = Path(std::string("documento con spazi.") + route.extension);
    WriteFile(source, "contenuto");
    std::string error = "stale";
    FileToText(source, Path("out.vtm"), error, true, set);
    EXPECT_EQ(error, "");
    ASSERT_EQ(fakes_.calls.size(), 1u);
    EXPECT_EQ(fakes_.calls[0].converter, route.converter);
    EXPECT_EQ(fakes_.calls[0].source, source);
    EXPECT_EQ(fakes_.calls[0].destination, Path("out.vtm"));
    if (std::string(route.converter) == "html") {
      EXPECT_TRUE(fakes_.calls[0].useWebBrowser);
      EXPECT_TRUE(fakes_.calls[0].titleLine);
    }
  }
}

TEST_F(FileToTextTest, HtmlGoesWithoutTheBrowserWhenTheSettingIsOff) {
  WriteFile(Path("pagina.htm"), "<p>x</p>");
  std::string error;
  FileToText(Path("pagina.htm"), Path("out.vtm"), error, false, fakes_.Set());
  ASSERT_EQ(fakes_.calls.size(), 1u);
  EXPECT_FALSE(fakes_.calls[0].useWebBrowser);
}

TEST_F(FileToTextTest, UpperCaseTxtIsCopiedAsItIs) {
  std::string bytes = "Riga uno\r\nRiga due \xE8\r\n";
  bytes += std::string(3 * 1024 * 1024, 'z');  // several copy blocks
  bytes += '\0';
  WriteFile(Path("report.TXT"), bytes);
  WriteFile(Path("out.vtm"), "an older and much longer text that the copy must replace entirely");
  std::string error = "stale";
  FileToText(Path("report.TXT"), Path("out.vtm"), error, false, fakes_.Set());
  EXPECT_EQ(error, "");
  EXPECT_TRUE(fakes_.calls.empty());
  EXPECT_EQ(ReadFile(Path("out.vtm")), bytes);
}

TEST_F(FileToTextTest, Utf8TextIsConvertedAndAnyOtherTextCopiedAsItIs) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const std::string cp1252 = "Citt\xE0, perch\xE9 pi\xF9 cos\xEC\r\nNiccol\xF2 \x80 \x93x\x94\r\n";
  const std::vector<Case> table = {
      {"UTF-8 Italian", "Citt\xC3\xA0, perch\xC3\xA9 pi\xC3\xB9 cos\xC3\xAC\r\nNiccol\xC3\xB2 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D\r\n",
       cp1252},
      {"byte-order mark", "\xEF\xBB\xBF" "caff\xC3\xA8", "caff\xE8"},
      {"byte-order mark on ASCII", "\xEF\xBB\xBF" "ciao\n", "ciao\n"},
      {"accents written as marks", "citte\xCC\x80 cosi\xCC\x80", "citt\xE8 cos\xEC"},
      {"letters the code page lacks", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC4\x83 \xEF\xAC\x81" "ne \xE6\x97\xA5",
       "L\xF3" "dz a fine ?"},
      {"code page 1252", cp1252, cp1252},
      {"UTF-8 beside code page 1252", "caff\xC3\xA8 e citt\xE0", "caff\xC3\xA8 e citt\xE0"},
      {"overlong form", "a\xC0\xAF" "b \xC3\xA0", "a\xC0\xAF" "b \xC3\xA0"},
      {"sequence cut off at the end", "citt\xC3\xA0 caff\xC3", "citt\xC3\xA0 caff\xC3"},
      {"surrogate", "\xED\xA0\x80 \xC3\xA0", "\xED\xA0\x80 \xC3\xA0"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("nota.txt"), c.bytes);
    std::string error = "stale";
    FileToText(Path("nota.txt"), Path("out.vtm"), error, false, fakes_.Set());
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadFile(Path("out.vtm")), c.text);
  }
}

TEST_F(FileToTextTest, Utf8SequencesAndMarksAcrossCopyBlocksAreKeptWhole) {
  // Units of three, five and six bytes repeated over several megabytes: copy blocks of a
  // power-of-two size cut some of them in the middle, between a letter and its mark or
  // inside a sequence.
  struct Case {
    std::string unit, text;
  };
  const std::vector<Case> table = {
      {"e\xCC\x80", "\xE8"},
      {"\xC3\xA0" "e\xCC\x81", "\xE0\xE9"},
      {"a\xF0\x9F\x98\x80" "b", "a?b"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    std::string bytes, text;
    while (bytes.size() < 3 * 1024 * 1024) {
      bytes += c.unit;
      text += c.text;
    }
    WriteFile(Path("lungo.txt"), bytes);
    std::string error;
    FileToText(Path("lungo.txt"), Path("out.vtm"), error, false, fakes_.Set());
    EXPECT_EQ(error, "");
    EXPECT_TRUE(ReadFile(Path("out.vtm")) == text);
  }
}

TEST_F(FileToTextTest, FailuresGiveTheirTexts) {
  WriteFile(Path("dati.dat"), "<html><body>pagina</body></html>");
  WriteFile(Path("senza estensione"), "testo");
  WriteFile(Path("nota.txt"), "testo");
  WriteFile(Path("doc.doc"), "x");
  fs::create_directory(Path("cartella.txt"));
  struct Failure {
    std::string source;
    std::string destination;
    std::string expected;
  };
  const std::vector<Failure> table = {
      {Path("dati.dat"), Path("out.vtm"), GetMessageText(2)},
      {Path("senza estensione"), Path("out.vtm"), GetMessageText(2)},
      {Path("manca.txt"), Path("out.vtm"), GetMessageText(9)},
      {"", Path("out.vtm"), GetMessageText(9)},
      {Path("cartella.txt"), Path("out.vtm"), GetMessageText(9)},
      {Path("doc.doc"), Path("out.vtm"), "the document converter failed"},
  };
  fakes_.failing = "document";
  for (const Failure& f : table) {
    SCOPED_TRACE(f.source);
    std::string error;
    FileToText(f.source, f.destination, error, false, fakes_.Set());
    EXPECT_EQ(error, f.expected);
  }
}

// The temporary folder could not be made (its parent cannot be written): the user is told
// of the folder, for a text, a web page and a document alike, and no converter runs.
TEST_F(FileToTextTest, ATemporaryFolderThatIsNotThereIsToldAsSuch) {
  for (const char* name : {"nota.txt", "pagina.htm", "lettera.doc"}) WriteFile(Path(name), "<p>testo</p>");
  const std::string destination = Path("orvanedr/0.vtm");
  const struct {
    const char* source;
    bool fallback;  // ExtractReadableText instead of FileToText
  } cases[] = {{"nota.txt", false}, {"pagina.htm", false}, {"lettera.doc", false}, {"lettera.doc", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.fallback ? " fallback" : ""));
    fakes_.calls.clear();
    std::string error;
    if (c.fallback)
      ExtractReadableText(Path(c.source), destination, error, fakes_.Set());
    else
      FileToText(Path(c.source), destination, error, false, fakes_.Set());
    EXPECT_EQ(error, GetMessageText(132));
    EXPECT_TRUE(fakes_.calls.empty());
  }
}

TEST_F(FileToTextTest, ARaisingConverterGivesTexts62And63) {
  WriteFile(Path("slide.ppt"), "x");
  fakes_.raising = "presentation";
  std::string error;
  FileToText(Path("slide.ppt"), Path("out.vtm"), error, false, fakes_.Set());
  EXPECT_EQ(error, GetMessageText(62) + "\r" + GetMessageText(63) + "\r");
}

// A temporary folder whose disk fills up while the text is written, or that is made
// read-only after the program started: the user is told so, not that the file cannot be
// read or that Orvane should restart.
TEST_F(FileToTextTest, AFullOrReadOnlyTemporaryFolderIsToldAsSuch) {
  std::string text;
  for (int i = 0; text.size() < 512 * 1024; ++i) text += "Riga " + std::to_string(i) + " del documento.\r\n";
  WriteFile(Path("a.txt"), text);
  WriteFile(Path("a.htm"), "<html><body><p>" + text + "</p></body></html>");
  WriteFile(Path("a.dat"), text);
  const struct {
    const char* source;
    bool fallback;  // ExtractReadableText instead of FileToText
  } cases[] = {{"a.txt", false}, {"a.htm", false}, {"a.dat", true}};
  for (const bool readOnly : {false, true}) {
    testing::SmallDisk disk(Path(readOnly ? "read-only" : "small"));
    if (!disk.Ready()) GTEST_SKIP() << "no file system of its own can be mounted here";
    if (readOnly && !disk.MakeReadOnly()) GTEST_SKIP() << "the file system cannot be made read-only here";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.source) + (readOnly ? " read-only" : " full"));
      const std::string destination = Path(readOnly ? "read-only/out.vtm" : "small/out.vtm");
      std::string error;
      if (c.fallback)
        ExtractReadableText(Path(c.source), destination, error, StandardConverters());
      else
        FileToText(Path(c.source), destination, error, false);
      EXPECT_EQ(error, readOnly ? GetMessageText(132) : std::string(kDiskFullText));
      std::error_code ignored;  // nothing was made on the read-only disk
      fs::remove(destination, ignored);
    }
  }
}

TEST_F(FileToTextTest, CancellingDeletesThePartialDestination) {
  WriteFile(Path("lungo.doc"), "x");
  fakes_.cancelling = "document";
  std::string error = "stale";
  FileToText(Path("lungo.doc"), Path("out.vtm"), error, false, fakes_.Set());
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(Path("out.vtm")));
}

// --- ExtractReadableText ---

std::string Extract(const std::string& source, const std::string& destination, std::string& error,
                    const ConverterSet& set) {
  ExtractReadableText(source, destination, error, set);
  return fs::exists(destination) ? ReadFile(destination) : std::string("<none>");
}

// Text as UTF-16LE bytes, the way Word and many other programs keep it.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(FileToTextTest, OnlyRunsOfThreeReadableCharactersAreKept) {
  struct Case {
    std::string bytes;
    std::string kept;
  };
  const std::vector<Case> table = {
      {std::string("\x01" "ab\x02" "abc\x03", 8), "abc"},
      {std::string("\x01xy\x02\x03" "Una frase, 12 parole.\x04", 27), "Una frase, 12 parole."},
      {"\x01\xA3 5\x02" "perch\xE8 pi\xF9 cos\xEC\x05" "ci\xF2 l\xE0", "\xA3 5perch\xE8 pi\xF9 cos\xEC" "ci\xF2 l\xE0"},
      {"\x01[a]{b}\x02(c)=d?^;:-_+'*/\\&%$\"!\x03", "[a]{b}(c)=d?^;:-_+'*/\\&%$\"!"},
      {"riga uno\r\n\triga due\xFFxy\xFE" "abc", "riga uno\r\n\triga dueabc"},
      // Runs of UTF-16LE text are kept too, in the code page.
      {"\x01\x02" + Utf16Le(u"Citt\u00E0 \u00E8 pi\u00F9 bella.\r") + std::string("\0\0\xFF", 3),
       "Citt\xE0 \xE8 pi\xF9 bella.\r"},
      // Either byte may start one; code page runs and UTF-16 runs keep their order.
      {"\x01" + Utf16Le(u"uno") + "\x02" "due\x03" + Utf16Le(u"tre"), "unoduetre"},
      {"\x01" "a" + Utf16Le(u"bcd"), "bcd"},
      // Two units are too few; a character the code page lacks ends a run, as does one
      // outside the readable set, while a real question mark is kept.
      {Utf16Le(u"ab") + "\x01\x01" + Utf16Le(u"xyz\u4E00?ok\u00E9no"), "xyz?ok"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.kept);
    WriteFile(Path("dati.bin"), c.bytes);
    std::string error = "stale";
    EXPECT_EQ(Extract(Path("dati.bin"), Path("out.vtm"), error, fakes_.Set()), c.kept);
    EXPECT_EQ(error, "");
  }
  EXPECT_TRUE(fakes_.calls.empty());
}

// A Word document the converter could not read still gives its text, which Word keeps in
// UTF-16, not only the names of its streams and fonts.
TEST_F(FileToTextTest, AWordDocumentTheConverterRefusedGivesItsText) {
  const fs::path fixture = fs::path(__FILE__).parent_path() / "fixtures/word_italiano.doc";
  fakes_.failing = "document";
  std::string error;
  const std::string text = Extract(fixture.string(), Path("out.vtm"), error, fakes_.Set());
  EXPECT_EQ(error, "");
  for (const char* expected : {" la citt\xE0 \xE8 pi\xF9 bella d", ", disse Niccol\xF2 ", " o no."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
}

TEST_F(FileToTextTest, FewerThanThreeBytesGiveText32AndNoFile) {
  for (const std::string& bytes : {std::string(), std::string("\x01" "ab\x02" "cd\x03", 7), std::string(5000, '\x7F')}) {
    WriteFile(Path("vuoto.bin"), bytes);
    std::string error;
    EXPECT_EQ(Extract(Path("vuoto.bin"), Path("out.vtm"), error, fakes_.Set()), "<none>");
    EXPECT_EQ(error, GetMessageText(32));
  }
}

TEST_F(FileToTextTest, RunsDoNotContinueIntoTheNextBlock) {
  // "ab" ends the first block and "cdef" opens the second; "xy" ends the second and "z"
  // opens the third. Joined they would be runs of six and three.
  std::string bytes(kExtractBlockSize - 2, '\0');
  bytes += "abcdef";
  bytes += std::string(kExtractBlockSize - 6, '\0');
  bytes += "xyz";
  WriteFile(Path("blocchi.bin"), bytes);
  std::string error;
  EXPECT_EQ(Extract(Path("blocchi.bin"), Path("out.vtm"), error, fakes_.Set()), "cdef");
  EXPECT_EQ(error, "");
}

TEST_F(FileToTextTest, RecognisedContentsGoToTheirConverters) {
  struct Case {
    std::string bytes;
    std::string converter;
  };
  const std::string padding(1000, '\x01');
  const std::vector<Case> table = {
      {padding + "<HTML><body>ciao</body>", "html"},
      {"<!doctype html>\n<hTmL lang=it>", "none"},  // "<html>" must appear whole
      {"junk <Html> junk", "html"},
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3", "pdf"},
      {"xPDF anything", "pdf"},
      {"{\\rtf1\\ansi testo}", "document"},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest of it", "document"},
      {"{\\RTF1 upper case is not rtf}", "none"},
      {std::string(kExtractBlockSize, 'a') + "<html>", "none"},  // only the first block counts
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.converter + " " + c.bytes.substr(0, 40));
    fakes_.calls.clear();
    WriteFile(Path("documento.dat"), c.bytes);
    std::string error;
    const std::string out = Extract(Path("documento.dat"), Path("out.vtm"), error, fakes_.Set());
    EXPECT_EQ(error, "");
    if (c.converter == "none") {
      EXPECT_TRUE(fakes_.calls.empty());
    } else {
      ASSERT_EQ(fakes_.calls.size(), 1u);
      EXPECT_EQ(fakes_.calls[0].converter, c.converter);
      EXPECT_EQ(out, c.converter + " text");
      if (c.converter == "html") {
        EXPECT_FALSE(fakes_.calls[0].useWebBrowser);
        EXPECT_TRUE(fakes_.calls[0].titleLine);
      }
    }
  }
}

TEST_F(FileToTextTest, AFailedConverterFallsBackToTheReadableRuns) {
  WriteFile(Path("rotto.dat"), "%PDF-1.4\x01\x02 testo leggibile\x03");
  fakes_.failing = "pdf";
  std::string error;
  EXPECT_EQ(Extract(Path("rotto.dat"), Path("out.vtm"), error, fakes_.Set()), "%PDF-1.4 testo leggibile");
  EXPECT_EQ(error, "");
  EXPECT_EQ(fakes_.calls.size(), 1u);
}

TEST_F(FileToTextTest, AnHtmlPageWithAnotherExtensionIsStrippedOfItsTags) {
  // The real converters: the page is recognised and goes through the tag stripper.
  WriteFile(Path("pagina.dat"),
            "<html><head><title>Prova</title></head><body><p>Testo della pagina.</p></body></html>");
  std::string error;
  FileToText(Path("pagina.dat"), Path("out.vtm"), error, false);
  EXPECT_EQ(error, GetMessageText(2));
  const std::string out = Extract(Path("pagina.dat"), Path("out.vtm"), error, StandardConverters());
  EXPECT_EQ(error, "");
  EXPECT_NE(out.find("Testo della pagina."), std::string::npos) << out;
  EXPECT_EQ(out.find("<p>"), std::string::npos) << out;
}

TEST_F(FileToTextTest, GarbageComesOutAsReadableCharactersOnly) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(3 * kExtractBlockSize + 17, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(rng));
  bytes[1] = 'Q';  // not a recognised content
  WriteFile(Path("rumore.bin"), bytes);
  std::string error;
  const std::string out = Extract(Path("rumore.bin"), Path("out.vtm"), error, fakes_.Set());
  ASSERT_EQ(error, "");
  const std::string readable =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \\!\"\xA3$%&/()=?^,.;:-_\xF2\xE0\xF9\xE8\xEC+'*[]{}\r\n\t";
  EXPECT_EQ(out.find_first_not_of(readable), std::string::npos);
  EXPECT_GT(out.size(), 100u);
}

TEST_F(FileToTextTest, AnUnreadableSourceIsReported) {
  std::string error;
  ExtractReadableText(Path("manca.bin"), Path("out.vtm"), error, fakes_.Set());
  EXPECT_EQ(error, GetMessageText(9));
}

}  // namespace
}  // namespace orvane
