// The engine library as the program uses it: loaded with dlopen, driven through its exports
// on PDF files written here (plain, encrypted by qpdf, damaged, slow to draw).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pdfengine/Orvane4.h"
#include "pdfengine/Orvane4Loader.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/tests/page_documents.h"

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced: not a leak of
// this program's, in sanitizer builds.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

using xreftest::RunProgram;
using xreftest::TempPdf;

// The library stays loaded for the whole program, as it does in the main program.
const Orvane4Loader& Library() {
  static const Orvane4Loader engine(ORVANE4_LIBRARY_PATH);
  return engine;
}

using pagedocs::Documents;

const Documents& Files() {
  static const Documents documents(3);
  return documents;
}

class EngineExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Library().Loaded()) << Library().Error;
    ASSERT_TRUE(Library().P0());
    Library().P4(0, 1, 75);
  }
  void TearDown() override {
    if (Library().P5) Library().P5(nullptr);
    if (Library().P1) Library().P1();
  }

  static std::string Picture(const Orvane4Picture* picture) {
    if (!picture || !picture->data) return std::string();
    return std::string(reinterpret_cast<const char*>(picture->data), picture->size);
  }
  // p2's answer and picture bytes.
  static std::pair<bool, std::string> Render(const std::string& file, const std::string& password, int page,
                                             int option = 1, int dpi = 72) {
    const Orvane4Picture* picture = nullptr;
    const bool ok = Library().P2(file.c_str(), password.c_str(), dpi, page, option, &picture);
    EXPECT_NE(picture, nullptr);
    if (picture) {
      EXPECT_EQ(picture->size == 0, picture->data == nullptr);
    }
    return {ok, Picture(picture)};
  }
  // Draws page 1 of file at 300 dpi as PNG on another thread and sets that thread's stop flag
  // after wait: p2's answer and picture, and how long the call went on after the flag.
  static std::tuple<bool, std::string, std::chrono::steady_clock::duration> RenderStoppedAfter(
      const std::string& file, std::chrono::milliseconds wait) {
    std::atomic<bool> stop{false};
    bool drawn = true;
    std::string picture = "none yet";
    std::thread caller([&] {
      Library().P5(&stop);
      std::tie(drawn, picture) = Render(file, "", 1, 5, 300);
      Library().P5(nullptr);
    });
    std::this_thread::sleep_for(wait);
    const auto set = std::chrono::steady_clock::now();
    stop = true;
    caller.join();
    return {drawn, picture, std::chrono::steady_clock::now() - set};
  }
  // p3's answer and text.
  static std::pair<bool, std::string> Text(const std::string& file, const std::string& password, int page,
                                           int option = 0) {
    const char* text = nullptr;
    const bool ok = Library().P3(file.c_str(), password.c_str(), page, option, &text);
    EXPECT_NE(text, nullptr);
    return {ok, text ? std::string(text) : std::string()};
  }
};

