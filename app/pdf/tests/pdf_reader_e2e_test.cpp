// The built program opens a generated three-page PDF named on its command line, reads it
// aloud from start-up (espeak-ng without sound) and reports every word it marks: each mark
// must lie over that word's glyphs as poppler's pdftotext boxes them, scaled to the
// picture, and the reading must go on through the pages and end after the last.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/pdf/tests/support/reading_documents.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kReadWaitMs = 120000;
constexpr double kPageWidth = 400, kPageHeight = 300;  // points, as the document makes them
constexpr int kTolerance = 3;                          // pixels

struct Box {
  double left, top, right, bottom;
};

struct Word {
  int page;
  std::string text;
  Box box;
};

// Letters and digits only: pdftotext keeps a word's trailing full stop, the reader not.
std::string Bare(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// pdftotext's word boxes of one page, in points from the top left.
std::vector<Word> PopplerWords(const fs::path& pdf, int page) {
  QProcess tool;
  tool.start("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page),
                           QString::fromStdString(pdf.string()), "-"});
  std::vector<Word> words;
  if (!tool.waitForFinished(30000)) return words;
  const QString html = QString::fromUtf8(tool.readAllStandardOutput());
  const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (const QRegularExpressionMatch& m : word.globalMatch(html))
    words.push_back({page, m.captured(5).toStdString(),
                     {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()}});
  return words;
}

class PdfReaderE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "pdf_reader_e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pdf_reader_e2e_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* sub : {"tmp", "registry", "home", "runtime"}) fs::create_directories(root_ / sub);
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(PdfReaderE2eTest, EachSpokenWordIsMarkedOverItsGlyphsAndTheReadingFollowsThePages) {
  const std::string program = platform::ExeFolderPath() + "orvane";
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path pdf = root_ / "tre pagine.pdf";
  {
    const std::string bytes = readingdocs::MakeDocument({{}, {}, {}});
    std::ofstream(pdf, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ORVANE_SPEECH_AUDIO", "none");
  env.insert("ORVANE_REPORT_READING", "1");
  env.insert("ORVANE_READ_PDF_AT_START", "1");
  env.insert("ORVANE_REGISTRY_DIR", QString::fromStdString((root_ / "registry").string()));
  env.insert("TMPDIR", QString::fromStdString((root_ / "tmp").string()));
  env.insert("HOME", QString::fromStdString((root_ / "home").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "home").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "runtime").string()));
  QProcess orvane;
  orvane.setProcessEnvironment(env);
  orvane.start(QString::fromStdString(program), {QString::fromStdString(pdf.string())});
  ASSERT_TRUE(orvane.waitForStarted(10000));

  // The program stays open after reading: wait for its report of the end, then close it.
  std::string errors;
  QElapsedTimer timer;
  timer.start();
  while (errors.find("orvane: pdf reading ended") == std::string::npos && timer.elapsed() < kReadWaitMs &&
         orvane.state() != QProcess::NotRunning) {
    orvane.waitForReadyRead(200);
    errors += orvane.readAllStandardError().toStdString();
  }
  orvane.terminate();
  if (!orvane.waitForFinished(10000)) {
    orvane.kill();
    orvane.waitForFinished(5000);
  }
  errors += orvane.readAllStandardError().toStdString();
  ASSERT_NE(errors.find("orvane: pdf reading ended at page 3"), std::string::npos) << errors;

  std::vector<Word> marked;
  int pictureWidth = 0, pictureHeight = 0;
  const QRegularExpression report(
      R"re(^orvane: pdf word page (\d+) box (-?\d+) (-?\d+) (-?\d+) (-?\d+) picture (\d+) (\d+) "(.*)"$)re",
      QRegularExpression::MultilineOption);
  for (const QRegularExpressionMatch& m : report.globalMatch(QString::fromStdString(errors))) {
    marked.push_back({m.captured(1).toInt(), m.captured(8).toStdString(),
                      {m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                       m.captured(5).toDouble()}});
    pictureWidth = m.captured(6).toInt();
    pictureHeight = m.captured(7).toInt();
  }
  ASSERT_GT(pictureWidth, 0) << errors;

  std::vector<Word> expected;
  for (int page = 1; page <= 3; ++page)
    for (const Word& w : PopplerWords(pdf, page)) expected.push_back(w);
  ASSERT_EQ(expected.size(), 27u) << "three pages of nine words";
  ASSERT_EQ(marked.size(), expected.size()) << errors;
  const double sx = pictureWidth / kPageWidth, sy = pictureHeight / kPageHeight;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const Word& got = marked[i];
    const Word& want = expected[i];
    SCOPED_TRACE(testing::Message() << "word " << i << " \"" << want.text << "\" on page " << want.page);
    EXPECT_EQ(got.page, want.page);
    EXPECT_EQ(Bare(got.text), Bare(want.text));
    // Left, top and bottom on the glyphs; the right edge at most to the word's (which may
    // hold a full stop the reader does not speak) and past its middle.
    const Box g{want.box.left * sx, want.box.top * sy, want.box.right * sx, want.box.bottom * sy};
    EXPECT_NEAR(got.box.left, g.left, kTolerance);
    EXPECT_NEAR(got.box.top, g.top, kTolerance);
    EXPECT_NEAR(got.box.bottom, g.bottom, kTolerance);
    EXPECT_LE(got.box.right, g.right + kTolerance);
    EXPECT_GT(got.box.right, (g.left + g.right) / 2);
  }
}

}  // namespace
}  // namespace orvane
