// The office layer's own work, with a stand-in "soffice": how LibreOffice is called, how
// the caller's paths are kept away from it, what is written where, and that nothing
// waits without bound or stays behind.
#include "platform/office/Office.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/office/SlidePages.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"
#include "platform/office/tests/support/OfficeTestKit.h"

namespace orvane::platform {
namespace {

using office_testing::Exists;
using office_testing::FakeOffice;
using office_testing::NoOffice;
using office_testing::ReadWholeFile;
using office_testing::ScopedEnv;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;

// The value following option in args; empty when absent.
std::string ValueAfter(const std::vector<std::string>& args, const std::string& option) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == option) return args[i + 1];
  }
  return {};
}

std::string ProfileFolderOf(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    const std::string prefix = "-env:UserInstallation=file://";
    if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
  }
  return {};
}

class OfficeLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(tmp.Ok());
  }
  TestFolder dir;
  // The layer's private folders go here; a plain name, so the profile URL reads back.
  TestFolder tmp{"tmp"};
  ScopedEnv tmpdir{"TMPDIR", tmp.Path()};
};

TEST_F(OfficeLayerTest, ConvertsThroughAPlainLinkAndMovesTheResultToTheCallersName) {
  FakeOffice office("cat \"$in\" > \"$out.txt\"; printf 'fine\\r\\n' >> \"$out.txt\"");
  const std::string source = dir.File("lettera “prova” d'estate.DOC");
  const std::string destination = dir.File("testo \"finale\" è.txt");
  WriteWholeFile(source, "contenuto\r\n");

  EXPECT_TRUE(OfficeInstalled());
  ASSERT_EQ(SaveDocumentAsText(source, destination, 20000), OfficeResult::Done);
  EXPECT_EQ(ReadWholeFile(destination), "contenuto\r\nfine\r\n");

  const std::vector<std::string> args = office.Args();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "--headless");
  EXPECT_EQ(ValueAfter(args, "--convert-to"), "txt:Text (encoded):UTF8,CRLF,,");
  // LibreOffice sees only names of our making: its input is a link named "document"
  // with the extension in lower case, inside the private folder with its profile.
  const std::string input = args.back();
  EXPECT_EQ(std::filesystem::path(input).filename(), "document.doc");
  const std::string profile = ProfileFolderOf(args);
  ASSERT_FALSE(profile.empty());
  const std::string privateFolder = std::filesystem::path(profile).parent_path().string();
  EXPECT_EQ(input.rfind(privateFolder, 0), 0u) << input;
  EXPECT_EQ(privateFolder.rfind(tmp.Path(), 0), 0u) << privateFolder;
  // Nothing of the conversion stays behind.
  EXPECT_FALSE(Exists(privateFolder));
  EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(OfficeLayerTest, EachConversionHasAProfileOfItsOwn) {
  FakeOffice office("printf x > \"$out.txt\"");
  WriteWholeFile(dir.File("a.rtf"), "{\\rtf1}");
  ASSERT_EQ(SaveDocumentAsText(dir.File("a.rtf"), dir.File("1.txt"), 20000), OfficeResult::Done);
  const std::string first = ProfileFolderOf(office.Args());
  std::filesystem::remove(office.ArgsLog());
  ASSERT_EQ(SaveDocumentAsText(dir.File("a.rtf"), dir.File("2.txt"), 20000), OfficeResult::Done);
  EXPECT_NE(first, ProfileFolderOf(office.Args()));
}

TEST_F(OfficeLayerTest, TheProfileUrlIsPercentEncoded) {
  TestFolder oddTmp("temporanea con spazio è");
  ScopedEnv odd("TMPDIR", oddTmp.Path());
  FakeOffice office("printf x > \"$out.txt\"");
  WriteWholeFile(dir.File("a.doc"), "x");
  ASSERT_EQ(SaveDocumentAsText(dir.File("a.doc"), dir.File("a.txt"), 20000), OfficeResult::Done);
  const std::string url = ProfileFolderOf(office.Args());
  EXPECT_NE(url.find("temporanea%20con%20spazio%20%C3%A8/orvane-office-"), std::string::npos) << url;
  EXPECT_EQ(url.find(' '), std::string::npos);
}

TEST_F(OfficeLayerTest, SpreadsheetsGoThroughCalcAndGetCrLf) {
  FakeOffice office("printf 'a\\tb\\nc\\r\\nd\\n' > \"$out.txt\"");
  WriteWholeFile(dir.File("conti.XLS"), "x");
  ASSERT_EQ(SaveDocumentAsText(dir.File("conti.XLS"), dir.File("conti.txt"), 20000), OfficeResult::Done);
  EXPECT_EQ(ValueAfter(office.Args(), "--convert-to"), "txt:Text - txt - csv (StarCalc):9,,76,1");
  EXPECT_EQ(ReadWholeFile(dir.File("conti.txt")), "a\tb\r\nc\r\nd\r\n");
}