TEST_F(EngineExports, PicturesOfPagesAndFailures) {
  const Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  // The page tree's root overwritten with junk of the same length: every offset still holds.
  std::string broken = pagedocs::MakeNumberedPages(3);
  const std::size_t pagesAt = broken.find("<< /Type /Pages");
  broken.replace(pagesAt, 15, "(((((((((((((((");
  const TempPdf damaged(broken);
  const TempPdf notPdf("this is not a PDF file\n");
  struct Case {
    std::string name, file, password;
    int page, option, dpi;
    bool ok;
    std::string magic;  // the picture's first bytes when ok
  } cases[] = {
      {"plain JPEG", f.plain.Path(), "", 1, 1, 72, true, "\xFF\xD8"},
      {"plain PNG", f.plain.Path(), "", 2, 5, 72, true, "\x89PNG"},
      {"plain BMP", f.plain.Path(), "", 3, 0, 72, true, "BM"},
      {"plain EPS", f.plain.Path(), "", 1, 4, 72, true, "%!PS"},
      {"RC4 user password", f.rc4, "user", 2, 1, 72, true, "\xFF\xD8"},
      {"RC4 owner password", f.rc4, "owner", 2, 1, 72, true, "\xFF\xD8"},
      {"RC4 wrong password", f.rc4, "wrong", 2, 1, 72, false, ""},
      {"RC4 no password", f.rc4, "", 2, 1, 72, false, ""},
      {"AES-128 user password", f.aes128, "user", 3, 1, 72, true, "\xFF\xD8"},
      {"AES-128 owner password", f.aes128, "owner", 3, 5, 72, true, "\x89PNG"},
      {"AES-128 wrong password", f.aes128, "wrong", 3, 1, 72, false, ""},
      // A handler revision this reader cannot use gives no picture rather than ciphertext.
      {"AES-256 user password", f.aes256, "user", 1, 1, 72, false, ""},
      {"AES-256 owner password", f.aes256, "owner", 1, 1, 72, false, ""},
      {"owner password only, none given", f.ownerOnly, "", 2, 1, 72, true, "\xFF\xD8"},
      {"damaged file", damaged.Path(), "", 1, 1, 72, false, ""},
      {"no PDF at all", notPdf.Path(), "", 1, 1, 72, false, ""},
      {"missing file", f.folder + "/missing.pdf", "", 1, 1, 72, false, ""},
      {"page beyond the count", f.plain.Path(), "", 4, 1, 72, false, ""},
      {"page 0", f.plain.Path(), "", 0, 1, 72, false, ""},
      {"negative page", f.plain.Path(), "", -1, 1, 72, false, ""},
      {"resolution 0", f.plain.Path(), "", 1, 1, 0, false, ""},
      {"negative resolution", f.plain.Path(), "", 1, 1, -96, false, ""},
      {"beyond the pixel cap", f.plain.Path(), "", 1, 1, 2000000, false, ""},
      {"metafile writes nothing", f.plain.Path(), "", 1, 2, 72, false, ""},
      {"GIF writes nothing", f.plain.Path(), "", 1, 6, 72, false, ""},
      {"unknown option", f.plain.Path(), "", 1, 99, 72, false, ""},
  };
  for (const Case& c : cases) {
    const auto [ok, picture] = Render(c.file, c.password, c.page, c.option, c.dpi);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(picture.substr(0, c.magic.size()), c.magic) << c.name;
    } else {
      EXPECT_TRUE(picture.empty()) << c.name;
    }
  }
}

TEST_F(EngineExports, EncryptedCopiesDrawAsThePlainFile) {
  const Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  for (int page = 1; page <= 3; ++page) {
    const std::string plain = Render(f.plain.Path(), "", page, 5).second;
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(Render(f.rc4, "user", page, 5).second == plain) << page;
    EXPECT_TRUE(Render(f.aes128, "owner", page, 5).second == plain) << page;
    EXPECT_TRUE(Render(f.ownerOnly, "", page, 5).second == plain) << page;
  }
  EXPECT_FALSE(Render(f.plain.Path(), "", 1, 5).second == Render(f.plain.Path(), "", 2, 5).second);
}

TEST_F(EngineExports, TextsOfPagesAndFailures) {
  const Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  struct Case {
    std::string name, file, password;
    int page, option;
    bool ok;
    std::string contains;  // in the text when ok
  } cases[] = {
      {"plain text", f.plain.Path(), "", 2, 0, true, "Page 2"},
      {"word boxes", f.plain.Path(), "", 3, 4, true, "\"3\""},
      {"RC4 user password", f.rc4, "user", 1, 0, true, "Page 1"},
      {"RC4 wrong password", f.rc4, "wrong", 1, 0, false, ""},
      {"AES-128 owner password", f.aes128, "owner", 2, 0, true, "Page 2"},
      {"AES-256 user password", f.aes256, "user", 3, 0, false, ""},
      {"owner password only", f.ownerOnly, "", 1, 0, true, "Page 1"},
      {"page beyond the count", f.plain.Path(), "", 4, 0, false, ""},
      {"page 0", f.plain.Path(), "", 0, 0, false, ""},
      {"missing file", f.folder + "/missing.pdf", "", 1, 0, false, ""},
      {"unknown option", f.plain.Path(), "", 1, 9, false, ""},
  };
  for (const Case& c : cases) {
    const auto [ok, text] = Text(c.file, c.password, c.page, c.option);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_NE(text.find(c.contains), std::string::npos) << c.name << ": " << text;
    } else {
      EXPECT_TRUE(text.empty()) << c.name << ": " << text;
    }
  }
}

