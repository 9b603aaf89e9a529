/*
 * Implements the shared test helpers. Temporary folders are made with mkdtemp and removed
 * recursively. The library is opened with dlopen and f0 is looked up by name. HOME is pointed into
 * a temporary folder and restored, and whole files are read and written, throwing on failure.
 */
#include "Orvane1Test.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::pdftotext::test {

// Plain concatenation, so PDFTOTEXT_FIXTURES must end with a folder separator.
std::string Fixture(const std::string& name) { return std::string(PDFTOTEXT_FIXTURES) + name; }

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane1-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, hence the writable buffer from data().
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

Orvane1::Orvane1() {
  handle_ = dlopen(ORVANE1_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  // f0_ stays null when the load or the lookup fails, which Loaded reports.
  if (handle_) f0_ = reinterpret_cast<F0Function>(dlsym(handle_, "f0"));
}

Orvane1::~Orvane1() {
  if (handle_) dlclose(handle_);
}

// Calls through f0_ unchecked, so it is only for a loaded library.
std::int32_t Orvane1::Convert(const std::string& pdf, const std::string& text) const {
  return f0_(kCallerCheck1, pdf.c_str(), kCallerCheck2, text.c_str());
}

PrivateHome::PrivateHome() {
  if (const char* home = getenv("HOME")) {
    hadHome_ = true;
    oldHome_ = home;
  }
  // folder_ is constructed before this body runs, so the path HOME gets already exists.
  setenv("HOME", folder_.Path().c_str(), 1);
}

PrivateHome::~PrivateHome() {
  if (hadHome_) {
    setenv("HOME", oldHome_.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace orvane::pdftotext::test
