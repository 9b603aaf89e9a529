// f0 of libOrvane1.so, loaded by path as the program loads it.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Orvane1Test.h"

namespace orvane::pdftotext::test {
namespace {

// The three pages of italiano-tre-pagine.pdf in Latin-1: one line per Tj, CR LF after
// each, nothing between pages. The euro sign has no Latin-1 code and is dropped; the
// typographic apostrophe comes out as a plain one.
const std::string kItalianLatin1 =
    "Capitolo primo\r\n"
    "Perch\xE9 la citt\xE0 \xE8 cos\xEC bella?\r\n"
    "Niccol\xF2 and\xF2 pi\xF9 lontano.\r\n"
    "Capitolo secondo\r\n"
    "L'universit\xE0 costa 10 al giorno.\r\n"
    "Parentesi (tonde) e barra \\ inversa.\r\n"
    "Capitolo terzo\r\n"
    "\xC0ncora: \xABvirgolette\xBB e perci\xF2 \xC8 finito.\r\n";

// Members are built in declaration order and torn down in reverse. HOME is already private when
// the library is loaded, and the library is unloaded before HOME is restored.
class F0Test : public ::testing::Test {
 protected:
  // Stopping here keeps every test from calling through a null f0.
  void SetUp() override { ASSERT_TRUE(library.Loaded()) << dlerror(); }

  PrivateHome home;  // no xpdfrc of the machine's user
  TempFolder folder;
  Orvane1 library;
};

// One row of ResultTable: the call's arguments, its expected answer and the text expected
// afterwards.
struct ResultCase {
  const char* name;
  std::string pdf;          // fixture or file made by the case
  std::string textName;     // relative to the test folder
  std::int32_t check1;
  std::int32_t check2;
  std::int32_t expected;
  const std::string* expectedText;  // null: no text file may exist afterwards
};

TEST_F(F0Test, ResultTable) {
  // A zero-byte file and a PDF cut off inside its first object, both written for this run.
  WriteFile(folder / "vuoto.pdf", "");
  WriteFile(folder / "danneggiato.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Cat");
  // A folder given where a text file is asked for; after the loop it must still be a folder.
  std::filesystem::create_directory(folder / "cartella");
  // The page without text must give a text file of zero bytes, not no file.
  const std::string empty;
  const std::vector<ResultCase> cases = {
      {"three Italian pages", Fixture("italiano-tre-pagine.pdf"), "a.txt", kCallerCheck1,
       kCallerCheck2, kConverted, &kItalianLatin1},
      {"empty user password is read", Fixture("password-proprietario.pdf"), "b.txt",
       kCallerCheck1, kCallerCheck2, kConverted, &kItalianLatin1},
      {"page without text", Fixture("senza-testo.pdf"), "c.txt", kCallerCheck1, kCallerCheck2,
       kConverted, &empty},
      {"missing PDF", folder / "manca.pdf", "d.txt", kCallerCheck1, kCallerCheck2, kNotOpened,
       nullptr},
      {"user password", Fixture("password-utente.pdf"), "e.txt", kCallerCheck1, kCallerCheck2,
       kNotOpened, nullptr},
      {"damaged", folder / "danneggiato.pdf", "f.txt", kCallerCheck1, kCallerCheck2, kNotOpened,
       nullptr},
      {"empty file", folder / "vuoto.pdf", "g.txt", kCallerCheck1, kCallerCheck2, kNotOpened,
       nullptr},
      {"folder instead of a PDF", folder.Path(), "n.txt", kCallerCheck1, kCallerCheck2,
       kNotOpened, nullptr},
      {"folder instead of a text file", Fixture("italiano-tre-pagine.pdf"), "cartella",
       kCallerCheck1, kCallerCheck2, kNotCreated, nullptr},
      {"missing output folder", Fixture("italiano-tre-pagine.pdf"), "manca/h.txt",
       kCallerCheck1, kCallerCheck2, kNotCreated, nullptr},
      {"missing PDF and output folder", folder / "manca.pdf", "manca/i.txt", kCallerCheck1,
       kCallerCheck2, kNotOpened, nullptr},
      {"swapped check values", Fixture("italiano-tre-pagine.pdf"), "j.txt", kCallerCheck2,
       kCallerCheck1, kRefused, nullptr},
      {"equal check values", Fixture("italiano-tre-pagine.pdf"), "k.txt", kCallerCheck1,
       kCallerCheck1, kRefused, nullptr},
      {"wrong first check value", Fixture("italiano-tre-pagine.pdf"), "l.txt", kCallerCheck1 - 1,
       kCallerCheck2, kRefused, nullptr},
      {"wrong second check value", Fixture("italiano-tre-pagine.pdf"), "m.txt", kCallerCheck1,
       kCallerCheck2 + 1, kRefused, nullptr},
  };
  // All cases share one folder but each names its own text file, so a file left by one case cannot
  // satisfy another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = folder / c.textName;
    EXPECT_EQ(library.f0()(c.check1, c.pdf.c_str(), c.check2, text.c_str()), c.expected);
    if (c.expectedText) {
      ASSERT_TRUE(Exists(text));
      EXPECT_EQ(ReadFile(text), *c.expectedText);
    } else {
      std::error_code ec;
      // is_regular_file is false both for a missing path and for the folder, so the folder case
      // passes as long as no regular file replaced it.
      EXPECT_FALSE(std::filesystem::is_regular_file(text, ec));
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "cartella"));
}

TEST_F(F0Test, NullPathsAreRefused) {
  const std::string pdf = Fixture("italiano-tre-pagine.pdf");
  const std::string text = folder / "a.txt";
  // Either null path is refused, and the text file is never created.
  EXPECT_EQ(library.f0()(kCallerCheck1, nullptr, kCallerCheck2, text.c_str()), kRefused);
  EXPECT_EQ(library.f0()(kCallerCheck1, pdf.c_str(), kCallerCheck2, nullptr), kRefused);
  EXPECT_FALSE(Exists(text));
}

TEST_F(F0Test, AnExistingTextFileIsReplaced) {
  const std::string text = folder / "a.txt";
  // The old content is longer than the converted text, so any bytes kept from it would show in the
  // comparison.
  WriteFile(text, std::string(5000, 'x'));
  ASSERT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), text), kConverted);
  EXPECT_EQ(ReadFile(text), kItalianLatin1);
}