// The first corner's x of the first word-box line: the field after font, colour and size.
double FirstCoordinate(const std::string& lines) {
  std::size_t at = 0;
  for (int field = 0; field < 3 && at != std::string::npos; ++field) at = lines.find(',', at + 1);
  return at == std::string::npos ? 0 : std::strtod(lines.c_str() + at + 1, nullptr);
}

TEST_F(EngineExports, OptionsReachLaterCalls) {
  const std::string& file = Files().plain.Path();
  Library().P4(0, 0, 75);
  const std::string points = Text(file, "", 1, 4).second;
  Library().P4(1, 0, 75);
  const std::string millimetres = Text(file, "", 1, 4).second;
  ASSERT_GT(FirstCoordinate(points), 1.0) << points;
  EXPECT_NEAR(FirstCoordinate(millimetres), FirstCoordinate(points) * 25.4 / 72, 0.01) << points << millimetres;

  // Out-of-range values: points, corner 0 and quality 1, the same as asking for those.
  Library().P4(7, 9, 0);
  const std::string clampedText = Text(file, "", 1, 4).second;
  const std::string clampedPicture = Render(file, "", 1).second;
  Library().P4(0, 0, 1);
  EXPECT_EQ(clampedText, Text(file, "", 1, 4).second);
  EXPECT_TRUE(clampedPicture == Render(file, "", 1).second);
  Library().P4(0, 0, 100);
  EXPECT_LT(clampedPicture.size(), Render(file, "", 1).second.size());
}

TEST(EngineLifetime, CallsOutsideSetUpAndBadPointersFail) {
  ASSERT_TRUE(Library().Loaded()) << Library().Error;
  const std::string& file = Files().plain.Path();
  const Orvane4Loader& e = Library();
  for (bool setUp : {false, true}) {
    if (setUp) {
      ASSERT_TRUE(e.P0());
    }
    const Orvane4Picture* picture = nullptr;
    const char* text = nullptr;
    if (!setUp) {
      e.P4(0, 1, 75);  // before p0: ignored, no crash
      EXPECT_FALSE(e.P2(file.c_str(), "", 72, 1, 1, &picture));
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->size, 0u);
      EXPECT_FALSE(e.P3(file.c_str(), "", 1, 0, &text));
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, "");
    }
    EXPECT_FALSE(e.P2(file.c_str(), "", 72, 1, 1, nullptr));
    EXPECT_FALSE(e.P2(nullptr, "", 72, 1, 1, &picture));
    EXPECT_FALSE(e.P2(file.c_str(), nullptr, 72, 1, 1, &picture));
    EXPECT_FALSE(e.P3(file.c_str(), "", 1, 0, nullptr));
    EXPECT_FALSE(e.P3(nullptr, "", 1, 0, &text));
    EXPECT_FALSE(e.P3(file.c_str(), nullptr, 1, 0, &text));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
  const Orvane4Picture* picture = nullptr;
  EXPECT_TRUE(e.P2(file.c_str(), "", 72, 1, 1, &picture));
  e.P1();
  // After release the library answers as before set-up, and can be set up again.
  EXPECT_FALSE(e.P2(file.c_str(), "", 72, 1, 1, &picture));
  EXPECT_EQ(picture->size, 0u);
  ASSERT_TRUE(e.P0());
  EXPECT_TRUE(e.P2(file.c_str(), "", 72, 1, 1, &picture));
  e.P1();
}

