// OpfToText on Open eBook packages written here. No GUI application runs, so the spine's
// documents go through the tag stripper, without title line: a document's title stays
// in its text ("Primo" in uno.html).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/OpfConverter.h"
#include "common/MessageTable.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// Checks OpfToText on packages built from fixed files: a titled uno.html, due.htm, nota.txt and a
// picture. Package wraps given metadata and spine around kManifest. Convert writes libro.opf and
// converts it into out/libro.vtm, giving nullopt when no destination exists. Leftovers lists
// whatever else remains in out, so each test can demand that no partial or extra files stay
// behind. The tests cover the header lines, spine order, skipped and unreadable items, invalid
// packages, cancellation at each pump, UTF-8 names, hrefs that reach outside the package's folder,
// TextBetweenTags and random packages.
class OpfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-opf-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The destination has a folder of its own, so Leftovers sees only files the conversion leaves
    // beside it.
    std::filesystem::create_directory(dir / "out");
    // ConversionCancelled is shared program state and must start clear in each test.
    ConversionCancelled = false;
    Write("uno.html", "<html><head><title>Primo</title></head><body><p>Capitolo uno</p></body></html>");
    Write("due.htm", "<html><body>Capitolo <b>due</b></body></html>");
    Write("nota.txt", "Una nota");
    Write("figura.jpg", "\xFF\xD8\xFF\xE0 non un testo");
  }
  void TearDown() override {
    // CancelLeavesNoDocumentTextBehind installs a handler capturing locals of that test, so it
    // must not outlive it.
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
    std::filesystem::remove_all(dir);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Destination() const { return (dir / "out" / "libro.vtm").string(); }

  // Converts the package text; the destination's bytes, or nullopt when none was written.
  std::optional<std::string> Convert(const std::string& package) {
    Write("libro.opf", package);
    OpfToText((dir / "libro.opf").string(), Destination(), error);
    std::ifstream in(Destination(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Files left in the destination's folder besides the destination itself.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
      if (entry.path().string() != Destination()) names.push_back(entry.path().filename().string());
    return names;
  }

  std::filesystem::path dir;
  std::string error;
};

// Five items: two HTML documents with different media types, a plain text with a mixed-case media
// type, a picture, and one whose file does not exist. Some end "/>" after a blank and some without
// one.
const char* const kManifest =
    "<manifest>\n"
    "  <item id=\"c1\" href=\"uno.html\" media-type=\"text/x-oeb1-document\" />\n"
    "  <item id=\"c2\" href=\"due.htm\" media-type=\"text/html\"/>\n"
    "  <item id=\"n\" href=\"nota.txt\" media-type=\"Text/Plain\"/>\n"
    "  <item id=\"img\" href=\"figura.jpg\" media-type=\"image/jpeg\"/>\n"
    "  <item id=\"gone\" href=\"assente.html\" media-type=\"text/html\"/>\n"
    "</manifest>\n";

std::string Package(const std::string& metadata, const std::string& spine) {
  return "<?xml version=\"1.0\"?>\n<package unique-identifier=\"id\">\n<metadata><dc-metadata>\n" + metadata +
         "</dc-metadata></metadata>\n" + kManifest + "<spine>\n" + spine + "</spine>\n</package>\n";
}

TEST_F(OpfTest, HeaderThenTheSpinesDocumentsInOrder) {
  const std::string metadata =
      "<dc:Title>Il libro</dc:Title>\n"
      "<dc:Identifier id=\"id\">123</dc:Identifier>\n"
      "<dc:Creator opf:role=\"aut\" opf:file-as=\"Rossi, Mario\">Mario Rossi</dc:Creator>\n"
      "<dc:Publisher>Editore &amp; figli</dc:Publisher>\n"
      "<dc:Description>Una storia</dc:Description>\n";
  const std::string spine = "<itemref idref=\"c2\"/>\n<itemref idref=\"c1\" />\n";
  // The header lines come in the order title, author, publisher, description, each followed by an
  // empty line, and the identifier gives no line. Documents follow the spine, not the manifest,
  // and are joined by "\r\n".
  EXPECT_EQ(Convert(Package(metadata, spine)),
            "Titolo: Il libro\r\n\r\nAutore: Mario Rossi\r\n\r\nCasa Editrice: Editore & figli\r\n\r\n"
            "Descrizione: Una storia\r\n\r\nCapitolo due\r\nPrimo Capitolo uno");
  EXPECT_EQ(error, "");
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(OpfTest, TheAuthorIsTheCreatorElementsOwnText) {
  const std::string spine = "<itemref idref=\"c1\"/>";
  // Earlier elements with attributes must not leak into the author.
  EXPECT_EQ(Convert(Package("<dc:Identifier id=\"id\">123</dc:Identifier><dc:Creator>Anna Bianchi</dc:Creator>", spine)),
            "Autore: Anna Bianchi\r\n\r\nPrimo Capitolo uno");
  // A ">" inside an attribute value does not end the element's start tag.
  EXPECT_EQ(Convert(Package("<dc:creator opf:file-as=\"a > b\">Carlo Verdi</dc:creator>", spine)),
            "Autore: Carlo Verdi\r\n\r\nPrimo Capitolo uno");
  // "CreatorX" is not "Creator", and an empty Creator gives no author line.
  EXPECT_EQ(Convert(Package("<dc:CreatorX>no</dc:CreatorX><dc:Creator/>", spine)), "Primo Capitolo uno");
}

TEST_F(OpfTest, APackageWithoutPublisherHasNoPublisherLine) {
  // Missing metadata gives no line at all, and the plain text file is taken as it is.
  EXPECT_EQ(Convert(Package("<dc:Title>T</dc:Title><dc:Description>D</dc:Description>", "<itemref idref=\"n\"/>")),
            "Titolo: T\r\n\r\nDescrizione: D\r\n\r\nUna nota");
}

TEST_F(OpfTest, ADocumentListedTwiceIsConvertedTwice) {
  // Repeated itemrefs are not merged; each one adds its document again.
  EXPECT_EQ(Convert(Package("", "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c1\"/>")),
            "Primo Capitolo uno\r\nCapitolo due\r\nPrimo Capitolo uno");
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(OpfTest, PicturesMissingFilesAndUnknownItemsAreSkipped) {
  // A picture, a missing file and an idref with no item are all skipped without an error.
  EXPECT_EQ(Convert(Package("", "<itemref idref=\"img\"/><itemref idref=\"gone\"/><itemref idref=\"nessuno\"/>"
                                "<itemref idref=\"c2\"/>")),
            "Capitolo due");
  EXPECT_EQ(error, "");
}

// A chapter that is there but cannot be read fails the package with the message for a
// file that cannot be read: a text without it would say less than the book.
TEST_F(OpfTest, AChapterThatCannotBeReadIsReportedAndNothingIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> make;  // makes chiuso.html unreadable
  };
  std::vector<Case> cases = {
      {"a link that leads round in a loop", [&] { fs::create_symlink("chiuso.html", dir / "chiuso.html"); }},
  };
  // Only the link loop is tested as the superuser, since permissions would not stop the read.
  if (::geteuid() != 0) {  // the superuser reads whatever the permissions say
    cases.push_back({"a file without the right to read it", [&] {
                       Write("chiuso.html", "<p>Capitolo chiuso</p>");
                       fs::permissions(dir / "chiuso.html", fs::perms::none);
                     }});
    cases.push_back({"a folder that may not be entered", [&] {
                       fs::create_directory(dir / "chiusa");
                       std::ofstream(dir / "chiusa" / "chiuso.html") << "<p>Capitolo chiuso</p>";
                       fs::permissions(dir / "chiusa", fs::perms::none);
                       fs::create_symlink("chiusa/chiuso.html", dir / "chiuso.html");
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    // The first chapter reads fine, yet the whole package gives no destination.
    EXPECT_EQ(Convert("<package><metadata><dc:Title>T</dc:Title></metadata><manifest>"
                      "<item id=\"c1\" href=\"uno.html\" media-type=\"text/html\"/>"
                      "<item id=\"x\" href=\"chiuso.html\" media-type=\"text/html\"/></manifest>"
                      "<spine><itemref idref=\"c1\"/><itemref idref=\"x\"/></spine></package>"),
              std::nullopt);
    EXPECT_EQ(error, GetMessageText(7));
    EXPECT_TRUE(Leftovers().empty());
    // The folder must be enterable again before remove_all, so the next case starts from an empty
    // directory.
    if (fs::exists(dir / "chiusa")) fs::permissions(dir / "chiusa", fs::perms::owner_all);
    fs::remove(dir / "chiuso.html");
    fs::remove_all(dir / "chiusa");
  }
}

TEST_F(OpfTest, CommentedOutEntriesAreNotConverted) {
  // Elements inside comments count neither as metadata nor as spine entries.
  EXPECT_EQ(Convert(Package("<!-- <dc:Title>Vecchio</dc:Title> -->",
                            "<!-- <itemref idref=\"c1\"/> --><itemref idref=\"c2\"/>")),
            "Capitolo due");
}

TEST_F(OpfTest, InvalidPackagesAreReportedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::string package;
    int message;
  };
  // An empty or blank package gives message 64, no manifest gives 65 and no spine gives 66. A
  // manifest that appears only in a comment counts as missing.
  const std::vector<Case> cases = {
      {"empty", "", 64},
      {"only line ends", "\r\n\n\r\n", 64},
      {"no manifest", "<package><spine><itemref idref=\"c1\"/></spine></package>", 65},
      {"no spine", "<package><manifest></manifest></package>", 66},
      {"manifest only in a comment", "<!-- <manifest> --><spine></spine>", 65},
  };
  for (const Case& c : cases) {
    // An old destination is written first, so nullopt shows that a failed package also removes it.
    std::ofstream(Destination()) << "vecchio";
    EXPECT_EQ(Convert(c.package), std::nullopt) << c.name;
    EXPECT_EQ(error, GetMessageText(c.message)) << c.name;
  }
}

TEST_F(OpfTest, AMissingPackageIsAFileError) {
  OpfToText((dir / "assente.opf").string(), Destination(), error);
  // The same pair of messages, each ending in "\r", as for a missing HTML source.
  EXPECT_EQ(error, GetMessageText(62) + "\r" + GetMessageText(63) + "\r");
}

TEST_F(OpfTest, CancelLeavesNoDocumentTextBehind) {
  const std::string package = Package("<dc:Title>T</dc:Title>", "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"n\"/>");
  // Cancel at every pump in turn, until a conversion runs to its end.
  for (int cancelAt = 1;; ++cancelAt) {
    int pumps = 0;
    platform::SetPumpHandler([&] {
      if (++pumps == cancelAt) ConversionCancelled = true;
    });
    ConversionCancelled = false;
    Convert(package);
    // A cancel is not an error, and Leftovers shows that no document's converted text stays in
    // out.
    EXPECT_EQ(error, "") << cancelAt;
    EXPECT_TRUE(Leftovers().empty()) << cancelAt;
    if (!ConversionCancelled) break;
    ASSERT_LT(cancelAt, 100);
  }
}

TEST_F(OpfTest, AUtf8PackageGivesTheProgramsCodePageAndFindsUtf8FileNames) {
  // The package declares UTF-8: its title and author come out in the program's code page, yet the
  // UTF-8 href still finds the UTF-8 file name.
  Write("capitolo-citt\xC3\xA0.html", "<p>Citt\xC3\xA0 eterna</p>");
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package><metadata>\n"
      "<dc:Title>Citt\xC3\xA0 e dintorni</dc:Title><dc:Creator>Niccol\xC3\xB2 &amp; Lucia</dc:Creator>\n"
      "</metadata>\n<manifest><item id=\"c\" href=\"capitolo-citt\xC3\xA0.html\" media-type=\"text/html\"/></manifest>\n"
      "<spine><itemref idref=\"c\"/></spine></package>\n";
  EXPECT_EQ(Convert(package), "Titolo: Citt\xE0 e dintorni\r\n\r\nAutore: Niccol\xF2 & Lucia\r\n\r\nCitt\xE0 eterna");
  EXPECT_EQ(error, "");
  // The same package in code page 1252 keeps its bytes.
  Write("capitolo-citt\xE0.html", "<p>Citt\xE0 eterna</p>");
  EXPECT_EQ(Convert("<package><metadata><dc:Title>Citt\xE0</dc:Title></metadata><manifest>"
                    "<item id=\"c\" href=\"capitolo-citt\xE0.html\" media-type=\"text/html\"/></manifest>"
                    "<spine><itemref idref=\"c\"/></spine></package>"),
            "Titolo: Citt\xE0\r\n\r\nCitt\xE0 eterna");
}

TEST_F(OpfTest, OnlyDocumentsInsideThePackagesFolderAreRead) {
  // The package lives in its own folder; beside that folder lies a file it must not reach.
  namespace fs = std::filesystem;
  // segreto.txt lies in dir, outside book. Links lead out to that file and to dir, inside to
  // uno.html, and from testi/su back to book.
  const fs::path book = dir / "libro";
  fs::create_directories(book / "testi");
  Write("segreto.txt", "SEGRETO");
  std::ofstream(book / "uno.html", std::ios::binary) << "<p>Capitolo uno</p>";
  fs::create_symlink(dir / "segreto.txt", book / "collegamento-fuori.txt");
  fs::create_symlink(dir, book / "cartella-fuori");
  fs::create_symlink("uno.html", book / "collegamento-dentro.html");
  fs::create_symlink(book, book / "testi" / "su");

  struct Case {
    std::string href;
    bool read;
  };
  // The refused hrefs reach dir in every way: "..", absolute paths, and links.
  // "testi/su/../segreto.txt" looks like testi/segreto.txt, but through su it resolves to book/..
  // and so to dir/segreto.txt. The accepted hrefs resolve to book/uno.html, even through a link or
  // after "..".
  const std::vector<Case> cases = {
      {"../segreto.txt", false},
      {"testi/../../segreto.txt", false},
      {(dir / "segreto.txt").string(), false},
      {"/proc/self/environ", false},
      {"../../../../../../../../../../etc/passwd", false},
      {"collegamento-fuori.txt", false},
      {"cartella-fuori/segreto.txt", false},
      {"testi/su/../segreto.txt", false},
      {"uno.html", true},
      {"./testi/../uno.html", true},
      {"collegamento-dentro.html", true},
      {"testi/su/uno.html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    std::ofstream(book / "libro.opf", std::ios::binary)
        << "<package><manifest><item id=\"x\" href=\"" << c.href
        << "\" media-type=\"text/plain\"/></manifest><spine><itemref idref=\"x\"/></spine></package>";
    OpfToText((book / "libro.opf").string(), Destination(), error);
    std::ifstream in(Destination(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A refused href is not an error; it only gives no text.
    EXPECT_EQ(error, "");
    EXPECT_EQ(text, c.read ? "Capitolo uno" : "");
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(OpfTest, TextBetweenTags) {
  struct Case {
    std::string text, start, end, between;
  };
  const std::vector<Case> cases = {
      {"a<dc:TITLE>Titolo</dc:title>b", "<dc:Title>", "</dc:Title>", "Titolo"},
      {"</x>prima<x>dentro</x>", "<x>", "</x>", "dentro"},
      {"<x></x>poi</x>", "<x>", "</x>", ""},
      {"<x>senza fine", "<x>", "</x>", ""},
      {"senza inizio</x>", "<x>", "</x>", ""},
      {"href=\"a.html\" id=\"b\"", "href=\"", "\"", "a.html"},
  };
  // The start tag is matched without regard to case, and the end tag is searched only after it. If
  // either tag is missing the answer is "", and the first end tag after the start wins.
  for (const Case& c : cases) EXPECT_EQ(TextBetweenTags(c.text, c.start, c.end), c.between) << c.text;
}

TEST_F(OpfTest, MangledPackagesGiveAnAnswerAndLeaveNothingBehind) {
  const std::vector<std::string> pieces = {
      "<manifest>", "</manifest>", "<spine>", "</spine>", "<itemref", "idref=\"", "\"", "/>", "c1", "c2",
      "<item id=\"c1\" href=\"uno.html\" media-type=\"text/html\"/>", "id=\"", "href=\"", "media-type=\"",
      "<!--", "-->", "<dc:Creator", ">", "</dc:Creator>", "<dc:Title>", "</dc:Title>", "&amp;", " ", "\n"};
  std::mt19937 random(11);
  // A fixed seed gives the same 300 packages each run. A package may fail only with messages 64,
  // 65 or 66, and must never leave files behind.
  for (int round = 0; round < 300; ++round) {
    std::string package;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) package += pieces[random() % pieces.size()];
    Convert(package);
    EXPECT_TRUE(error.empty() || error == GetMessageText(64) || error == GetMessageText(65) ||
                error == GetMessageText(66))
        << error;
    EXPECT_TRUE(Leftovers().empty());
  }
}

}  // namespace
}  // namespace orvane
