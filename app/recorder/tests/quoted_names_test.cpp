// Folders whose names hold double quotes, as any name may on Linux: an Open eBook package,
// a text read with the temporary folder among them, and recordings with their MP3 export,
// the encoder library taken from one too. Each file is read or written where its name
// says, and nothing is written beside it under the name without its quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/FileToText.h"
#include "app/documents/converters/OpfConverter.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/Recorder.h"
#include "app/recorder/tests/support/RecorderTestFiles.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "platform/audio/FakeCapture.h"
#include "platform/files/Files.h"
#include "platform/pump/MainThread.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file under root, as paths relative to it.
std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1); else ::unsetenv("TMPDIR");
  }

 private:
  std::string old_;
  bool had_ = false;
};

// A recording made as the recorder panel makes one into the file the user chose: its
// folder and name taken apart, the device's bytes recorded, then stopped (and encoded,
// for MP3). Answers the recorder's failures.
std::vector<std::string> Record(const std::string& chosen) {
  struct Failures : RecorderListener {
    void RecorderFailed(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
  } failures;
  platform::FakeCaptureSystem capture;
  platform::SetCaptureSystem(&capture);
  WaveNomeDir = FolderOf(chosen);
  RecordingFileName = FileNameOf(chosen);
  WaveFormatoFile = ExtensionOf(chosen);
  RecordingSetup setup;
  setup.device = 0;
  setup.waveRate = setup.mp3Rate = 8000;
  setup.sizeLimit = 1048576;
  {
    Recorder recorder;
    recorder.SetListener(&failures);
    recorder.Device().SetBufferSize(1000);
    if (recorder.StartOrResume(setup)) {
      platform::RunPostedTasks();
      for (int i = 0; i < 3; ++i) {
        capture.Produce(1000);
        platform::RunPostedTasks();
      }
      recorder.Stop();
      platform::RunPostedTasks();
    } else {
      failures.texts.push_back("the recording did not start");
    }
  }
  platform::SetCaptureSystem(nullptr);
  return failures.texts;
}

TEST(NamesWithDoubleQuotes, EveryFileIsReadAndWrittenWhereItsNameSays) {
  testing::ScratchFolder scratch;
  const std::string root = scratch / "";
  ConversionCancelled = false;
  static const bool kNoBrowser = false;
  OpfUsaWebBrowser = &kNoBrowser;

  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> files;  // every file under root afterwards
  };
  const std::string books = root + "Libri \"scelti\"/";
  const std::string temp = root + "tmp\"a\"b";
  const std::string recordings = root + "Registrazioni \"mie\"/";
  const std::string encoder = root + "Codificatore \"LAME\"/";
  const std::vector<Case> cases = {
      {"an Open eBook package",
       [&] {
         fs::create_directories(books);
         WriteText(books + "uno.html", "<html><body><p>Capitolo uno.</p></body></html>");
         WriteText(books + "due.html", "<html><body><p>Capitolo due.</p></body></html>");
         WriteText(books + "libro.opf",
                   "<package><metadata><dc:Title>Racconti</dc:Title></metadata><manifest>"
                   "<item id=\"a\" href=\"uno.html\" media-type=\"text/html\"/>"
                   "<item id=\"b\" href=\"due.html\" media-type=\"text/html\"/></manifest>"
                   "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>");
         std::string error;
         FileToText(books + "libro.opf", root + "libro.vtm", error, false);
         EXPECT_EQ(error, "");
         EXPECT_EQ(ReadText(root + "libro.vtm"), "Titolo: Racconti\r\n\r\nCapitolo uno.\r\nCapitolo due.");
         fs::remove(root + "libro.vtm");
       },
       {"Libri \"scelti\"/due.html", "Libri \"scelti\"/libro.opf", "Libri \"scelti\"/uno.html"}},
      {"a text read with the temporary folder in a quoted name",
       [&] {
         fs::create_directories(temp);
         WriteText(books + "nota \"breve\".txt", "Una nota.");
         const ScopedTmpDir tmpdir(temp);
         TmpDir = UsableTempFolder(platform::SystemTempFolder() + "orvanedr/");
         EXPECT_EQ(TmpDir, temp + "/orvanedr/");
         const std::string text = NewTempTextFileName();
         EXPECT_EQ(FolderOf(text), TmpDir);
         std::string error;
         FileToText(books + "nota \"breve\".txt", text, error, false);
         EXPECT_EQ(error, "");
         EXPECT_EQ(ReadText(text), "Una nota.");
         DeleteTempTextFiles();
         TmpDir.clear();
       },
       {"Libri \"scelti\"/due.html", "Libri \"scelti\"/libro.opf", "Libri \"scelti\"/nota \"breve\".txt",
        "Libri \"scelti\"/uno.html"}},
      {"a WAV recording",
       [&] {
         fs::create_directories(recordings);
         LameLoaded = false;
         EXPECT_EQ(Record(recordings + "gita \"sabato\".wav"), std::vector<std::string>());
         EXPECT_EQ(testing::ReadBytes(recordings + "gita \"sabato\".wav").size(), 3044u);
         EXPECT_EQ(RecordingFileName, "gita \"sabato\".wav");
       },
       {"Libri \"scelti\"/due.html", "Libri \"scelti\"/libro.opf", "Libri \"scelti\"/nota \"breve\".txt",
        "Libri \"scelti\"/uno.html", "Registrazioni \"mie\"/gita \"sabato\".wav"}},
      {"an MP3 recording, the encoder taken from a quoted folder",
       [&] {
         fs::create_directories(encoder);
         fs::copy_file(std::string(FAKE_LAME_DIR) + "liblame_enc.so", encoder + "liblame_enc.so");
         // As the recorder settings take the folder of the library the user chose.
         const std::string folder = FolderOf(encoder + "liblame_enc.so");
         ASSERT_TRUE(platform::FileExists(LameLibraryFile(folder + "lame_enc.dll")));
         LameLoaded = TLameCoder::LoadEncoderLibrary(folder + "lame_enc.dll");
         ASSERT_TRUE(LameLoaded);
         EXPECT_EQ(Record(recordings + "gita \"domenica\".mp3"), std::vector<std::string>());
         // The stand-in encoder copies the samples and ends with its flush.
         EXPECT_EQ(testing::ReadBytes(recordings + "gita \"domenica\".mp3").size(), 3000u + 5);
         EXPECT_EQ(RecordingFileName, "gita \"domenica\".mp3");
         FreeLameLibrary();
         LameLoaded = false;
       },
       {"Codificatore \"LAME\"/liblame_enc.so", "Libri \"scelti\"/due.html", "Libri \"scelti\"/libro.opf",
        "Libri \"scelti\"/nota \"breve\".txt", "Libri \"scelti\"/uno.html",
        "Registrazioni \"mie\"/gita \"domenica\".mp3", "Registrazioni \"mie\"/gita \"sabato\".wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    // Also no file under the name without its quotes, nor a stray temporary one.
    std::vector<std::string> files = FilesUnder(root);
    std::erase_if(files, [](const std::string& f) { return f.rfind("tmp\"a\"b/", 0) == 0; });
    EXPECT_EQ(files, c.files);
  }
  OpfUsaWebBrowser = nullptr;
}

}  // namespace
}  // namespace orvane
