// A stand-in PDF engine for the tests: the exports of pdfengine/Orvane4.h over a
// "document" that is a small text file of settings, one per line:
//   pages N          number of pages (1 when absent)
//   size W H         page size in points (612 792)
//   password PW      the password that opens it (none when absent)
//   delay MS         milliseconds each render and text call takes (0), cut short by the
//                    caller's stop flag (p5), which makes the call answer False
//   unstoppable      the delay is never cut short
//   hold             each render waits, before it draws, until the test lets it go on
//                    (fake_engine_release), the caller's stop flag is set, or 20 s have passed
// Page P renders as a JPEG of one colour that tells the page, and its text is four lines
// whose last is the page number, with the word boxes of those lines.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#include "pdfengine/Orvane4.h"

namespace {

struct FakeDocument {
  int pages = 1;
  double width = 612, height = 792;
  std::string password;
  int delayMs = 0;
  bool unstoppable = false;
  bool hold = false;
};

// Set and cleared by p0 and p1, which may run on another thread than the calls.
std::atomic<bool> initialised{false};
std::string pictureBytes;
Orvane4Picture picture{nullptr, 0};
std::string textResult;
int jpegQuality = 75;
std::atomic<int> inside{0};
std::atomic<int> overlaps{0};
std::atomic<bool> released{false};
thread_local const Orvane4StopFlag* stopFlag = nullptr;

bool ReadDocument(const char* file, const char* password, FakeDocument& doc) {
  if (!file || !password) return false;
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "pages") fields >> doc.pages;
    if (key == "size") fields >> doc.width >> doc.height;
    if (key == "password") fields >> doc.password;
    if (key == "delay") fields >> doc.delayMs;
    if (key == "unstoppable") doc.unstoppable = true;
    if (key == "hold") doc.hold = true;
  }
  return doc.password.empty() || doc.password == password;
}

// Counts calls that run at once: the program must never let two in.
struct CallGuard {
  CallGuard() {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
  }
  ~CallGuard() { inside.fetch_sub(1); }
};

std::string EncodeJpeg(int width, int height, int page) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, jpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>((page * 40) % 256);
    row[static_cast<std::size_t>(x) * 3 + 1] = 128;
    row[static_cast<std::size_t>(x) * 3 + 2] = 200;
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

const char* const kLines[3][4] = {{"Pagina", "#", "del", "documento."},
                                  {"Una", "riga", "perch\xc3\xa9", "testo"},
                                  {"che", "continua", "qui.", nullptr}};

std::string PageText(int page) {
  const std::string p = std::to_string(page);
  return "Pagina " + p + " del documento.\r\nUna riga perch\xc3\xa9 testo\r\nche continua qui.\r\n" + p + "\r\n";
}

void AddWordLine(std::string& out, double x, double top, const std::string& word) {
  const double bottom = top + 12, right = x + 60;
  std::ostringstream s;
  s << "\"Arial#2CBold\",#000000,12," << x << ',' << bottom << ',' << right << ',' << bottom << ',' << right << ','
    << top << ',' << x << ',' << top << ",\"" << word << "\"\r\n";
  out += s.str();
}

std::string WordBoxes(int page) {
  std::string out;
  // The last line's words a blank apart, as running text sets them: it goes on with the
  // sentence of the line above, whose words stand 10 points apart.
  for (int line = 0; line < 3; ++line)
    for (int k = 0; k < 4 && kLines[line][k]; ++k) {
      const std::string word = std::string(kLines[line][k]) == "#" ? std::to_string(page) : kLines[line][k];
      AddWordLine(out, 72 + (line == 2 ? 64 : 70) * k, 100 + 30 * line, word);
    }
  AddWordLine(out, 300, 760, std::to_string(page));
  return out;
}

bool CalledOff() { return stopFlag && stopFlag->load(); }

// False when the caller's flag cut the delay short.
bool Delay(const FakeDocument& doc) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(doc.delayMs);
  while (std::chrono::steady_clock::now() < end) {
    if (!doc.unstoppable && CalledOff()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return doc.unstoppable || !CalledOff();
}

// Waits until the test lets the render go on, the caller calls it off, or 20 s have passed.
void Hold() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!released && !CalledOff() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool p0(void) {
  initialised = true;
  released = false;
  return true;
}

__attribute__((visibility("default"))) void p1(void) { initialised = false; }

__attribute__((visibility("default"))) bool p2(const char* file, const char* password, int32_t dpi, int32_t page,
                                               int32_t option, const Orvane4Picture** out) {
  CallGuard guard;
  pictureBytes.clear();
  FakeDocument doc;
  bool ok = false;
  if (initialised && option == 1 && dpi > 0 && ReadDocument(file, password, doc)) {
    if (doc.hold) Hold();
    if (!Delay(doc)) {
      pictureBytes = "partial";
    } else if (page >= 1 && page <= doc.pages) {
      const int w = static_cast<int>(std::nearbyint(doc.width * dpi / 72));
      const int h = static_cast<int>(std::nearbyint(doc.height * dpi / 72));
      pictureBytes = EncodeJpeg(w, h, page);
      ok = true;
    } else {
      pictureBytes = "partial";  // what a failed render may leave behind
    }
  }
  picture = {reinterpret_cast<const unsigned char*>(pictureBytes.data()), pictureBytes.size()};
  if (out) *out = &picture;
  return ok;
}

__attribute__((visibility("default"))) bool p3(const char* file, const char* password, int32_t page, int32_t option,
                                               const char** text) {
  CallGuard guard;
  textResult.clear();
  FakeDocument doc;
  bool ok = false;
  if (initialised && (option == 0 || option == 4) && ReadDocument(file, password, doc) && page >= 1 &&
      page <= doc.pages && Delay(doc)) {
    textResult = option == 0 ? PageText(page) : WordBoxes(page);
    ok = true;
  }
  if (text) *text = textResult.c_str();
  return ok;
}

__attribute__((visibility("default"))) void p4(int32_t, int32_t, int32_t quality) {
  CallGuard guard;
  jpegQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
}

__attribute__((visibility("default"))) void p5(const Orvane4StopFlag* stop) { stopFlag = stop; }

// Test-only: how many calls found another one running.
__attribute__((visibility("default"))) int fake_engine_overlaps(void) { return overlaps.load(); }

// Test-only: how many calls are running now.
__attribute__((visibility("default"))) int fake_engine_inside(void) { return inside.load(); }

// Test-only: lets held renders go on, until the next p0.
__attribute__((visibility("default"))) void fake_engine_release(void) { released = true; }

}  // extern "C"
