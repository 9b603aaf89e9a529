/*
 * Tests the loader against a small shared library that is compiled once per suite with the
 * system's c++ into a temporary folder. The name and path tests need no library. The fixture tests
 * copy the library, under the names the loader expects, into a fresh program folder (exe) or a
 * second folder (other). They then load, resolve and free it, and probe with RTLD_NOLOAD whether
 * the file is still mapped. When the compiler is missing, the fixture tests are skipped; when the
 * build fails, they fail.
 */
#include "platform/loader/Loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/shell/Shell.h"
#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::platform {
namespace {

using testing::TempFolder;
using testing::WriteWholeFile;

// A tiny library built for these tests with the system compiler, once per run.
class LoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // work lives for the whole suite, so fixture.so stays in place for every test until
    // TearDownTestSuite deletes it.
    work = new TempFolder;
    if (!work->Ok()) return;
    const std::string source = work->File("fixture.cpp");
    WriteWholeFile(source,
                   "extern \"C\" int f0() { return 42; }\n"
                   "extern \"C\" int add(int a, int b) { return a + b; }\n");
    // A result of -1 marks the compiler as missing, and SetUp turns that into a skip. Any other
    // nonzero code leaves fixture empty, so every fixture test fails.
    const int rc = StartAndWait("c++", {"-shared", "-fPIC", "-o", work->File("fixture.so"), source}, 120000);
    if (rc == 0) fixture = work->File("fixture.so");
    else compilerMissing = rc == -1;
  }
  static void TearDownTestSuite() {
    delete work;
    work = nullptr;
  }

  void SetUp() override {
    if (compilerMissing) GTEST_SKIP() << "no C++ compiler (c++) to build the test library with";
    ASSERT_FALSE(fixture.empty()) << "the test library did not compile";
    ASSERT_TRUE(exe.Ok() && other.Ok());
    // exe is new for each test, so no library placed by an earlier test can be found in this
    // program folder.
    programFolder = exe.Path() + "/";
  }

  // copy_file without options throws when the target exists, so each name is placed only once per
  // fresh folder.
  static void Place(const std::string& path) { std::filesystem::copy_file(fixture, path); }

  // Whether the file at path is mapped into the process right now.
  static bool IsMapped(const std::string& path) {
    // RTLD_NOLOAD only finds a library that is already mapped and loads nothing. The probe raises
    // the reference count, so it is closed at once to leave the count as it was.
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe) dlclose(probe);
    return probe != nullptr;
  }

  static inline TempFolder* work = nullptr;
  static inline std::string fixture;
  static inline bool compilerMissing = false;
  TempFolder exe, other;
  std::string programFolder;
};

TEST(LoaderNames, ProgramNamesMapToLinuxFiles) {
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"Orvane2.dll", "libOrvane2.so"},
      {"lame_enc.dll", "liblame_enc.so"},
      {"OVForOutlook.DLL", "libOVForOutlook.so"},
      {"Orvane4", "libOrvane4.so"},
      {"/opt/lame/lame_enc.dll", "/opt/lame/liblame_enc.so"},
      {"C:\\Programmi\\Orvane\\Orvane3.dll", "C:/Programmi/Orvane/libOrvane3.so"},
      {"/usr/lib/libz.so", "/usr/lib/libz.so"},
      {"libpulse.so.0", "libpulse.so.0"},
      {"/opt/x/", "/opt/x/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinuxLibraryName(c.name), c.expected) << c.name;
}

TEST(LoaderNames, BareNamesLieInTheProgramFolder) {
  EXPECT_EQ(LibraryPathFor("/opt/orvane/", "Orvane2.dll"), "/opt/orvane/libOrvane2.so");
  EXPECT_EQ(LibraryPathFor("/opt/orvane/", "/srv/lame/lame_enc.dll"), "/srv/lame/liblame_enc.so");
  // A missing trailing '/' is supplied.
  EXPECT_EQ(LibraryPathFor("/opt/orvane", "Orvane4"), "/opt/orvane/libOrvane4.so");

  // Without a program folder: the folder of the running program, never a search.
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  const std::string self(buf, static_cast<std::size_t>(n));
  // The expected folder is derived as the loader derives it: "/x/tests/loader_test" gives
  // "/x/tests/libOrvane2.so".
  EXPECT_EQ(LibraryPathFor("", "Orvane2.dll"), self.substr(0, self.rfind('/') + 1) + "libOrvane2.so");
  EXPECT_EQ(ProgramLibraryFolder("").front(), '/');
}