// LibreOffice writes UTF-8; the text becomes code page 1252 with the nearest form of what the
// code page lacks: a document's minus sign and arrow are read "-5 °C" and "->", not "?5 °C".
TEST_F(OfficeLayerTest, SignsTheCodePageLacksTakeTheirNearestForm) {
  FakeOffice office("printf '\\357\\273\\277\\342\\210\\222" "5 \\302\\260C \\342\\206\\222 caff\\303\\250 \\342\\234\\223\\r\\n' > \"$out.txt\"");
  WriteWholeFile(dir.File("meteo.doc"), "x");
  ASSERT_EQ(SaveDocumentAsText(dir.File("meteo.doc"), dir.File("meteo.txt"), 20000), OfficeResult::Done);
  EXPECT_EQ(ReadWholeFile(dir.File("meteo.txt")), "-5 \xB0" "C -> caff\xE8 ?\r\n");
}

struct FailureCase {
  const char* name;
  const char* body;
  OfficeResult result;
};

TEST_F(OfficeLayerTest, FailuresLeaveTheDestinationAsItWas) {
  const FailureCase cases[] = {
      {"no output", "exit 0", OfficeResult::Refused},
      {"output but a failure code", "printf x > \"$out.txt\"; exit 1", OfficeResult::Refused},
      {"killed by a signal", "printf x > \"$out.txt\"; kill -9 $$", OfficeResult::Refused},
      {"output under another name", "printf x > \"$out.doc\"", OfficeResult::Refused},
  };
  for (const FailureCase& c : cases) {
    FakeOffice office(c.body);
    WriteWholeFile(dir.File("src.doc"), "x");
    WriteWholeFile(dir.File("dest.txt"), "before");
    EXPECT_EQ(SaveDocumentAsText(dir.File("src.doc"), dir.File("dest.txt"), 20000), c.result) << c.name;
    EXPECT_EQ(ReadWholeFile(dir.File("dest.txt")), "before") << c.name;
    EXPECT_TRUE(tmp.Entries().empty()) << c.name;
  }
}

TEST_F(OfficeLayerTest, AMissingSourceNeverStartsTheOffice) {
  FakeOffice office("printf x > \"$out.txt\"");
  EXPECT_EQ(SaveDocumentAsText(dir.File("nessuno.doc"), dir.File("d.txt"), 20000), OfficeResult::Refused);
  EXPECT_EQ(SavePresentationAsWebPage(dir.File("nessuno.ppt"), dir.File("d.htm"), 20000),
            OfficeResult::Refused);
  EXPECT_FALSE(Exists(office.ArgsLog()));
  EXPECT_FALSE(Exists(dir.File("d.txt")));
}

TEST_F(OfficeLayerTest, NoOfficeInstalled) {
  NoOffice none;
  WriteWholeFile(dir.File("a.doc"), "x");
  EXPECT_FALSE(OfficeInstalled());
  EXPECT_EQ(SaveDocumentAsText(dir.File("a.doc"), dir.File("a.txt"), 20000), OfficeResult::Missing);
  EXPECT_EQ(SavePresentationAsWebPage(dir.File("a.doc"), dir.File("a.htm"), 20000), OfficeResult::Missing);
  EXPECT_FALSE(Exists(dir.File("a.txt")));
  EXPECT_TRUE(tmp.Entries().empty());
}

