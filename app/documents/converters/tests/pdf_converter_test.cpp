// PdfToText through the real helper program and libOrvane1.so of the program folder
// (build them first: they and this test land in the same bin folder).
#include <dlfcn.h>
#include <stdlib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/PdfConverter.h"
#include "app/documents/converters/tests/support/SmallDisk.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using Page = std::vector<std::string>;  // code page 1252 lines, one Tj each

// A PDF file of the objects, object i + 1 being objects[i], with its cross-reference
// table; object 1 is the catalog.
std::string PdfOf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A minimal PDF: Helvetica with WinAnsiEncoding, one content stream per page.
std::string MakePdf(const std::vector<Page>& pages) {
  std::vector<std::string> objects;  // object i + 1
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string content = "BT /F1 12 Tf 72 720 Td\n";
    for (std::size_t l = 0; l < pages[i].size(); ++l) {
      if (l) content += "0 -20 Td\n";
      content += "(";
      for (char c : pages[i][l]) {
        if (c == '(' || c == ')' || c == '\\') content += '\\';
        content += c;
      }
      content += ") Tj\n";
    }
    content += "ET\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
                      "<< /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  return PdfOf(objects);
}

// zlib's deflate of the bytes that more() hands out until it answers false.
template <typename More>
std::string Deflate(More more) {
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::string out, chunk(1 << 16, '\0');
  std::string_view input;
  bool last = false;
  for (;;) {
    if (z.avail_in == 0 && !last) {
      last = !more(input);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
      z.avail_in = static_cast<uInt>(input.size());
    }
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate");
  }
  deflateEnd(&z);
  return out;
}

// A one-page PDF whose content stream is megabytes of zero bytes deflated twice: a few
// kilobytes on disk that the converter must inflate to the full size and read through.
std::string MakeBombPdf(int megabytes) {
  static const std::string zeros(1 << 20, '\0');
  int left = megabytes;
  const std::string once = Deflate([&](std::string_view& in) {
    in = left-- > 0 ? std::string_view(zeros) : std::string_view();
    return left > 0;
  });
  bool given = false;
  const std::string twice = Deflate([&](std::string_view& in) {
    in = given ? std::string_view() : std::string_view(once);
    given = true;
    return false;
  });
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(twice.size()) + " /Filter [/FlateDecode /FlateDecode] >>\nstream\n" + twice +
          "\nendstream",
  };
  return PdfOf(objects);
}

// Page k of a test document: a sentence broken over two lines, and a title line.
std::vector<Page> Document(int pageCount) {
  std::vector<Page> pages;
  for (int k = 1; k <= pageCount; ++k) {
    pages.push_back({"Pagina " + std::to_string(k), "Perch\xE9 la citt\xE0 della pagina " + std::to_string(k),
                     "\xE8 cos\xEC bella."});
  }
  return pages;
}

// What the destination holds for Document(pageCount): the title line ends without a full
// stop and so is joined to the sentence after it.
std::string Joined(int pageCount) {
  std::string text;
  for (int k = 1; k <= pageCount; ++k) {
    text += "Pagina " + std::to_string(k) + " Perch\xE9 la citt\xE0 della pagina " + std::to_string(k) +
            " \xE8 cos\xEC bella.\r\n";
  }
  return text;
}