// Every call converts its whole document, whatever the call before it converted.
TEST_F(F0Test, ConversionsInOneLoadAreEachComplete) {
  const std::string one = folder / "uno.txt";
  const std::string three = folder / "tre.txt";
  const std::string again = folder / "ancora.txt";
  // The one-page document converted again after the three-page one must give the same bytes as the
  // first time.
  ASSERT_EQ(library.Convert(Fixture("pagina-singola.pdf"), one), kConverted);
  ASSERT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), three), kConverted);
  ASSERT_EQ(library.Convert(Fixture("pagina-singola.pdf"), again), kConverted);
  EXPECT_EQ(ReadFile(one), "Una pagina sola.\r\n");
  EXPECT_EQ(ReadFile(three), kItalianLatin1);
  EXPECT_EQ(ReadFile(again), "Una pagina sola.\r\n");
}

TEST_F(F0Test, FailedCallsDoNotSpoilTheNext) {
  const std::string text = folder / "a.txt";
  // A document that will not open and an output folder that does not exist come first; the third
  // call must still write the whole text.
  EXPECT_EQ(library.Convert(Fixture("password-utente.pdf"), text), kNotOpened);
  EXPECT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), folder / "no/a.txt"), kNotCreated);
  ASSERT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), text), kConverted);
  EXPECT_EQ(ReadFile(text), kItalianLatin1);
}

// A file name that looks like an option is still a file name.
TEST_F(F0Test, PathsAreNeverOptions) {
  // Names beginning with a dash, passed as the PDF and text paths.
  const std::string dashed = folder / "-l";
  WriteFile(dashed, ReadFile(Fixture("italiano-tre-pagine.pdf")));
  const std::string text = folder / "-f";
  ASSERT_EQ(library.Convert(dashed, text), kConverted);
  EXPECT_EQ(ReadFile(text), kItalianLatin1);
}

TEST_F(F0Test, NonAsciiFileNames) {
  // Both names hold non-ASCII UTF-8 bytes.
  const std::string pdf = folder / "perch\xC3\xA9 citt\xC3\xA0.pdf";
  WriteFile(pdf, ReadFile(Fixture("italiano-tre-pagine.pdf")));
  const std::string text = folder / "testo \xC3\xA8.txt";
  ASSERT_EQ(library.Convert(pdf, text), kConverted);
  EXPECT_EQ(ReadFile(text), kItalianLatin1);
}

TEST_F(F0Test, XpdfrcInHomeSetsEncodingAndLineEnd) {
  // The xpdfrc goes into the private HOME, the first candidate looked at; its comment line must be
  // skipped.
  WriteFile(home.Folder() / "xpdfrc", "# a comment\ntextEncoding UTF-8\ntextEOL unix\n");
  const std::string text = folder / "a.txt";
  ASSERT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), text), kConverted);
  const std::string utf8 = ReadFile(text);
  EXPECT_NE(utf8.find("Capitolo primo\nPerch\xC3\xA9 la citt\xC3\xA0"), std::string::npos);
  EXPECT_NE(utf8.find("costa 10\xE2\x82\xAC al giorno.\n"), std::string::npos);
  // No CR anywhere shows unix line ends on every line, and no form feed shows that pages are not
  // separated.
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  EXPECT_EQ(utf8.find('\f'), std::string::npos);
}