// Whether process pid runs; a zombie, reaped by whoever inherits it, counts as gone.
bool Runs(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Waits up to 20 s for pid to be gone; whether it is.
bool Ends(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Runs(pid) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !Runs(pid);
}

// The pid a fake office wrote to its file name; -1 when it wrote none (yet).
pid_t PidIn(const std::string& file) {
  const std::string text = ReadWholeFile(file);
  return text.empty() || text.back() != '\n' ? -1 : static_cast<pid_t>(std::stol(text));
}

// An office that hangs, and a child it started, are both gone once the time is up.
TEST_F(OfficeLayerTest, AHangingOfficeIsKilledAtTheTimeOut) {
  // The fake notes its child's pid beside itself, where the test can read it.
  FakeOffice office("mkdir \"$TMPDIR/lu1234abcd.tmp\"; sleep 1000 & echo $! > \"$0.child\"; wait");
  WriteWholeFile(dir.File("a.doc"), "x");
  // The layer's clock moves only once the fake has started its child, so the time-out
  // comes while both hang however slowly a busy machine starts them.
  const std::string childFile = office.File("PATH/soffice.child");
  ManualClock clock(0);
  SetPumpHandler([&] {
    if (PidIn(childFile) > 0) clock.Advance(50);
  });
  const auto start = std::chrono::steady_clock::now();
  const OfficeResult result = SaveDocumentAsText(dir.File("a.doc"), dir.File("a.txt"), 300);
  SetPumpHandler(nullptr);
  EXPECT_EQ(result, OfficeResult::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(Exists(dir.File("a.txt")));
  EXPECT_TRUE(tmp.Entries().empty());

  const pid_t child = PidIn(childFile);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Ends(child)) << "the office's child still runs";
}

// A cancel (a stop predicate that turns true) ends LibreOffice and everything it started
// at once, long before the time-out, and leaves nothing of the conversion.
TEST_F(OfficeLayerTest, ACancelEndsTheOfficeAtOnceAndLeavesNothing) {
  for (const bool presentation : {false, true}) {
    SCOPED_TRACE(presentation ? "a presentation" : "a document");
    // LibreOffice makes its own temporary folder in $TMPDIR as it starts and leaves it
    // when it is ended midway.
    FakeOffice office("mkdir \"$TMPDIR/lu1234abcd.tmp\"; sleep 1000 & echo $! > \"$0.child\"; wait");
    WriteWholeFile(dir.File("a.doc"), "x");
    bool childSeen = false;
    const auto stop = [&] {
      childSeen = childSeen || PidIn(office.File("PATH/soffice.child")) > 0;
      return childSeen;
    };
    const auto start = std::chrono::steady_clock::now();
    const OfficeResult result =
        presentation ? SavePresentationAsWebPage(dir.File("a.doc"), dir.File("a.htm"), 60000, stop)
                     : SaveDocumentAsText(dir.File("a.doc"), dir.File("a.txt"), 60000, stop);
    EXPECT_EQ(result, OfficeResult::Cancelled);
    // Far below the time-out, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(tmp.Entries().empty());
    EXPECT_TRUE(dir.Entries() == std::vector<std::string>{"a.doc"});
    const pid_t child = PidIn(office.File("PATH/soffice.child"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Ends(child)) << "the office's child still runs";
  }
}

// A program killed during a conversion leaves its LibreOffice at work in its private
// folder. A start ends that LibreOffice and removes the folder, and leaves the folder of
// a conversion whose program runs. A folder without an owner is being made, or was left
// by a program of old: it goes only once it is old. Only LibreOffice's own programs are
// ended: a pager (here a shell) on a file of the killed program's folder runs on.
TEST_F(OfficeLayerTest, AStartRemovesTheFoldersOfKilledConversionsOnly) {
  // The fake becomes a program of its own folder, as LibreOffice's launcher becomes
  // soffice.bin beside it, and runs on until killed, its own pid (its command line names
  // its folder) noted.
  FakeOffice office(
      "exec \"$(dirname \"$0\")/soffice.bin\" -c 'echo $$ > \"$0.$PPID\"; while :; do sleep 0.05; done' "
      "\"$0\" \"$@\"");
  std::filesystem::copy_file("/bin/sh", office.File("PATH/soffice.bin"));
  WriteWholeFile(dir.File("a.doc"), "x");
  // A program converting in a forked child; answers the child and the office's pid.
  const auto converting = [&]() -> std::pair<pid_t, pid_t> {
    const pid_t program = fork();
    if (program == 0) {
      SaveDocumentAsText(dir.File("a.doc"), dir.File("a.txt"), 600000);
      _exit(0);
    }
    const std::string pidFile = office.File("PATH/soffice." + std::to_string(program));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PidIn(pidFile) < 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return {program, PidIn(pidFile)};
  };
  const auto [killed, killedOffice] = converting();
  const auto [running, runningOffice] = converting();
  ASSERT_GT(killedOffice, 0);
  ASSERT_GT(runningOffice, 0);
  kill(killed, SIGKILL);
  ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) folders.push_back(entry.path().string());
  ASSERT_EQ(folders.size(), 2u);
  // Folders with no owner: one just made, one a day old.
  const std::string young = tmp.File("orvane-office-young1"), old = tmp.File("orvane-office-old123");
  for (const std::string& folder : {young, old}) {
    std::filesystem::create_directories(folder + "/profile");
    chmod(folder.c_str(), 0700);
  }
  std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));

  // A pager on a file of the killed program's folder, its command line naming it.
  std::string killedFolder;
  for (const std::string& folder : folders)
    if (ReadWholeFile("/proc/" + std::to_string(killedOffice) + "/cmdline").find(folder + "/") != std::string::npos)
      killedFolder = folder;
  ASSERT_FALSE(killedFolder.empty());
  const pid_t pager = fork();
  if (pager == 0) {
    const std::string file = killedFolder + "/in/document.doc";
    execl("/bin/sh", "sh", "-c", "while :; do sleep 0.05; done", "less", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pager, 0);

  RemoveAbandonedOfficeFolders();
  EXPECT_TRUE(Ends(killedOffice)) << "the killed program's office still runs";
  EXPECT_TRUE(Runs(runningOffice));
  EXPECT_TRUE(Runs(pager)) << "a pager on a file of the killed program's folder was ended";
  kill(pager, SIGKILL);
  waitpid(pager, nullptr, 0);
  EXPECT_TRUE(Exists(young));
  EXPECT_FALSE(Exists(old));
  std::size_t left = 0;
  for (const std::string& folder : folders) {
    const std::string args = ReadWholeFile("/proc/" + std::to_string(runningOffice) + "/cmdline");
    const bool ofTheRunningOne = args.find(folder + "/") != std::string::npos;
    EXPECT_EQ(Exists(folder), ofTheRunningOne) << folder;
    left += ofTheRunningOne;
  }
  EXPECT_EQ(left, 1u);

  kill(running, SIGTERM);
  waitpid(running, nullptr, 0);
  kill(runningOffice, SIGKILL);
  kill(killedOffice, SIGKILL);  // should the start have missed it
  std::filesystem::remove_all(young);
  RemoveAbandonedOfficeFolders();
  EXPECT_TRUE(tmp.Entries().empty());
}