std::string ReadConverted(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteSource(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

class PdfToTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-pdf-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern + "/";
    savedExeFolder = ExeFolder;
    ExeFolder = platform::ExeFolderPath();
    ASSERT_TRUE(platform::FileExists(ExeFolder + "libOrvane1.so"))
        << "libOrvane1.so must be built into " << ExeFolder << " before this test runs";
    // The library reads an optional xpdfrc from HOME; keep the user's out of the test.
    if (const char* home = getenv("HOME")) savedHome = home;
    setenv("HOME", folder.c_str(), 1);
  }
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
    ExeFolder = savedExeFolder;
    if (savedHome) {
      setenv("HOME", savedHome->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string Pdf(const std::string& name, int pageCount) {
    WriteSource(folder + name, MakePdf(Document(pageCount)));
    return folder + name;
  }

  std::string folder;
  std::string savedExeFolder;
  std::optional<std::string> savedHome;
};

const std::string kUnreadable = GetMessageText(6) + " " + GetMessageText(7);

TEST_F(PdfToTextTest, ConvertsEveryPageOfDocumentsOneAfterTheOther) {
  const std::string one = folder + "uno.vtm", three = folder + "tre.vtm", five = folder + "cinque.vtm";
  std::string error = "x";
  PdfToText(Pdf("uno.pdf", 1), one, error);
  EXPECT_EQ(error, "");
  PdfToText(Pdf("cinque.pdf", 5), five, error);
  EXPECT_EQ(error, "");
  PdfToText(Pdf("tre.pdf", 3), three, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadConverted(one), Joined(1));
  EXPECT_EQ(ReadConverted(five), Joined(5));
  EXPECT_EQ(ReadConverted(three), Joined(3));
  EXPECT_FALSE(platform::FileExists(three + "_"));
}

TEST_F(PdfToTextTest, TheLibraryIsFreedAfterEachConversion) {
  const std::string libraryPath = platform::LibraryPathFor(ExeFolder, "Orvane1.dll");
  std::string error;
  PdfToText(Pdf("uno.pdf", 1), folder + "a.vtm", error);
  ASSERT_EQ(error, "");
  void* stillLoaded = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (stillLoaded) dlclose(stillLoaded);
  EXPECT_EQ(stillLoaded, nullptr);
}

TEST_F(PdfToTextTest, AnExistingDestinationIsReplaced) {
  const std::string destination = folder + "a.vtm";
  WriteSource(destination, "testo vecchio.\r\n");
  std::string error;
  PdfToText(Pdf("due.pdf", 2), destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadConverted(destination), Joined(2));
}

TEST_F(PdfToTextTest, ALeftoverIntermediateFileIsDeletedBeforeTheCall) {
  const std::string destination = folder + "a.vtm";
  WriteSource(destination + "_", "Testo rimasto da prima.\r\n");
  WriteSource(folder + "rotto.pdf", "%PDF-1.4 rotto");
  std::string error;
  PdfToText(folder + "rotto.pdf", destination, error);
  EXPECT_EQ(error, kUnreadable);
  EXPECT_FALSE(platform::FileExists(destination));
  EXPECT_FALSE(platform::FileExists(destination + "_"));
}

TEST_F(PdfToTextTest, APdfWithoutTextGivesNoErrorAndNoDestination) {
  WriteSource(folder + "vuoto.pdf", MakePdf({Page{}}));
  const std::string destination = folder + "a.vtm";
  std::string error = "x";
  PdfToText(folder + "vuoto.pdf", destination, error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(platform::FileExists(destination));
  EXPECT_FALSE(platform::FileExists(destination + "_"));
}

// The path of a shared library that is loaded in this process but has no f0.
std::string LibraryWithoutF0() {
  Dl_info info{};
  double (*cosine)(double) = &::cos;
  if (!dladdr(reinterpret_cast<void*>(cosine), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST_F(PdfToTextTest, MessagesForWhatCannotBeConverted) {
  WriteSource(folder + "vuoto.pdf", "");
  WriteSource(folder + "rotto.pdf", MakePdf(Document(2)).substr(0, 40));
  const std::string noLibrary = folder + "senza/";
  const std::string badLibrary = folder + "guasta/";
  const std::string noEntry = folder + "senza-f0/";
  for (const auto& f : {noLibrary, badLibrary, noEntry}) std::filesystem::create_directory(f);
  WriteSource(badLibrary + "libOrvane1.so", "non una libreria");
  const std::string other = LibraryWithoutF0();
  ASSERT_FALSE(other.empty());
  std::filesystem::copy_file(other, noEntry + "libOrvane1.so");

  struct Case {
    const char* name;
    std::string exeFolder;  // empty: the real program folder
    std::string source;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"library missing", noLibrary, Pdf("a.pdf", 1), GetMessageText(70)},
      {"library not loadable", badLibrary, Pdf("a.pdf", 1), GetMessageText(70)},
      {"library without f0", noEntry, Pdf("a.pdf", 1), GetMessageText(70)},
      {"missing document", "", folder + "manca.pdf", kUnreadable},
      {"empty document", "", folder + "vuoto.pdf", kUnreadable},
      {"damaged document", "", folder + "rotto.pdf", kUnreadable},
  };
  const std::string programFolder = ExeFolder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExeFolder = c.exeFolder.empty() ? programFolder : c.exeFolder;
    const std::string destination = folder + "out.vtm";
    WriteSource(destination, "");  // as the dispatcher hands it over
    std::string error;
    PdfToText(c.source, destination, error);
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(platform::FileExists(destination + "_"));
  }
  EXPECT_EQ(GetMessageText(70), "Impossibile aprire la libreria Orvane1.dll");
}

// Only f0's answer 0 is a conversion, whatever it left in its text file.
TEST_F(PdfToTextTest, AFailingConverterIsAFailureEvenWhenItWroteText) {
  ExeFolder = FAILING_ORVANE1_DIR;
  const std::string destination = folder + "a.vtm";
  std::string error;
  PdfToText(Pdf("uno.pdf", 1), destination, error);
  EXPECT_EQ(error, kUnreadable);
  EXPECT_FALSE(platform::FileExists(destination));
  EXPECT_FALSE(platform::FileExists(destination + "_"));
}

// A disk that fills up while the raw text is joined into the destination: the user is
// told that the disk is full.
TEST_F(PdfToTextTest, AFullDiskIsToldAsSuch) {
  testing::SmallDisk disk(folder + "small");
  if (!disk.Ready()) GTEST_SKIP() << "no file system of its own can be mounted here";
  // About 60 bytes of text a page: the raw text fits on the disk, but not together with
  // the joined text.
  const std::string destination = folder + "small/a.vtm";
  std::string error;
  PdfToText(Pdf("grande.pdf", 700), destination, error);
  EXPECT_EQ(error, kDiskFullText);
  EXPECT_FALSE(platform::FileExists(destination));
  EXPECT_FALSE(platform::FileExists(destination + "_"));
}

// 256 MB of zeros in a few kilobytes: the converter is busy with it for seconds.
constexpr int kBombMegabytes = 256;

// The converting dialog keeps being served while the converter works, and its cancel
// button ends the conversion at once.
TEST_F(PdfToTextTest, CancellingEndsABombAtOnce) {
  WriteSource(folder + "bomba.pdf", MakeBombPdf(kBombMegabytes));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> cancelledAt;
  int pumps = 0;
  // Cancelled from the tenth pump on, once 300 ms have passed: a converter that stops
  // serving events is never cancelled and runs through the whole bomb. Counting pumps
  // within a fixed time instead would fail on a loaded machine.
  platform::SetPumpHandler([&] {
    ++pumps;
    if (!cancelledAt && pumps >= 10 && Clock::now() - start > std::chrono::milliseconds(300)) {
      ConversionCancelled = true;
      cancelledAt = Clock::now();
    }
  });
  const std::string destination = folder + "a.vtm";
  std::string error = "x";
  PdfToText(folder + "bomba.pdf", destination, error);
  const Clock::time_point end = Clock::now();
  ASSERT_TRUE(cancelledAt) << "the conversion ended, or served no events, before it could be cancelled";
  EXPECT_LT(end - *cancelledAt, std::chrono::seconds(1));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(platform::FileExists(destination));
  EXPECT_FALSE(platform::FileExists(destination + "_"));
}

// Past its time or its output bound a conversion fails as an unreadable document does;
// within them the same document converts.
TEST_F(PdfToTextTest, AConversionStopsAtItsBounds) {
  WriteSource(folder + "bomba.pdf", MakeBombPdf(kBombMegabytes));
  const std::string many = Pdf("cento.pdf", 100);  // some 6 KB of raw text
  struct Case {
    const char* name;
    std::string source;
    PdfConversionLimits limits;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"bomb past the time", folder + "bomba.pdf", {500, std::int64_t{1} << 20}, kUnreadable},
      {"text past the size", many, {60000, 2048}, kUnreadable},
      {"text within both", many, {60000, std::int64_t{1} << 20}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string destination = folder + "a.vtm";
    const auto start = std::chrono::steady_clock::now();
    std::string error = "x";
    PdfToText(c.source, destination, error, c.limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.limits.timeoutMs + 5000));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(platform::FileExists(destination), c.error.empty());
    if (c.error.empty()) {
      EXPECT_EQ(ReadConverted(destination), Joined(100));
    }
    EXPECT_FALSE(platform::FileExists(destination + "_"));
  }
}

TEST_F(PdfToTextTest, NonAsciiNames) {
  const std::string source = Pdf("perch\xC3\xA9.pdf", 2);
  const std::string destination = folder + "citt\xC3\xA0.vtm";
  std::string error;
  PdfToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadConverted(destination), Joined(2));
}

}  // namespace
}  // namespace orvane
