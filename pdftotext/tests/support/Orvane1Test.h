#pragma once
// What the converter library's tests share: the library loaded by path as the program
// loads it, a private folder removed after the test, and whole-file reads and writes.
#include <cstdint>
#include <string>

#include "pdftotext/PdfToTextExport.h"

namespace orvane::pdftotext::test {

// The committed fixture of that name (see fixtures/make_fixtures.py).
std::string Fixture(const std::string& name);

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder with a trailing '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// libOrvane1.so loaded with dlopen for the object's lifetime; f0 resolved by name.
class Orvane1 {
 public:
  Orvane1();
  ~Orvane1();
  Orvane1(const Orvane1&) = delete;
  Orvane1& operator=(const Orvane1&) = delete;
  bool Loaded() const { return f0_ != nullptr; }
  // f0 with the right check values.
  std::int32_t Convert(const std::string& pdf, const std::string& text) const;
  F0Function f0() const { return f0_; }

 private:
  void* handle_ = nullptr;
  F0Function f0_ = nullptr;
};

// Points HOME at a folder of its own (so no xpdfrc of the machine's user is read) and
// puts the old value back when destroyed.
class PrivateHome {
 public:
  PrivateHome();
  ~PrivateHome();
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
  bool hadHome_ = false;
  std::string oldHome_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace orvane::pdftotext::test