TEST_F(F0Test, XpdfrcWithUnknownEncodingRefuses) {
  WriteFile(home.Folder() / "xpdfrc", "textEncoding Klingon\n");
  const std::string text = folder / "a.txt";
  // The call is refused for an encoding the extractor does not know, and no text file is left.
  EXPECT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), text), kRefused);
  EXPECT_FALSE(Exists(text));
}

TEST_F(F0Test, WithoutHomeTheCurrentFolderXpdfrcIsRead) {
  // Without HOME the first candidate is the bare name xpdfrc, found in the current folder;
  // PrivateHome puts HOME back when the test ends.
  unsetenv("HOME");
  WriteFile(folder / "xpdfrc", "textEOL mac\n");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  const std::string text = folder / "a.txt";
  const auto result = library.Convert(Fixture("pagina-singola.pdf"), text);
  // The old current folder is restored before any assertion can end the test, so the process is
  // not left in a folder that is about to be removed.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_EQ(result, kConverted);
  // mac line ends: a single CR after the one line.
  EXPECT_EQ(ReadFile(text), "Una pagina sola.\r");
}

// A text that cannot be written whole is reported and not left behind as if it were.
TEST_F(F0Test, WriteFailureGivesTwoAndLeavesNoPartialText) {
  const std::string pdf = Fixture("italiano-tre-pagine.pdf");
  const std::string text = folder / "a.txt";
  // In a child whose files may not grow past 64 bytes: the text is longer.
  auto convertWithSmallFileLimit = [&] {
    // With SIGXFSZ ignored, a write past the limit fails instead of ending the child with that
    // signal.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code carries f0's answer to the parent; _exit ends the child without running the
    // process's exit handlers.
    _exit(library.Convert(pdf, text));
  };
  EXPECT_EXIT(convertWithSmallFileLimit(), ::testing::ExitedWithCode(kNotCreated), "");
  // Checked in the parent after the child ended: no partial text was left.
  EXPECT_FALSE(Exists(text));
}

TEST_F(F0Test, TheTextIsNeverWrittenThroughALink) {
  const std::string victim = folder / "victim";
  const std::string text = folder / "a.txt";
  WriteFile(victim, "keep");
  // The text path is made a symbolic link to another file before the call.
  ASSERT_EQ(symlink(victim.c_str(), text.c_str()), 0);
  EXPECT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), text), kNotCreated);
  // The linked file keeps its content and the link itself stays in place.
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(text));
}

TEST_F(F0Test, WriteFailureOnADeviceLeavesTheDevice) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full fails every write for lack of space; the device must still exist afterwards.
  EXPECT_EQ(library.Convert(Fixture("italiano-tre-pagine.pdf"), "/dev/full"), kNotCreated);
  EXPECT_TRUE(Exists("/dev/full"));
}

// Damaged documents of every shape answer 0 or 1, never crash, and a refusal leaves no
// text file.
TEST_F(F0Test, DamagedDocumentsAreAnsweredNotCrashedOn) {
  const std::string good = ReadFile(Fixture("italiano-tre-pagine.pdf"));
  std::vector<std::string> variants;
  // Prefixes of the good file at every 37th length, starting with the empty one.
  for (std::size_t cut = 0; cut < good.size(); cut += 37) variants.push_back(good.substr(0, cut));
  std::uint32_t seed = 12345;
  for (int i = 0; i < 60; ++i) {
    std::string v = good;
    for (int k = 0; k < 8; ++k) {
      // A linear congruential step from a fixed seed, so the variants are the same on every run.
      seed = seed * 1664525u + 1013904223u;
      // Each of the 60 copies gets 8 bytes overwritten: the position comes from the middle bits of
      // the seed and the new byte from its top 8 bits.
      v[(seed >> 8) % v.size()] = static_cast<char>(seed >> 24);
    }
    variants.push_back(std::move(v));
  }
  const std::string pdf = folder / "x.pdf";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    WriteFile(pdf, variants[i]);
    const std::string text = folder / ("x" + std::to_string(i) + ".txt");
    const auto result = library.Convert(pdf, text);
    ASSERT_TRUE(result == kConverted || result == kNotOpened) << result;
    // A text file exists exactly when the answer was kConverted.
    EXPECT_EQ(Exists(text), result == kConverted);
  }
}

}  // namespace
}  // namespace orvane::pdftotext::test
