#pragma once
// Test support for the canvas and renderer tests: one-page PDF files written here, and
// pdftoppm run as a reference renderer.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xref_test_files.h"

namespace rendertest {

// A PDF file of one page: pageEntries go into the page dictionary (/MediaBox, /Rotate, ...),
// pagesEntries into the /Pages node, content is the page's content stream.
inline std::string OnePagePdf(const std::string& pageEntries, const std::string& content,
                              const std::string& pagesEntries = "", const std::string& resources = "<< >>") {
  xreftest::PdfWriter w;
  w.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pagesEntries + " >>");
  w.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources " + resources + " " + pageEntries + " >>");
  w.AddStream(4, content);
  const auto table = w.AddTable("0 5\n" + w.Entries(0, 5), "<< /Size 5 /Root 1 0 R >>");
  w.AddStartXRef(table);
  return w.data;
}

inline std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv and answers its exit status (-1 when it could not start).
inline int Run(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top-down
};

// A binary PPM (P6, maxval 255).
inline RgbImage ReadPPM(const std::string& bytes) {
  RgbImage image;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return image;
}

// Page 1 of pdfPath at dpi through pdftoppm; extra arguments such as "-cropbox". Empty when
// pdftoppm is missing or fails.
inline RgbImage Pdftoppm(const std::string& pdfPath, int dpi, const std::vector<std::string>& extra = {}) {
  const std::string stem = pdfPath + ".ref";
  std::vector<std::string> argv{"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(pdfPath);
  argv.push_back(stem);
  if (Run(argv) != 0) return {};
  return ReadPPM(ReadFile(stem + ".ppm"));
}

// Width and height from a PNG file's header; 0, 0 when it is none.
inline std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto be = [&png](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
  };
  return {be(16), be(20)};
}

}  // namespace rendertest