// Two threads asking for different pages at once: each gets its own page, and keeps it while
// the other thread's call finishes.
TEST_F(EngineExports, ThreadsEachGetTheirPage) {
  const std::string& file = Files().plain.Path();
  const std::string expected[2] = {Render(file, "", 1, 5).second, Render(file, "", 2, 5).second};
  const std::string expectedText[2] = {Text(file, "", 1).second, Text(file, "", 2).second};
  ASSERT_FALSE(expected[0] == expected[1]);
  int wrong[2] = {0, 0};
  std::barrier bothCalled(2);
  auto work = [&](int index) {
    for (int round = 0; round < 5; ++round) {
      const Orvane4Picture* picture = nullptr;
      const char* text = nullptr;
      const bool drawn = Library().P2(file.c_str(), "", 72, index + 1, 5, &picture);
      const bool read = Library().P3(file.c_str(), "", index + 1, 0, &text);
      // Both threads' calls have returned before either reads its results.
      bothCalled.arrive_and_wait();
      if (!drawn || !read || Picture(picture) != expected[index] || std::string(text) != expectedText[index])
        ++wrong[index];
      bothCalled.arrive_and_wait();
    }
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

// A flag calls off the calls of the thread that named it, and only while it is named there.
TEST_F(EngineExports, AStopFlagBelongsToTheThreadThatNamedIt) {
  const std::string& file = Files().plain.Path();
  std::atomic<bool> set{true}, unset{false};
  Library().P5(&set);
  EXPECT_FALSE(Render(file, "", 1).first);
  EXPECT_FALSE(Text(file, "", 1).first);
  bool otherDrew = false, otherRead = false;
  std::thread other([&] {
    otherDrew = Render(file, "", 1).first;
    otherRead = Text(file, "", 1).first;
  });
  other.join();
  EXPECT_TRUE(otherDrew);
  EXPECT_TRUE(otherRead);
  for (const Orvane4StopFlag* named : std::vector<const Orvane4StopFlag*>{&unset, nullptr}) {
    Library().P5(named);
    EXPECT_TRUE(Render(file, "", 1).first) << named;
    EXPECT_TRUE(Text(file, "", 1).first) << named;
  }
}

// Two pages: the first takes far longer to draw at 300 dpi than any test waits (sixty thousand
// overlapping triangles over most of the page, each of a colour of its own), the second is an
// ordinary page in Helvetica.
std::string SlowFirstPage() {
  std::string triangles;
  char line[128];
  for (int i = 0; i < 60000; ++i) {
    const int x = 10 + i % 97, y = 10 + i % 89;
    std::snprintf(line, sizeof line, "%.2f %.2f %.2f rg %d %d m %d %d l %d %d l f\n", i % 7 / 7.0, i % 11 / 11.0,
                  i % 13 / 13.0, x, y, x + 480, y + 37, x + 211, y + 640);
    triangles += line;
  }
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  w.AddStream(4, orvane::pdf::DeflateString(triangles, true), " /Filter /FlateDecode");
  w.AddObject(5, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> >> /Contents 6 0 R >>");
  w.AddStream(6, "0 0 1 rg 10 10 200 30 re f BT /F1 40 Tf 20 300 Td (Page 2) Tj ET");
  w.AddObject(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  w.AddStartXRef(w.AddTable("0 8\n" + w.Entries(0, 8), "<< /Size 8 /Root 1 0 R >>"));
  return w.data;
}

// Another thread sets the flag while the engine draws the slow page: the call comes back within
// a moment, answering False without a picture, and the next call draws as before.
TEST_F(EngineExports, AStopFlagCallsOffThePageBeingDrawn) {
  const xreftest::TempPdf file(SlowFirstPage());
  const std::string second = Render(file.Path(), "", 2, 5).second;
  ASSERT_FALSE(second.empty());
  // Long enough for the drawing to be under way; a flag set sooner calls the page off too.
  const auto [drawn, picture, after] = RenderStoppedAfter(file.Path(), std::chrono::milliseconds(500));
  EXPECT_LT(after, std::chrono::seconds(2));
  EXPECT_FALSE(drawn);
  EXPECT_TRUE(picture.empty());
  EXPECT_TRUE(Render(file.Path(), "", 2, 5).second == second);
}

// One page painted by a function-based shading whose Type 4 function runs about 300 steps for
// every sample: at 300 dpi one operator that takes far longer than any test waits.
std::string LongShadingPage() {
  std::string body = "{ add 0.5 mul ";
  for (int i = 0; i < 60; ++i) body += "dup mul 1 exch sub ";
  body += "dup dup }";
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Resources << /Shading << /Sh0 5 0 R >> >> /Contents 4 0 R >>");
  w.AddStream(4, "/Sh0 sh");
  w.AddObject(5, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] /Function 6 0 R >>");
  w.AddStream(6, body, " /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]");
  w.AddStartXRef(w.AddTable("0 7\n" + w.Entries(0, 7), "<< /Size 7 /Root 1 0 R >>"));
  return w.data;
}

// The flag reaches inside one long operator too: the shading stops between its rows.
TEST_F(EngineExports, AStopFlagCallsOffALongShading) {
  const xreftest::TempPdf file(LongShadingPage());
  // Long enough for the page to be set up and the shading under way; a flag set sooner calls
  // the page off too.
  const auto [drawn, picture, after] = RenderStoppedAfter(file.Path(), std::chrono::seconds(2));
  EXPECT_LT(after, std::chrono::seconds(2));
  EXPECT_FALSE(drawn);
  EXPECT_TRUE(picture.empty());
}

// One page showing a lossless JPEG 2000 picture of colour noise, side by side pixels: its one
// tile takes OpenJPEG seconds to decode, with nothing to look at a flag in between.
std::string LongJpeg2000Page(int side) {
  orvane::pdf::TJpeg2000Bitmap bitmap;
  static_cast<orvane::pdf::TBitmap&>(bitmap) = orvane::pdf::TBitmap(side, side, orvane::pdf::TPixelFormat::pf24bit);
  std::uint32_t state = 12345;
  for (int y = 0; y < side; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < side * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = static_cast<std::uint8_t>(state >> 24);
    }
  }
  bitmap.Lossless = true;
  orvane::pdf::MemoryStream jp2;
  bitmap.SaveToStream(jp2);
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
  w.AddStream(4, "612 0 0 792 0 0 cm /Im0 Do");
  w.AddStream(5, jp2.Data(),
              " /Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " + std::to_string(side) +
                  " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode");
  w.AddStartXRef(w.AddTable("0 6\n" + w.Entries(0, 6), "<< /Size 6 /Root 1 0 R >>"));
  return w.data;
}

// The flag reaches a JPEG 2000 picture being decoded too: the call leaves the decode behind, and
// the page drawn afterwards, picture and all, is whole.
TEST_F(EngineExports, AStopFlagCallsOffALongJpeg2000Picture) {
  const xreftest::TempPdf file(LongJpeg2000Page(2048));
  // The decode alone takes over a second; a flag set before it begins calls the page off too.
  const auto [drawn, picture, after] = RenderStoppedAfter(file.Path(), std::chrono::milliseconds(200));
  EXPECT_FALSE(drawn);
  EXPECT_TRUE(picture.empty());
  // The engine's release does not wait for the decode left behind, which still runs.
  auto started = std::chrono::steady_clock::now();
  Library().P1();
  const auto released = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(Library().P0());
  Library().P4(0, 1, 75);
  // Nothing of the decode called off was kept: the same page drawn in full matches a fresh engine's.
  started = std::chrono::steady_clock::now();
  const auto [again, whole] = Render(file.Path(), "", 1, 5, 18);
  const auto wholeDecode = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(again);
  // Neither the call called off nor the release waited for the decode: each took well under
  // the time the page takes in full, which a busy machine stretches alike.
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  EXPECT_LT(after, wholeDecode / 2) << ms(after) << " ms called off, " << ms(wholeDecode) << " ms in full";
  EXPECT_LT(released, wholeDecode / 2) << ms(released) << " ms released, " << ms(wholeDecode) << " ms in full";
  Library().P1();
  ASSERT_TRUE(Library().P0());
  Library().P4(0, 1, 75);
  EXPECT_TRUE(Render(file.Path(), "", 1, 5, 18).second == whole);
}

// The page-render tool draws through the library beside it.
TEST(EngineRenderTool, WritesThePictureKindItsNameAsksFor) {
  const Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  const std::string tool = (std::filesystem::path(ORVANE4_LIBRARY_PATH).parent_path() / "orvane-pdf-render").string();
  const std::string out = f.folder + "/page";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string magic;  // of the written picture when the status is 0
  } cases[] = {
      {{f.plain.Path(), "2", "96", out + ".jpg"}, 0, "\xFF\xD8"},
      {{f.plain.Path(), "2", "96", out + ".JPEG"}, 0, "\xFF\xD8"},
      {{f.plain.Path(), "1", "72", out + ".png"}, 0, "\x89PNG"},
      {{f.rc4, "1", "72", out + ".png", "user"}, 0, "\x89PNG"},
      {{f.rc4, "1", "72", out + ".png"}, 1, ""},
      {{f.aes128, "1", "72", out + ".png", "wrong"}, 1, ""},
      {{f.plain.Path(), "4", "72", out + ".png"}, 1, ""},
      {{f.plain.Path(), "1", "0", out + ".png"}, 1, ""},
      {{f.plain.Path(), "1", "72"}, 1, ""},
  };
  for (const Case& c : cases) {
    const std::string written = c.args.size() >= 4 ? c.args[3] : "";
    if (!written.empty()) std::filesystem::remove(written);
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunProgram(argv).status, c.status) << c.args[0] << " " << c.args[1];
    if (c.status == 0) {
      EXPECT_EQ(xreftest::ReadFile(written).substr(0, c.magic.size()), c.magic) << written;
    }
  }
}

// A one-page document that shows word in the standard font named font, and "aa" in a Type 3
// font whose glyph's procedure is glyph. With reversed the objects are written in the opposite
// order, and pad comment bytes follow the header: two such documents can be of one length and
// still hold their objects at other offsets.
std::string OneWordPage(const std::string& word, const std::string& font, bool reversed, std::size_t pad,
                        const std::string& glyph = "1000 0 0 0 1000 1000 d1 100 100 800 800 re f") {
  xreftest::PdfWriter w;
  w.Append("%" + std::string(pad, '-') + "\n");
  std::vector<std::function<void()>> objects = {
      [&] { w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>"); },
      [&] { w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>"); },
      [&] {
        w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >> "
                       "/Contents 5 0 R >>");
      },
      [&] { w.AddObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " >>"); },
      [&] { w.AddStream(5, "BT /F1 40 Tf 20 80 Td (" + word + ") Tj /F2 40 Tf 0 -60 Td (aa) Tj ET"); },
      [&] {
        w.AddObject(6, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                       "/CharProcs << /box 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /box] >> "
                       "/FirstChar 97 /LastChar 97 /Widths [1000] >>");
      },
      [&] { w.AddStream(7, glyph); }};
  if (reversed) std::reverse(objects.begin(), objects.end());
  for (const auto& add : objects) add();
  w.AddStartXRef(w.AddTable("0 8\n" + w.Entries(0, 8), "<< /Size 8 /Root 1 0 R >>"));
  return w.data;
}

void Overwrite(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Sets the file's modification time; the status-change time moves on regardless.
void SetModified(const std::string& path, const timespec& modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What the library keeps of a file between calls never outlives the version it was read from:
// a file changed under the same name is read anew, however little of its identity changed, and
// so are its fonts: a Type 3 font whose glyph alone changed, its objects where they were, draws
// the new glyph.
TEST_F(EngineExports, AChangedFileIsReadAnew) {
  const std::string before = OneWordPage("Alpha", "Courier", false, 40);
  const std::string longer = OneWordPage("Bravo", "Times-Roman", true, 0);
  const std::string after = OneWordPage("Bravo", "Times-Roman", true, before.size() - longer.size());
  const std::string otherGlyph =
      OneWordPage("Alpha", "Courier", false, 40, "1000 0 0 0 1000 1000 d1 300 300 400 400 re f");
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(otherGlyph.size(), before.size());
  enum Change { kOtherLength, kLaterTime, kSameTime, kReplacedAtTheSameTime };
  const struct Case {
    std::string name;
    Change change;
    const std::string& now;  // the file's content after the change, of the same length but for kOtherLength
    std::string word;        // the word it shows
  } cases[] = {
      {"rewritten with another length", kOtherLength, longer, "Bravo"},
      {"rewritten with the same length, modified later", kLaterTime, after, "Bravo"},
      {"rewritten with the same length and modification time", kSameTime, after, "Bravo"},
      {"replaced by another file of the same length and time", kReplacedAtTheSameTime, after, "Bravo"},
      {"its glyph rewritten, modified later", kLaterTime, otherGlyph, "Alpha"},
      {"its glyph rewritten with the same modification time", kSameTime, otherGlyph, "Alpha"},
      {"its glyph replaced at the same time", kReplacedAtTheSameTime, otherGlyph, "Alpha"},
  };
  for (const Case& c : cases) {
    // Each case from a library of its own: the next case's file may take the same inode.
    Library().P1();
    ASSERT_TRUE(Library().P0());
    const xreftest::TempPdf file(before);
    const std::string& path = file.Path();
    const auto [readBefore, textBefore] = Text(path, "", 1, 4);
    ASSERT_TRUE(readBefore) << c.name;
    ASSERT_NE(textBefore.find("Alpha"), std::string::npos) << c.name << ": " << textBefore;
    const std::string oldPicture = Render(path, "", 1, 5).second;
    ASSERT_FALSE(oldPicture.empty()) << c.name;
    struct stat old {};
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    const std::string& now = c.now;
    switch (c.change) {
      case kOtherLength:
        Overwrite(path, now);
        break;
      case kLaterTime:
        Overwrite(path, now);
        SetModified(path, {old.st_mtim.tv_sec + 2, old.st_mtim.tv_nsec});
        break;
      case kSameTime:
        Overwrite(path, now);
        SetModified(path, old.st_mtim);
        break;
      case kReplacedAtTheSameTime:
        Overwrite(path + ".new", now);
        SetModified(path + ".new", old.st_mtim);
        std::filesystem::rename(path + ".new", path);
        break;
    }
    // The changed file is read before another file takes the library's place.
    const auto [read, text] = Text(path, "", 1, 4);
    const std::string picture = Render(path, "", 1, 5).second;
    const xreftest::TempPdf fresh(now);
    EXPECT_TRUE(read) << c.name;
    EXPECT_EQ(text, Text(fresh.Path(), "", 1, 4).second) << c.name;
    EXPECT_NE(text.find(c.word), std::string::npos) << c.name << ": " << text;
    EXPECT_FALSE(picture.empty()) << c.name;
    EXPECT_FALSE(picture == oldPicture) << c.name;
    EXPECT_TRUE(picture == Render(fresh.Path(), "", 1, 5).second) << c.name;
  }
}

// Fonts kept from one call to the next, a Type 3 font among them, draw later pages as freshly
// loaded ones do.
TEST_F(EngineExports, FontsKeptBetweenCallsDrawAsFreshOnes) {
  const xreftest::TempPdf file(pagedocs::MakeType3Pages());
  std::string fresh[2];
  for (int k = 1; k <= 2; ++k) {
    Library().P1();
    ASSERT_TRUE(Library().P0());
    fresh[k - 1] = Render(file.Path(), "", k, 5).second;
    ASSERT_FALSE(fresh[k - 1].empty()) << k;
  }
  ASSERT_FALSE(fresh[0] == fresh[1]);
  Library().P1();
  ASSERT_TRUE(Library().P0());
  for (const int k : {1, 2, 1, 2}) EXPECT_TRUE(Render(file.Path(), "", k, 5).second == fresh[k - 1]) << k;
}

}  // namespace
