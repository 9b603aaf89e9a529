// DocumentToText with the real LibreOffice, on the committed fixture documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "common/MessageTable.h"
#include "platform/office/Office.h"
#include "platform/office/tests/support/OfficeTestKit.h"

namespace orvane {
namespace {

using office_testing::Exists;
using office_testing::FixturePath;
using office_testing::ReadWholeFile;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;

// The text of word_italiano.doc and .rtf in code page 1252: accented letters, curly
// quotes and apostrophes, an en dash, a euro sign, an empty paragraph; CR LF line ends.
const std::string kItalianText =
    "Perch\xe9 la citt\xe0 \xe8 pi\xf9 bella d\x92" "estate?\r\n"
    "\x93Gi\xe0\x94, disse Niccol\xf2 \x96 costa 15 \x80.\r\n"
    "\r\n"
    "\xc8 cos\xec: \x91s\xec\x92 o no.\r\n";

class WordConverterLibreOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::OfficeInstalled()) {
      GTEST_SKIP() << "soffice is not installed (libreoffice-writer-nogui): LibreOffice tests skipped";
    }
    ASSERT_TRUE(dir.Ok());
  }
  TestFolder dir;
};

TEST_F(WordConverterLibreOfficeTest, DocAndRtfGiveTheExactBytes) {
  for (const char* fixture : {"word_italiano.doc", "word_italiano.rtf"}) {
    const std::string ext = std::filesystem::path(fixture).extension().string();
    const std::string source = dir.File("documento “prova” d'estate à" + ext);
    std::filesystem::copy_file(FixturePath(fixture), source, std::filesystem::copy_options::overwrite_existing);
    const std::string destination = dir.File("12 testo.vtm");
    std::string error = "not cleared";
    DocumentToText(source, destination, error);
    EXPECT_EQ(error, "") << fixture;
    EXPECT_EQ(ReadWholeFile(destination), kItalianText) << fixture;
  }
}

TEST_F(WordConverterLibreOfficeTest, ADocumentLibreOfficeRefusesGivesMessages8And4) {
  const std::string doc = ReadWholeFile(FixturePath("word_italiano.doc"));
  WriteWholeFile(dir.File("troncato.doc"), doc.substr(0, 1024));
  WriteWholeFile(dir.File("rotto.rtf"), "{\\rtf1 {rotto");
  for (const char* name : {"troncato.doc", "rotto.rtf"}) {
    const std::string destination = dir.File("testo.vtm");
    WriteWholeFile(destination, "vecchio");
    std::string error;
    DocumentToText(dir.File(name), destination, error);
    EXPECT_EQ(error, GetMessageText(8) + " " + GetMessageText(4)) << name;
    EXPECT_FALSE(Exists(destination)) << name;
  }
}

// Ten pages, end to end: LibreOffice starts once for the conversion and every page's
// text arrives in order. The time this test takes is the figure to watch.
TEST_F(WordConverterLibreOfficeTest, TenPagesArriveWhole) {
  const std::string destination = dir.File("dieci.vtm");
  std::string error;
  DocumentToText(FixturePath("word_dieci_pagine.doc"), destination, error);
  ASSERT_EQ(error, "");
  const std::string text = ReadWholeFile(destination);
  std::size_t at = 0;
  for (int page = 1; page <= 10; ++page) {
    const std::string heading = "Pagina " + std::to_string(page) + " di 10.\r\n";
    const std::size_t found = text.find(heading, at);
    ASSERT_NE(found, std::string::npos) << heading;
    at = found + heading.size();
  }
  std::size_t lines = 0;
  for (std::size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2)) ++lines;
  EXPECT_EQ(lines, 10u * 13u);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), lines);  // no bare LF
  EXPECT_NE(text.find("l\x92" "altra, finch\xe9 la pagina non \xe8 finita."), std::string::npos);
}

}  // namespace
}  // namespace orvane