TEST_F(LoaderTest, LoadsByProgramNameAndResolvesEntries) {
  Place(exe.File("libOrvane2.so"));
  // "Orvane2.dll" maps to libOrvane2.so in programFolder, where Place has just put the copy.
  LibraryHandle lib = LoadLibrary(programFolder, "Orvane2.dll");
  ASSERT_NE(lib, nullptr);
  auto f0 = reinterpret_cast<int (*)()>(ResolveEntry(lib, "f0"));
  auto add = reinterpret_cast<int (*)(int, int)>(ResolveEntry(lib, "add"));
  ASSERT_NE(f0, nullptr);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(f0(), 42);
  EXPECT_EQ(add(40, 2), 42);
  // The fixture exports only f0 and add, so any other name resolves to null, and the empty name
  // does so without reaching dlsym.
  EXPECT_EQ(ResolveEntry(lib, "fe"), nullptr);
  EXPECT_EQ(ResolveEntry(lib, ""), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST_F(LoaderTest, LoadsFromTheFolderItIsGiven) {
  Place(other.File("liblame_enc.so"));
  // Not in the program folder: a bare name must not find it elsewhere.
  EXPECT_EQ(LoadLibrary(programFolder, "lame_enc.dll"), nullptr);
  // A name with a folder keeps that folder, and programFolder plays no part.
  Library lame(programFolder, other.Path() + "/lame_enc.dll");
  ASSERT_TRUE(lame.IsLoaded());
  auto f0 = lame.Entry<int (*)()>("f0");
  ASSERT_NE(f0, nullptr);
  EXPECT_EQ(f0(), 42);
  EXPECT_EQ(lame.Entry<int (*)()>("beInitStream"), nullptr);
}

TEST_F(LoaderTest, FailuresAnswerNull) {
  const std::string notALibrary = exe.File("libOrvane1.so");
  WriteWholeFile(notALibrary, "this is not an ELF file");
  // The file exists but is not a library, so dlopen fails on it.
  EXPECT_EQ(LoadLibrary(programFolder, "Orvane1.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(programFolder, "Missing.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(programFolder, ""), nullptr);
  EXPECT_EQ(LoadLibraryFile(exe.File("nothing-here.so")), nullptr);
  EXPECT_EQ(LoadLibraryFile(""), nullptr);
  // A bare file name is taken from the working folder, not searched in the system's.
  EXPECT_EQ(LoadLibraryFile("libc.so.6"), nullptr);
  EXPECT_EQ(ResolveEntry(nullptr, "f0"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  Library none(programFolder, "Missing.dll");
  EXPECT_FALSE(none.IsLoaded());
  EXPECT_EQ(none.Entry<int (*)()>("f0"), nullptr);
}

TEST_F(LoaderTest, FreeingUnmapsTheLibrary) {
  const std::string path = exe.File("libOrvane4.so");
  Place(path);

  LibraryHandle lib = LoadLibraryFile(path);
  ASSERT_NE(lib, nullptr);
  EXPECT_TRUE(IsMapped(path));
  EXPECT_TRUE(FreeLibrary(lib));
  // The only reference was dropped, so the file is no longer in the process.
  EXPECT_FALSE(IsMapped(path));

  {
    Library owner(programFolder, "Orvane4");
    ASSERT_TRUE(owner.IsLoaded());
    // The move leaves owner empty, and only moved frees the library at the end of the block, so it
    // stays mapped until then.
    Library moved = std::move(owner);
    EXPECT_FALSE(owner.IsLoaded());
    EXPECT_TRUE(IsMapped(path));
  }
  EXPECT_FALSE(IsMapped(path));

  Library kept(programFolder, "Orvane4");
  // Release hands over the handle without closing it, so the library stays mapped until the caller
  // frees it.
  LibraryHandle handed = kept.Release();
  EXPECT_FALSE(kept.IsLoaded());
  EXPECT_TRUE(IsMapped(path));
  EXPECT_TRUE(FreeLibrary(handed));
  EXPECT_FALSE(IsMapped(path));
}

}  // namespace
}  // namespace orvane::platform
