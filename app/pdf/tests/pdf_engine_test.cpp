/*
 * Tests load a PDF engine library from a folder, call it through wrapper functions, and unload it.
 * The fixture makes a temporary folder per process and writes small documents into it as plain
 * settings lines ("pages", "size", "password"). TearDown shuts the engine down if it is loaded,
 * then frees it and deletes the folder. The cases check four things: without a library every
 * wrapper answers nothing, and a loaded one renders JPEG and gives text in code page 1252. A bad
 * page or password gives nothing, and the lifetime hooks load, release and free in that order.
 */
#include "app/pdf/PdfEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/services/LifetimeServices.h"
#include "app/pdf/PdfEngineServices.h"
#include "common/Globals.h"

using namespace orvane;

namespace {

class PdfEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at once from sharing files.
    folder_ = std::filesystem::temp_directory_path() / ("pdf_engine_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Done needs both the library and its resolved symbol, and runs before FreePdfEngine while the
    // library's code is still loaded.
    if (PdfEngineLibrary && PdfEngineDone) PdfEngineDone();
    FreePdfEngine();
    std::filesystem::remove_all(folder_);
  }
  std::string Document(const std::string& name, const std::string& settings) {
    const auto path = folder_ / name;
    std::ofstream(path) << settings;
    return path.string();
  }
  std::filesystem::path folder_;
};

}  // namespace

TEST_F(PdfEngineTest, WithoutTheLibraryEveryCallAnswersNothing) {
  // The fresh folder holds no library, so loading fails and every function pointer stays null.
  EXPECT_EQ(LoadPdfEngine(folder_.string() + "/"), nullptr);
  EXPECT_EQ(PdfEngineInit, nullptr);
  EXPECT_EQ(PdfEngineRenderPage, nullptr);
  const std::string doc = Document("a.pdf", "pages 1\n");
  EXPECT_TRUE(EngineRenderPage(doc, "", 72, 1).empty());
  EXPECT_FALSE(EngineGetPageText(doc, "", 1, 0).has_value());
  EngineSetOptions(0, 1, 80);  // skipped, not a crash

  LifetimeServices services;
  AddPdfEngineServices(services);
  services.releasePdfEngine();  // nothing loaded: nothing called
  services.freePdfEngine();
}

TEST_F(PdfEngineTest, RendersAndReadsThroughTheLoadedLibrary) {
  ASSERT_NE(LoadPdfEngine(FAKE_ENGINE_DIR), nullptr);
  ASSERT_NE(PdfEngineInit, nullptr);
  ASSERT_TRUE(PdfEngineInit());
  // A name with an accented letter reaches the engine unchanged (UTF-8).
  const std::string doc = Document("perch\xc3\xa9.pdf", "pages 2\nsize 144 72\n");
  const std::string jpeg = EngineRenderPage(doc, "", 72, 2);
  ASSERT_GE(jpeg.size(), 2u);
  // A JPEG stream begins with the bytes FF D8.
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  const auto text = EngineGetPageText(doc, "", 2, 0);
  ASSERT_TRUE(text.has_value());
  // UTF-8 from the engine becomes code page 1252.
  EXPECT_NE(text->find("perch\xe9 testo"), std::string::npos) << *text;
  // No 0xC3 lead byte remains, so the two-byte UTF-8 é arrived as the single byte 0xE9.
  EXPECT_EQ(text->find("\xc3"), std::string::npos);
}

TEST_F(PdfEngineTest, AFailedRenderGivesNoPictureEvenWhenBytesWereLeft) {
  ASSERT_NE(LoadPdfEngine(FAKE_ENGINE_DIR), nullptr);
  ASSERT_TRUE(PdfEngineInit());
  const std::string doc = Document("b.pdf", "pages 1\npassword segreta\n");
  const struct {
    const char* password;
    int page;
    bool picture;
  } cases[] = {{"segreta", 1, true}, {"segreta", 2, false}, {"sbagliata", 1, false}, {"segreta", 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(!EngineRenderPage(doc, c.password, 72, c.page).empty(), c.picture) << c.password << " " << c.page;
    EXPECT_EQ(EngineGetPageText(doc, c.password, c.page, 4).has_value(), c.picture) << c.password << " " << c.page;
  }
  EXPECT_TRUE(EngineRenderPage(folder_.string() + "/missing.pdf", "", 72, 1).empty());
}

TEST_F(PdfEngineTest, LifetimeHooksLoadSetUpReleaseAndFree) {
  LifetimeServices services;
  AddPdfEngineServices(services);
  // The hook loads from the program folder: the stand-in's folder here.
  const std::string programFolder = ExeFolder;
  // ExeFolder is restored before the ASSERT, so a failed load cannot leave the global changed for
  // later tests.
  ExeFolder = FAKE_ENGINE_DIR;
  const bool loaded = services.loadPdfEngine();
  ExeFolder = programFolder;
  ASSERT_TRUE(loaded);
  const std::string doc = Document("c.pdf", "pages 1\n");
  EXPECT_FALSE(EngineRenderPage(doc, "", 72, 1).empty());  // set up: it renders
  // The release runs off the calling thread: once it has run, the library is still loaded
  // but renders nothing.
  services.releasePdfEngine();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool released = false;
  // The release is asynchronous, so this polls every 5 ms for up to 30 s until a render comes back
  // empty.
  while (!(released = EngineRenderPage(doc, "", 72, 1).empty()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(released);
  EXPECT_NE(PdfEngineLibrary, nullptr);
  // The unloading waits for the release.
  services.freePdfEngine();
  EXPECT_EQ(PdfEngineLibrary, nullptr);
  EXPECT_EQ(PdfEngineRenderPage, nullptr);
  EXPECT_FALSE(PdfWorkOutlivesProgram());
}
