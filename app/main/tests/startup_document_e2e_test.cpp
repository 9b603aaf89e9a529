// The whole program started the way the mail add-in starts it: `orvane "<tmp>/ov4out1.txt"
// /cdl`, offscreen, with the speech bridge producing its events without sound. It must
// convert the file, read all of it, delete the handed-over file and the converted text and
// end by itself with exit status 0.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/Settings.h"
#include "platform/files/Files.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kEndWaitMs = 60000;

class StartupDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "startup_document_e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("startup_document_e2e_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* sub : {"tmp", "registry", "home", "runtime"}) fs::create_directories(root_ / sub);
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(StartupDocumentTest, AMailHandedOverIsReadWholeThenBothFilesAreDeletedAndTheProgramEnds) {
  const std::string program = platform::ExeFolderPath() + "orvane";
  ASSERT_TRUE(fs::exists(program)) << program;
  ASSERT_TRUE(fs::exists(platform::ExeFolderPath() + "libOrvane2.so")) << "the speech bridge is built beside it";

  {
    platform::RegistryStore registry((root_ / "registry").string());
    ASSERT_TRUE(registry.WriteString(platform::Hive::CurrentUser, kSettingsKey, "ChiudiDopoLetturaDaOutlook", "1"));
    ASSERT_TRUE(registry.Save());
  }

  // A mail of a few paragraphs, with accented letters, in code page 1252 with CR LF.
  std::string mail;
  for (int i = 1; i <= 12; ++i)
    mail += "Paragrafo " + std::to_string(i) + ": la citt\xE0 \xE8 tranquilla, perch\xE9 piove.\r\n\r\n";
  const fs::path handedOver = root_ / "tmp" / "ov4out1.txt";
  std::ofstream(handedOver, std::ios::binary).write(mail.data(), static_cast<std::streamsize>(mail.size()));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ORVANE_SPEECH_AUDIO", "none");
  env.insert("ORVANE_REGISTRY_DIR", QString::fromStdString((root_ / "registry").string()));
  env.insert("TMPDIR", QString::fromStdString((root_ / "tmp").string()));
  env.insert("HOME", QString::fromStdString((root_ / "home").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "home").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "runtime").string()));
  env.insert("ORVANE_REPORT_READING", "1");

  QProcess orvane;
  orvane.setProcessEnvironment(env);
  orvane.setWorkingDirectory(QString::fromStdString(root_.string()));
  orvane.start(QString::fromStdString(program), {QString::fromStdString(handedOver.string()), "/cdl"});
  ASSERT_TRUE(orvane.waitForStarted(10000));
  const bool ended = orvane.waitForFinished(kEndWaitMs);
  if (!ended) {
    orvane.kill();
    orvane.waitForFinished(5000);
  }
  const std::string errors = orvane.readAllStandardError().toStdString();
  ASSERT_TRUE(ended) << "the program did not end by itself\n" << errors;
  EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(orvane.exitCode(), 0) << errors;

  // The reading went to the converted text's last line, not just to an end.
  const QRegularExpressionMatch report =
      QRegularExpression("reading ended after byte (\\d+) of (\\d+)").match(QString::fromStdString(errors));
  ASSERT_TRUE(report.hasMatch()) << errors;
  const long long readTo = report.captured(1).toLongLong();
  const long long size = report.captured(2).toLongLong();
  EXPECT_GT(size, 0);
  EXPECT_GE(readTo, size - 4) << "only the trailing blank line may be left unread";

  // Every paragraph went to speech in order, reported in UTF-8 on a line of its own.
  QStringList read;
  const QRegularExpression paragraph("^orvane: reading paragraph (.*)$", QRegularExpression::MultilineOption);
  for (const QRegularExpressionMatch& m : paragraph.globalMatch(QString::fromStdString(errors)))
    if (!m.captured(1).trimmed().isEmpty()) read << m.captured(1).trimmed();
  QStringList expected;
  for (int i = 1; i <= 12; ++i)
    expected << QStringLiteral("Paragrafo %1: la citt\u00e0 \u00e8 tranquilla, perch\u00e9 piove.").arg(i);
  EXPECT_EQ(read, expected) << errors;

  EXPECT_FALSE(fs::exists(handedOver)) << "the handed-over file is deleted";
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "tmp"))
    EXPECT_NE(entry.path().extension(), ".vtm") << entry.path() << " was left behind";
}

}  // namespace
}  // namespace orvane