// LibreOffice's one page for the whole presentation, as its HTML export writes it.
const char kPresentationPage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n<title></title>\n"
    "</head>\n<body>\n<h1></h1>\n<ul>\n<li>Uno: citt\xc3\xa0</li>\n</ul>\n"
    "<h1 style=\"page-break-before:always; \"></h1>\n"
    "<h1 style=\"page-break-before:always; \"></h1>\n<ul>\n<li>Tre \xe2\x82\xac</li>\n</ul>\n"
    "</body>\n</html>\n";

TEST_F(OfficeLayerTest, APresentationBecomesAWebPageAndOneCodePage1252PagePerSlide) {
  FakeOffice office("cat \"$0.page\" > \"$out.html\"");
  WriteWholeFile(office.File("PATH/soffice.page"), kPresentationPage);
  WriteWholeFile(dir.File("diapositive “belle”.PPT"), "x");
  const std::string webPage = dir.File("7.htm");
  ASSERT_EQ(SavePresentationAsWebPage(dir.File("diapositive “belle”.PPT"), webPage, 20000),
            OfficeResult::Done);
  EXPECT_EQ(ValueAfter(office.Args(), "--convert-to"), "html:impress_html_Export");
  EXPECT_EQ(std::filesystem::path(office.Args().back()).filename(), "document.ppt");

  EXPECT_EQ(ReadWholeFile(webPage), kPresentationPage);
  const std::string folder = SlideFolderOf(webPage);
  EXPECT_EQ(folder, dir.File("7_file/"));
  const std::string first = ReadWholeFile(folder + "slide0001.htm");
  const std::string second = ReadWholeFile(folder + "slide0002.htm");
  const std::string third = ReadWholeFile(folder + "slide0003.htm");
  EXPECT_NE(first.find("<li>Uno: citt\xe0</li>"), std::string::npos) << first;
  EXPECT_EQ(second.find("<li>"), std::string::npos) << second;
  EXPECT_NE(third.find("<li>Tre \x80</li>"), std::string::npos) << third;
  EXPECT_FALSE(Exists(folder + "slide0004.htm"));
  EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(OfficeLayerTest, AFailedPresentationLeavesNoPageAndNoFolder) {
  const char* bodies[] = {"exit 0", "sleep 1000"};
  for (const char* body : bodies) {
    FakeOffice office(body);
    WriteWholeFile(dir.File("p.ppt"), "x");
    EXPECT_NE(SavePresentationAsWebPage(dir.File("p.ppt"), dir.File("p.htm"), 300), OfficeResult::Done);
    EXPECT_FALSE(Exists(dir.File("p.htm")));
    EXPECT_FALSE(Exists(dir.File("p_file")));
    EXPECT_TRUE(tmp.Entries().empty());
  }
}

}  // namespace
}  // namespace orvane::platform
