// The free-text window's files: what is read from the bytes on disk, what is written, and
// that a failed save leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/reading/FreeTextFile.h"

namespace orvane {
namespace {

// Reads the whole file in binary mode, so CR LF pairs come back untranslated and each expectation
// compares exact bytes.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes as given in binary mode, truncating whatever the file held before; the
// temporary stream flushes and closes at the end of the statement.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// what labels the failure message, bytes is what lands on disk and text is what ReadTextFile must
// return for them.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::string text;
};

// Every line end (CR LF, LF or a lone CR) becomes CR LF, one final line end is dropped, and UTF-8,
// with or without its byte-order mark, arrives as code page 1252 bytes: the euro sign's three
// bytes become 0x80.
TEST(FreeTextFile, ReadsLinesAsTheMemoShowsThem) {
  const ReadCase cases[] = {
      {"empty file", "", ""},
      {"CR LF lines, the last one ended", "uno\r\ndue\r\n", "uno\r\ndue"},
      {"last line without a line end", "uno\r\ndue", "uno\r\ndue"},
      {"LF and lone CR line ends", "uno\ndue\rtre\n", "uno\r\ndue\r\ntre"},
      {"blank lines kept, one line end dropped", "uno\r\n\r\n\r\n", "uno\r\n\r\n"},
      {"code page 1252 taken byte for byte", "citt\xE0 \x80 5\r\n", "citt\xE0 \x80 5"},
      {"UTF-8 converted", "citt\xC3\xA0 \xE2\x82\xAC 5\n", "citt\xE0 \x80 5"},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFperch\xC3\xA9", "perch\xE9"},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("t.txt").toStdString();
  // One path serves every case; Put truncates, so nothing of an earlier case is left.
  for (const ReadCase& c : cases) {
    Put(path, c.bytes);
    const TextFileRead read = ReadTextFile(path);
    EXPECT_TRUE(read.ok) << c.what;
    EXPECT_EQ(read.text, c.text) << c.what;
  }
}

// A CR LF ends every line, the last included, so a text ending in CR LF gains an empty last line
// and "\r\n" is written as two line ends; reading back gives the text again.
TEST(FreeTextFile, WritesEveryLineWithCrLfAndReadsItBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"uno", "uno\r\n"},
      {"uno\r\ndue", "uno\r\ndue\r\n"},
      {"uno\r\n", "uno\r\n\r\n"},  // the memo's last, empty line is a line of the file
      {"\r\n", "\r\n\r\n"},
      {"Cos\xEC \xE8 \xAB citt\xE0 \xBB", "Cos\xEC \xE8 \xAB citt\xE0 \xBB\r\n"},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("t.txt").toStdString();
  for (const auto& [text, bytes] : cases) {
    ASSERT_TRUE(WriteTextFile(path, text)) << text;
    EXPECT_EQ(Bytes(path), bytes) << text;
    EXPECT_EQ(ReadTextFile(path).text, text) << "read back";
  }
}

TEST(FreeTextFile, ASaveReplacesTheOldFileKeepingItsPermissions) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("t.txt").toStdString();
  Put(path, "vecchio\r\n");
  // A mode unlike the default, so that the replaced file visibly keeps it.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteTextFile(path, "nuovo"));
  EXPECT_EQ(Bytes(path), "nuovo\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Exactly one entry in the folder means the save left nothing beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1)
      << "no temporary file is left beside it";
}

TEST(FreeTextFile, ASaveThatCannotBeWrittenLeavesTheOldFile) {
  QTemporaryDir dir;
  // A name so long that no other file name can be made from it beside it: the new text
  // cannot be written, while the old file is there to be lost.
  const std::string path = dir.filePath(QString(250, QLatin1Char('a'))).toStdString();
  Put(path, "vecchio\r\n");
  ASSERT_EQ(Bytes(path), "vecchio\r\n");
  // error receives the failure's reason; only its being nonzero is checked here.
  int error = 0;
  EXPECT_FALSE(WriteTextFile(path, "nuovo", &error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(Bytes(path), "vecchio\r\n");
}

TEST(FreeTextFile, ASaveIntoAMissingFolderFailsWithItsReason) {
  QTemporaryDir dir;
  int error = 0;
  // The folder "nessuna" is never made, so the write fails with ENOENT.
  EXPECT_FALSE(WriteTextFile(dir.filePath("nessuna/t.txt").toStdString(), "testo", &error));
  EXPECT_EQ(error, ENOENT);
}

TEST(FreeTextFile, AFileThatCannotBeReadGivesItsReason) {
  QTemporaryDir dir;
  const TextFileRead missing = ReadTextFile(dir.filePath("assente.txt").toStdString());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  // A folder cannot be read as a text file; any nonzero error passes.
  const TextFileRead folder = ReadTextFile(dir.path().toStdString());
  EXPECT_FALSE(folder.ok);
  EXPECT_NE(folder.error, 0);
}

}  // namespace
}  // namespace orvane
